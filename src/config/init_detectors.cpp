// The detector table (DETECTORS.DAT): per scaler the names of its slit sizes,
// slit positions and detector modes, how each is exchanged, and the setting
// applied at start. A missing file is first written with neutral defaults
// (no settings at all), which then reads back like any other.

#include <functional>

#include "config/reference_tables.h"
#include "config/table_rows.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace {

// The width of each scaler's column in the default file.
constexpr int kFieldWidth = 8;

using SettingNames = OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers>;

// Scalers numbered after the fixed spectrometers are tunable, and each one drives a stage motor.
bool IsTunable(int scaler) { return scaler > Settings.NumberOfFixedSpecs; }

// A count row (row 2, 15, 28 or 41) and the twelve name rows after it.
bool ReadSettingGroup(TableRows& rows, OneBased<int16_t, MaxScalers>& counts, SettingNames& names,
                      const QString& tooMany, bool blankWhenEmpty) {
    // A count above MaxDetectorSettings fails the count row with the group's own message.
    if (!rows.read(counts, [&](int, int16_t count) {
            return count <= MaxDetectorSettings ? QString() : rows.message(tooMany);
        }))
        return false;
    for (int n = 1; n <= MaxDetectorSettings; ++n) {
        OneBased<QString, MaxScalers> row;
        if (!rows.read(row, [&](int, QString& name) {
                // An empty slit size name is stored as a single space; the other groups keep empty
                // names as they are.
                if (blankWhenEmpty && name.isEmpty()) name = QStringLiteral(" ");
                return QString();
            }))
            return false;
        // Each file row holds the n-th name of every scaler, so it is transposed into
        // names[scaler][n], for the table's columns only.
        for (int s = 1; s <= rows.columns(); ++s) names[s][n] = row[s];
    }
    return true;
}

void ReadDetectorRows(TableRows& rows) {
    ReferenceTables& t = Tables;
    const auto invalid = [&] { return rows.message("Invalid detector data values in "); };

    // The first row must repeat the scaler table's labels, compared by MiscTextMatches; it is
    // checked and then dropped.
    if (!rows.skip<QString>([&](int s, const QString& label) {
            if (MiscTextMatches(label, t.ScalerLabels[s])) return QString();
            return "Invalid scaler labels in " + rows.path() + " (must be the same as those in " +
                   Settings.ScalersFile + ")";
        }))
        return;
    // The groups must come in this fixed order (slit sizes, slit positions, detector modes, then
    // the unused group), the same order the default file writes.
    if (!ReadSettingGroup(rows, t.NumberOfSlitSizes, t.SlitSizeNames,
                          "Too many slit sizes defined in ", true))
        return;
    if (!ReadSettingGroup(rows, t.NumberOfSlitPositions, t.SlitPositionNames,
                          "Too many slit positions defined in ", false))
        return;
    if (!ReadSettingGroup(rows, t.NumberOfDetectorModes, t.DetectorModeNames,
                          "Too many detector modes defined in ", false))
        return;
    // The fourth group is read only to keep the rows in step; its counts and names go into locals
    // that are then dropped.
    OneBased<int16_t, MaxScalers> spareCounts{};
    SettingNames spareNames;
    if (!ReadSettingGroup(rows, spareCounts, spareNames, "Too many unused defined in ", false))
        return;

    // Flags are 0 for none, 1 for any position and 2 for at position; any other value is invalid.
    const auto flagTest = [&](int, int16_t flag) {
        return flag >= 0 && flag <= 2 ? QString() : invalid();
    };
    for (auto* flags :
         {&t.SlitSizeExchangeFlags, &t.SlitPositionExchangeFlags, &t.DetectorModeExchangeFlags}) {
        if (!rows.read(*flags, flagTest)) return;
    }
    // The unused group's flag row is tested the same way but not kept.
    if (!rows.skip<int16_t>(flagTest)) return;

    // an exchange made at a position needs a position the spectrometer reaches
    const std::pair<OneBased<float, MaxScalers>*, const OneBased<int16_t, MaxScalers>*>
        exchangePositions[] = {{&t.SlitSizeExchangePositions, &t.SlitSizeExchangeFlags},
                               {&t.SlitPositionExchangePositions, &t.SlitPositionExchangeFlags},
                               {&t.DetectorModeExchangePositions, &t.DetectorModeExchangeFlags}};
    // plain members, not a structured binding: a lambda may not capture one in clang 14
    for (const auto& exchange : exchangePositions) {
        const auto* flags = exchange.second;
        if (!rows.read(*exchange.first, [&](int s, float position) {
                // Only a tunable scaler whose flag for this setting is 2 needs a reachable
                // position; every other scaler accepts any value, such as 0.0.
                if (!IsTunable(s) || (*flags)[s] != 2) return QString();
                // With 2 fixed spectrometers, scaler 3 is checked against the travel limits of
                // motor 1.
                const int motor = s - Settings.NumberOfFixedSpecs;
                if (position >= t.MotorLowLimits[motor] && position <= t.MotorHighLimits[motor])
                    return QString();
                return rows.message("Position out of range in ");
            }))
            return;
    }
    if (!rows.skip<float>(NoTest)) return;
    // Rowland values are stored without any range test.
    for (auto* rowlands : {&t.SlitSizeExchangeRowlands, &t.SlitPositionExchangeRowlands,
                           &t.DetectorModeExchangeRowlands}) {
        if (!rows.read(*rowlands, NoTest)) return;
    }
    if (!rows.skip<float>(NoTest)) return;

    const std::pair<OneBased<int16_t, MaxScalers>*, const OneBased<int16_t, MaxScalers>*>
        defaults[] = {{&t.DefaultSlitSizes, &t.NumberOfSlitSizes},
                      {&t.DefaultSlitPositions, &t.NumberOfSlitPositions},
                      {&t.DefaultDetectorModes, &t.NumberOfDetectorModes}};
    for (const auto& setting : defaults) {
        const auto* counts = setting.second;
        if (!rows.read(*setting.first, [&](int s, int16_t index) {
                // A negative index is always invalid.
                if (index < 0) return invalid();
                // With a count above 0 the index must lie in 1..count: with 3 slit sizes, 1 to 3
                // pass and 0 or 4 fail. With a count of 0, the default 1 also passes.
                if ((*counts)[s] > 0 && (index < 1 || index > (*counts)[s]))
                    return rows.message("Detector default index out of range in ");
                return QString();
            }))
            return;
    }
    // The unused group's default row is read last, without a test.
    rows.skip<int16_t>(NoTest);
}

// One line of the default file: the values right-aligned, then the comment.
QString DefaultLine(int scalers, const std::function<QString(int)>& value, const QString& comment) {
    QString line;
    for (int s = 1; s <= scalers; ++s) line += RightAligned(value(s), kFieldWidth);
    // The columns are followed by an eight-space gap and the quoted comment, and the line ends in
    // CR LF; with two scalers, value 0 gives seven spaces, 0, seven spaces, 0, then the gap.
    return line + QString(kFieldWidth, ' ') + '"' + comment + "\"\r\n";
}

}  // namespace

void InitDetectors(FreeFormatReader& input) {
    RunProcedure("InitDetectors", [&] {
        // Each row is read with one column per scaler, as NumberOfScalers() gives.
        TableRows rows(input, "InitDetectors", Settings.DetectorsFile, NumberOfScalers(),
                       "Detectors Configuration Information:");
        ReadDetectorRows(rows);
    });
}

void InitDetectorsCreate(QIODevice& output) {
    RunProcedure("InitDetectorsCreate", [&] {
        const int scalers = NumberOfScalers();
        // A count outside 0..MaxScalers is refused before any text is built, because every row
        // would have that many columns.
        if (scalers < 0 || scalers > MaxScalers)
            throw RuntimeFailure("Too many scalers (" + QString::number(scalers) + ") for " +
                                 Settings.DetectorsFile);
        QString text;
        const auto constant = [&](const QString& value, const QString& comment) {
            text += DefaultLine(
                scalers, [&](int) { return value; }, comment);
        };
        // The label row is the one ReadDetectorRows later compares against the scaler table.
        text += DefaultLine(
            scalers, [](int s) { return '"' + Tables.ScalerLabels[s] + '"'; }, "Scaler Labels");
        for (const char* group : {"Slit Size", "Slit Position", "Detector Mode", "Unused"}) {
            const QString name = QString::fromLatin1(group);
            // Each group gets a count of 0 and MaxDetectorSettings empty names; "Unused" takes no
            // plural s.
            constant("0", "Number of " + name + (name == "Unused" ? "" : "s"));
            for (int n = 1; n <= MaxDetectorSettings; ++n)
                constant("\"\"", name + " Strings [" + QString::number(n) + "]");
        }
        const QString flagKinds = " Exchange Flags [0=none, 1=any position, 2=at position]";
        const char* const groups[] = {"Slit Size", "Slit Position", "Detector Mode", "Unused"};
        // Flags, positions and Rowland values are written group by group, in the row order the
        // reader expects.
        for (const char* group : groups) constant("0", group + flagKinds);
        for (const char* group : groups) constant("0.0", group + QString(" Exchange Positions"));
        for (const char* group : groups) constant("0.0", group + QString(" Exchange Rowlands"));
        const char* const plurals[] = {"Slit Sizes", "Slit Positions", "Detector Modes", "Unused"};
        // Every default index is 1, which the reader accepts because every count is 0.
        for (int g = 0; g < 4; ++g) {
            constant("1", "Default " + QString(groups[g]) + " Indexes [1 to Number of " +
                              plurals[g] + "]");
        }
        const QByteArray bytes = text.toLatin1();
        // The whole text goes out in one write, as Latin-1 bytes; a short write is a run-time
        // failure.
        if (output.write(bytes) != bytes.size())
            throw RuntimeFailure("Unable to write " + Settings.DetectorsFile + ": " +
                                 output.errorString());
    });
}
