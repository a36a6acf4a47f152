/*
 * Parses an initialization text once into a two-level hash, section then key, with both names
 * lower-cased. load reads the file and passes its bytes to parse. parse marks the profile open,
 * decodes the text, splits it into lines and fills sections_. value, readString and readInt look
 * names up with the same lowering.
 */
#include "config/profile_reader.h"

#include <QFile>

#include "shell/number_format.h"
#include "shell/text_encoding.h"

namespace {

QString WithoutSurroundingQuotes(const QString& value) {
    // Quotes are removed only in pairs: "\"abc\"" gives abc, "\"abc" stays as it is, and a lone
    // quote stays because the size must be at least 2.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

ProfileFile ProfileFile::load(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a default profile, which has isOpen() false and no
    // sections.
    if (!file.open(QIODevice::ReadOnly)) return ProfileFile{};
    return parse(file.readAll());
}

ProfileFile ProfileFile::parse(const QByteArray& bytes) {
    ProfileFile profile;
    profile.open_ = true;
    const QString text = TextFromFileBytes(bytes);
    // keys before the first section belong to none; the section is looked up
    // again for every key because a hash insert may move the others
    std::optional<QString> currentSection;

    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QString line = QStringView(text).mid(start, end - start).trimmed().toString();
        start = end + 1;
        if (line.isEmpty() || line.front() == u';') continue;

        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            // "[Hardware" without "]" names the section "hardware"; "[]" gives an empty name,
            // which is still a section.
            const QString name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            currentSection = name.toLower();
            profile.sections_[*currentSection];  // an empty section is still a section
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // An "=" at position 0 means an empty key. Keys that appear before any section are
        // dropped.
        if (equals <= 0 || !currentSection) continue;
        const QString key = line.left(equals).trimmed().toLower();
        Keys& keys = profile.sections_[*currentSection];
        // The first occurrence wins, even across repeated sections of the same name.
        if (key.isEmpty() || keys.contains(key)) continue;
        keys.insert(key, WithoutSurroundingQuotes(line.mid(equals + 1).trimmed()));
    }
    return profile;
}

std::optional<QString> ProfileFile::value(const QString& section, const QString& key) const {
    const auto keys = sections_.constFind(section.toLower());
    if (keys == sections_.cend()) return std::nullopt;
    const auto found = keys->constFind(key.toLower());
    if (found == keys->cend()) return std::nullopt;
    return *found;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultText) const {
    return value(section, key).value_or(defaultText);
}

long long ProfileFile::readInt(const QString& section, const QString& key,
                               long long defaultValue) const {
    const std::optional<QString> text = value(section, key);
    // An empty value such as "key=" falls back to the default here, while readString returns it as
    // an empty text.
    if (!text || text->isEmpty()) return defaultValue;
    return LeadingInteger(*text);
}
