#pragma once
// The machinery behind InitINI: a section is a list of steps, each either a
// key row (key, kind, default, validity, message stem, consequence, setting)
// or a small named rule for what a row cannot say (derived settings, checks
// that combine keys). The kind follows from the setting's type: int16_t
// "int", int32_t the one 32-bit integer, bool "bool", float "real", QString
// "text".

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

#include "config/settings.h"
#include "shell/failure.h"

class ProfileFile;

namespace ini {

// What a failed check does: warn and store the default, or end the program.
enum class OnFailure { Default, End };

using Setting = std::variant<int16_t*, int32_t*, bool*, float*, QString*>;
using Condition = bool (*)();

// The key's validity; an empty check accepts everything. A number is tested
// as it is stored: a real as a 32-bit float against bounds taken as 32-bit
// floats, so that a value written as the bound itself (0.01, 0.0001) passes.
struct NumberCheck {
    std::function<bool(double value, bool isFloat)> valid;
};
struct TextCheck {
    std::function<bool(const QString&)> valid;
};

NumberCheck Range(double low, double high);  // inclusive, compared on the stored type
NumberCheck OneOf(std::initializer_list<int> values);
TextCheck AtMost(int characters);
TextCheck LengthBetween(int least, int most);
TextCheck NotBlank();
TextCheck OneOfTexts(QStringList texts);

struct KeyRow {
    QString key;
    Setting setting;
    double number = 0;                    // default of a number key
    QString text;                         // default of a text key
    double (*numberDefault)() = nullptr;  // a default that depends on keys read before
    QString (*textDefault)() = nullptr;
    NumberCheck numberCheck;
    TextCheck textCheck;
    QString stem;  // message stem, followed by the file's path
    OnFailure onFailure = OnFailure::Default;
    Condition readOnlyWhen = nullptr;  // not read at all otherwise
    Condition testOnlyWhen = nullptr;  // read always, tested only then
    bool lowerCase = false;            // text compared and stored in lower case

    KeyRow ends() const;
    KeyRow readWhen(Condition condition) const;
    KeyRow testWhen(Condition condition) const;
    KeyRow defaultFrom(double (*function)()) const;
    KeyRow defaultFrom(QString (*function)()) const;
    KeyRow inLowerCase() const;
};

KeyRow Int(const QString& key, int16_t* setting, int defaultValue, NumberCheck check = {},
           const QString& stem = {});
KeyRow Int32(const QString& key, int32_t* setting, int defaultValue, NumberCheck check = {},
             const QString& stem = {});
KeyRow Bool(const QString& key, bool* setting, bool defaultValue);
KeyRow Real(const QString& key, float* setting, double defaultValue, NumberCheck check = {},
            const QString& stem = {});
KeyRow Text(const QString& key, QString* setting, const QString& defaultValue, TextCheck check = {},
            const QString& stem = {});

class Reading;
using Rule = void (*)(Reading&);
using Step = std::variant<KeyRow, Rule>;

struct Section {
    QString name;
    std::vector<Step> steps;
};

// One reading of the file: the kind rules, the checks and the messages.
class Reading {
  public:
    Reading(const ProfileFile& file, const QString& path) : file_(file), path_(path) {}

    // Reads every step of the section in order; stops when ErrorFlag is set.
    void readSection(const Section& section);
    void readRow(const KeyRow& row);

    // The kind rules, for rules that read keys themselves.
    QString readText(const QString& key, const QString& defaultText) const;
    int16_t readInt(const QString& key, int defaultValue) const;

    const QString& path() const { return path_; }
    // The warning of a "default" row; reading goes on.
    void warn(const QString& message) const;
    // The warning of an "end" row: ErrorFlag is set and reading stops.
    void end(const QString& message) const;

  private:
    void readValue(const KeyRow& row);
    // The failure of a value too large for its setting, naming the key.
    RuntimeFailure overflow(const QString& key) const;
    double readNumber(const KeyRow& row, double defaultValue) const;
    template <class Type>
    void settle(const KeyRow& row, Type* setting, const Type& value, bool valid,
                const Type& fallback) const;

    const ProfileFile& file_;
    QString path_;
    QString section_;
};

// The DCX motion-controller interface (type 1): the only one that opens the
// counter and PHA boards, and one that counts the cup current on a counter
// channel, so several sections read or default differently for it.
inline bool IsDcx() { return Settings.InterfaceType == 1; }

}  // namespace ini

// The section tables, in the order InitINI reads them.
const ini::Section& GeneralSection();
const ini::Section& SoftwareSection();
const ini::Section& HardwareSection();
const ini::Section& ImageSection();
const ini::Section& FaradaySection();
const ini::Section& CountingSection();
const ini::Section& PHASection();
const ini::Section& PlotSection();
const ini::Section& StandardsSection();
const ini::Section& SerialSection();
const ini::Section& LibrariesSection();
