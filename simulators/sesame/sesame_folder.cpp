#include "sesame_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A file of the folder by its name, looked up without regard to case.
QString FileIn(const QString& folder, const QString& name) {
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

bool ReadText(const QString& path, QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Cannot read " + path + ": " + file.errorString();
        return false;
    }
    text = QString::fromLatin1(file.readAll());
    return true;
}

bool WriteText(const QString& path, const QString& text, QString& error) {
    QFile file(path);
    const QByteArray bytes = text.toLatin1();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        error = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}

// Keeps `keep` of the first `columns` items of every row (quoted texts and
// runs of non-blanks); the row's description after them stays. `labels`, when
// given, replace the first row's values.
bool KeepColumns(const QString& path, int columns, const QList<int>& keep, QString& error,
                 const QStringList& labels = {}) {
    QString text;
    if (!ReadText(path, text, error)) return false;
    static const QRegularExpression item(R"("[^"]*"|[^\s"]+)");
    QString out;
    bool first = true;
    for (const QString& line : text.split('\n')) {
        QStringList items;
        for (auto it = item.globalMatch(line); it.hasNext();) items << it.next().captured(0);
        if (items.isEmpty()) continue;
        if (items.size() <= columns) {
            error = path + " is not laid out as the demo folder's (" + QString::number(columns) +
                    " columns and a description): " + line.trimmed();
            return false;
        }
        QString row;
        for (int i = 0; i < keep.size(); ++i)
            row += (first && !labels.isEmpty() ? '"' + labels.value(i) + '"' : items[keep[i]])
                       .rightJustified(12);
        for (int i = columns; i < items.size(); ++i) row += "        " + items[i];
        out += row + "\r\n";
        first = false;
    }
    return WriteText(path, out, error);
}

// Sets `key` in its line of the file, or adds it after `section`'s title.
void SetKey(QString& text, const QString& section, const QString& key, const QString& value) {
    const QString eol = text.contains("\r\n") ? "\r\n" : "\n";
    const QRegularExpression line("(?mi)^[ \\t]*" + QRegularExpression::escape(key) +
                                  "[ \\t]*=[^\\r\\n]*");
    if (text.contains(line)) {
        text.replace(line, key + "=" + value);
        return;
    }
    const QRegularExpression title("(?mi)^\\[" + QRegularExpression::escape(section) +
                                   "\\][^\\r\\n]*\\r?\\n");
    const QRegularExpressionMatch m = title.match(text);
    if (m.hasMatch())
        text.insert(m.capturedEnd(), key + "=" + value + eol);
    else
        text += eol + "[" + section + "]" + eol + key + "=" + value + eol;
}

}  // namespace

bool MakeSesameProgramFolder(const QString& folder, const QString& device, QString& error) {
    const QString ini = FileIn(folder, "TARNIVEX.INI");
    QString text;
    if (!ReadText(ini, text, error)) return false;
    SetKey(text, "Hardware", "InterfaceType", "3");
    SetKey(text, "Hardware", "NumberOfFixedSpecs", "0");
    SetKey(text, "Hardware", "NumberOfStageMotors", "3");
    SetKey(text, "Serial", "PortName", device);
    if (!WriteText(ini, text, error)) return false;
    // the demo's columns: Fixed 1, Fixed 2, WDS 1..5, and WDS 1..5, X, Y, Z, W
    return KeepColumns(FileIn(folder, "SCALERS.DAT"), 7, {2, 3, 4, 5, 6}, error) &&
           KeepColumns(FileIn(folder, "DETECTORS.DAT"), 7, {2, 3, 4, 5, 6}, error) &&
           KeepColumns(FileIn(folder, "MOTORS.DAT"), 9, {0, 1, 2, 3, 4, 5, 6, 7}, error,
                       {"1", "2", "3", "4", "5", "X", "Y", "Z"});
}
