/*
 * Implements the row-driven reading of the configuration file: the check builders, the KeyRow
 * modifiers, the row constructors, and Reading, which walks a Section's steps in order.
 * readSection passes each key row to readRow. readRow skips the row when its read condition is
 * false and turns any RuntimeFailure into one that names the key. readValue then dispatches on the
 * setting's pointer type to read an integer, bool, float or text value, and settle chooses between
 * storing it, warning and storing the fallback, or ending. Rules run between rows with the same
 * Reading and may call readText, readInt, warn and end themselves. Reading stops after any step
 * that leaves Shell.ErrorFlag set.
 */
#include <limits>
#include <type_traits>

#include "config/init_ini_rows.h"
#include "config/profile_reader.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace ini {

namespace {

// Values are read as the old profile functions hand them over: at most 254
// characters.
constexpr int TextValueLimit = 254;

// Every warning and failure is titled with this name, whatever section is being read.
const QString ProcedureName = QStringLiteral("InitINI");

// An integer that does not fit its setting; the caller adds which key it was.
template <class Integer>
Integer Fitted(long long value) {
    // For example, 40000 read for an int16_t exceeds 32767 and throws. readInt and readRow replace
    // this with a failure that names the key.
    if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        throw RuntimeFailure(QStringLiteral("Overflow"));
    return static_cast<Integer>(value);
}

}  // namespace

NumberCheck Range(double low, double high) {
    return {[low, high](double value, bool isFloat) {
        if (isFloat) {
            // For a real setting, both the value and the bounds are narrowed to float before
            // comparing. A stored 0.01f then equals the bound 0.01, although the double 0.01
            // differs from it.
            const float v = static_cast<float>(value);
            return v >= static_cast<float>(low) && v <= static_cast<float>(high);
        }
        return value >= low && value <= high;
    }};
}

NumberCheck OneOf(std::initializer_list<int> values) {
    // The values are copied into the closure, so the check outlives the initializer list. The
    // float flag is ignored and matching is exact: 8.0 passes, 8.5 does not.
    return {[list = std::vector<int>(values)](double value, bool) {
        for (int v : list)
            if (value == v) return true;
        return false;
    }};
}

TextCheck AtMost(int characters) {
    return {[characters](const QString& text) { return text.size() <= characters; }};
}

TextCheck LengthBetween(int least, int most) {
    return {
        [least, most](const QString& text) { return text.size() >= least && text.size() <= most; }};
}

TextCheck NotBlank() {
    return {[](const QString& text) { return !text.trimmed().isEmpty(); }};
}

TextCheck OneOfTexts(QStringList texts) {
    return {[texts = std::move(texts)](const QString& text) { return texts.contains(text); }};
}

// This and each modifier below return a changed copy and leave the original row unaltered, so
// calls can be chained on a row as it is built.
KeyRow KeyRow::ends() const {
    KeyRow row = *this;
    row.onFailure = OnFailure::End;
    return row;
}

KeyRow KeyRow::readWhen(Condition condition) const {
    KeyRow row = *this;
    row.readOnlyWhen = condition;
    return row;
}

KeyRow KeyRow::testWhen(Condition condition) const {
    KeyRow row = *this;
    row.testOnlyWhen = condition;
    return row;
}

KeyRow KeyRow::defaultFrom(double (*function)()) const {
    KeyRow row = *this;
    row.numberDefault = function;
    return row;
}

KeyRow KeyRow::defaultFrom(QString (*function)()) const {
    KeyRow row = *this;
    row.textDefault = function;
    return row;
}

KeyRow KeyRow::inLowerCase() const {
    KeyRow row = *this;
    row.lowerCase = true;
    return row;
}

namespace {

KeyRow NumberRow(const QString& key, Setting setting, double defaultValue, NumberCheck check,
                 const QString& stem) {
    KeyRow row;
    row.key = key;
    row.setting = setting;
    row.number = defaultValue;
    row.numberCheck = std::move(check);
    row.stem = stem;
    return row;
}

}  // namespace

KeyRow Int(const QString& key, int16_t* setting, int defaultValue, NumberCheck check,
           const QString& stem) {
    return NumberRow(key, setting, defaultValue, std::move(check), stem);
}

KeyRow Int32(const QString& key, int32_t* setting, int defaultValue, NumberCheck check,
             const QString& stem) {
    return NumberRow(key, setting, defaultValue, std::move(check), stem);
}

KeyRow Bool(const QString& key, bool* setting, bool defaultValue) {
    // A bool row has no check and no message stem, and readValue stores it without calling settle,
    // so any value is accepted.
    return NumberRow(key, setting, defaultValue ? 1.0 : 0.0, {}, {});
}

KeyRow Real(const QString& key, float* setting, double defaultValue, NumberCheck check,
            const QString& stem) {
    return NumberRow(key, setting, defaultValue, std::move(check), stem);
}

KeyRow Text(const QString& key, QString* setting, const QString& defaultValue, TextCheck check,
            const QString& stem) {
    KeyRow row;
    row.key = key;
    row.setting = setting;
    row.text = defaultValue;
    row.textCheck = std::move(check);
    row.stem = stem;
    return row;
}

void Reading::readSection(const Section& section) {
    section_ = section.name;
    for (const Step& step : section.steps) {
        if (const KeyRow* row = std::get_if<KeyRow>(&step))
            readRow(*row);
        else
            std::get<Rule>(step)(*this);
        // Checked after every step, so an end from a row or a rule stops the section before later
        // rows read. Those later settings keep whatever values they had.
        if (Shell.ErrorFlag) return;
    }
}

QString Reading::readText(const QString& key, const QString& defaultText) const {
    const std::optional<QString> value = file_.value(section_, key);
    // A missing key gives the default text, cut to the same 254 characters as a value read from
    // the file.
    if (!value) return defaultText.left(TextValueLimit);
    // an empty value leaves the setting at its start value, which is empty
    return value->left(TextValueLimit);
}

int16_t Reading::readInt(const QString& key, int defaultValue) const {
    try {
        return Fitted<int16_t>(file_.readInt(section_, key, defaultValue));
    } catch (const RuntimeFailure&) {
        throw overflow(key);
    }
}

RuntimeFailure Reading::overflow(const QString& key) const {
    // The message quotes at most 40 characters of the raw value; a missing key shows as an empty
    // value.
    const QString value = file_.value(section_, key).value_or(QString()).left(40);
    return RuntimeFailure("Overflow: the value " + value + " of key " + key + " in section [" +
                          section_ + "] of " + path_ + " does not fit its setting");
}

double Reading::readNumber(const KeyRow& row, double defaultValue) const {
    const std::optional<QString> value = file_.value(section_, row.key);
    if (!value) return defaultValue;
    // an empty value leaves the setting at its start value, 0
    if (value->isEmpty()) return 0.0;
    return LeadingNumber(value->left(TextValueLimit));
}

void Reading::warn(const QString& message) const {
    IOMsgBox(message, MsgBox::Exclamation, ProcedureName);
}

void Reading::end(const QString& message) const { ReportFailure(ProcedureName, message); }

// Stores `value` when it is valid or not tested; otherwise warns and stores
// `fallback`, or ends the reading, as the row says.
template <class Type>
void Reading::settle(const KeyRow& row, Type* setting, const Type& value, bool valid,
                     const Type& fallback) const {
    // A row is tested only if it has a message stem and its test condition, if any, holds. For
    // example, a PHA board count of 0 for an absent group is stored as read.
    const bool tested = !row.stem.isEmpty() && (!row.testOnlyWhen || row.testOnlyWhen());
    if (valid || !tested) {
        *setting = value;
    } else if (row.onFailure == OnFailure::End) {
        end(row.stem + path_);
    } else {
        warn(row.stem + path_);
        *setting = fallback;
    }
}

void Reading::readRow(const KeyRow& row) {
    // When the read condition is false, the setting keeps its previous value.
    if (row.readOnlyWhen && !row.readOnlyWhen()) return;
    try {
        readValue(row);
    } catch (const RuntimeFailure&) {
        // Any RuntimeFailure from the read, such as Fitted's overflow, is replaced by one naming
        // the key, section and path.
        throw overflow(row.key);
    }
}

void Reading::readValue(const KeyRow& row) {
    // A default function, when one is set, takes precedence over the fixed default, so a default
    // can depend on keys read earlier.
    const double defaultNumber = row.numberDefault ? row.numberDefault() : row.number;
    auto numberValid = [&](double value, bool isFloat) {
        return !row.numberCheck.valid || row.numberCheck.valid(value, isFloat);
    };

    std::visit(
        [&](auto* setting) {
            using Type = std::remove_pointer_t<decltype(setting)>;
            if constexpr (std::is_same_v<Type, bool>) {
                // The bool is true for any nonzero integer, such as 2 or -1.
                const auto defaultInteger = static_cast<long long>(defaultNumber);
                *setting = file_.readInt(section_, row.key, defaultInteger) != 0;
            } else if constexpr (std::is_integral_v<Type>) {
                const auto defaultInteger = static_cast<long long>(defaultNumber);
                // An overflow throws before the range check, so a value too large for the type
                // ends the reading through readRow instead of warning.
                const Type value = Fitted<Type>(file_.readInt(section_, row.key, defaultInteger));
                settle(row, setting, value, numberValid(value, false),
                       static_cast<Type>(defaultInteger));
            } else if constexpr (std::is_same_v<Type, float>) {
                // The value is narrowed to float before the check, matching how Range compares
                // real settings.
                const float value = NarrowToFloat(readNumber(row, defaultNumber));
                settle(row, setting, value, numberValid(value, true),
                       static_cast<float>(defaultNumber));
            } else {
                const QString defaultText = row.textDefault ? row.textDefault() : row.text;
                QString value = readText(row.key, defaultText);
                // Trimming and lower-casing happen before the check and before storing. The
                // fallback default text is stored as written.
                if (row.lowerCase) value = value.trimmed().toLower();
                const bool valid = !row.textCheck.valid || row.textCheck.valid(value);
                settle(row, setting, value, valid, defaultText);
            }
        },
        row.setting);
}

}  // namespace ini
