// The scaler table (SCALERS.DAT): one column per counter channel, the fixed
// spectrometers first, then the tunable ones (scaler s above the fixed ones is
// spectrometer s − NumberOfFixedSpecs, whose motor has that number too).

#include <cmath>

#include "config/reference_tables.h"
#include "config/table_rows.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace {

// Reads the scaler table row by row through TableRows, where each row holds one value per scaler
// column. ReadScalerRows calls rows.read to keep a row in the global Tables, or rows.skip to test
// a row and drop it. Each call gets a per-column test that returns an empty text for a good value
// and a message otherwise. The first call that fails ends the reading, so later tables keep their
// earlier contents. The order is fixed because some tests use earlier rows: flip positions need
// the flip flags, crystal names need the crystal counts, stop sizes need the start sizes, and
// deadtime codes need the deadtimes.
constexpr float kMicroseconds = 1000000.0f;
constexpr float kMinDeadtime = 0.1f;  // microseconds
constexpr float kMaxDeadtime = 10.0f;
// The start size must lie between r and 100·r, where r is the motor's travel span divided by this.
// For example, limits 0 and 60000 give r = 10, so start sizes from 10 to 1000 pass.
constexpr float kPeakingRangeDivisor = 6000.0f;
constexpr float kDefaultScalerRow34 = 400.0f;

// Scalers count from 1. With 2 fixed spectrometers, scalers 1 and 2 are fixed, and scaler 3 is
// tunable with motor 1.
bool IsFixed(int scaler) { return scaler <= Settings.NumberOfFixedSpecs; }
int MotorOf(int scaler) { return scaler - Settings.NumberOfFixedSpecs; }

// The texts of a row that an empty item would leave without content.
void BlankWhenEmpty(QString& text) {
    if (text.isEmpty()) text = QStringLiteral(" ");
}

template <class T>
bool InRange(T value, T low, T high) {
    return value >= low && value <= high;
}

void ReadScalerRows(TableRows& rows) {
    ReferenceTables& t = Tables;
    const QString& path = rows.path();
    const auto invalid = [&] { return rows.message("Invalid scaler data values in "); };
    // tests made on the tunable scalers only
    const auto tunableRange = [&]<class T>(T low, T high) {
        // Fixed scalers always pass; tunable ones must lie in [low, high], both ends included. low
        // and high are captured by value because the outer lambda's parameters end when it
        // returns, while the test is called later.
        return [&, low, high](int s, T value) {
            return IsFixed(s) || InRange(value, low, high) ? QString() : invalid();
        };
    };
    // Applies to every scaler, fixed or tunable; zero fails.
    const auto positive = [&](int, float value) { return value > 0.0f ? QString() : invalid(); };

    if (!rows.read(t.ScalerLabels, NoTest)) return;
    if (!rows.read(t.FixedElementSymbols, [&](int s, QString& symbol) {
            BlankWhenEmpty(symbol);
            // Only a fixed scaler's symbol must be found in the element symbols, with IPOS1
            // returning nonzero. A tunable scaler accepts any text, including the blank.
            if (!IsFixed(s) || IPOS1(MaxElements, symbol, t.ElementSymbols) != 0) return QString();
            return "Bad fixed spectrometer element symbol on line " + NumberText(rows.row()) +
                   " in " + path;
        }))
        return;
    if (!rows.read(t.FixedXraySymbols, [&](int s, QString& symbol) {
            BlankWhenEmpty(symbol);
            if (!IsFixed(s) || IPOS1(3, symbol, t.XraySymbols) != 0) return QString();
            return "Bad fixed element xray symbol on line " + NumberText(rows.row()) + " in " +
                   path;
        }))
        return;
    // The flag must be 0..4 on every scaler.
    if (!rows.read(t.CrystalFlipFlags, [&](int, int16_t flag) {
            if (InRange<int16_t>(flag, 0, 4)) return QString();
            return "Invalid crystal flip flag on line " + NumberText(rows.row()) + " in " + path;
        }))
        return;
    // A position must be positive only on a tunable scaler whose flip flag is above 1. This reads
    // CrystalFlipFlags, which the previous call filled.
    if (!rows.read(t.CrystalFlipPositions, [&](int s, float position) {
            return IsFixed(s) || t.CrystalFlipFlags[s] <= 1 || position > 0.0f ? QString()
                                                                               : invalid();
        }))
        return;
    // The count must be 1..MaxCrystalsPerScaler on every scaler; the crystal name rows below test
    // against it.
    if (!rows.read(t.NumberOfCrystals, [&](int s, int16_t count) {
            if (InRange<int16_t>(count, 1, MaxCrystalsPerScaler)) return QString();
            return "Invalid number of crystals on scaler " + NumberText(s) + " on line " +
                   NumberText(rows.row()) + " in " + path;
        }))
        return;
    // One row per crystal position. A name at a position beyond the scaler's crystal count is not
    // tested, but it is still stored.
    for (int position = 1; position <= MaxCrystalsPerScaler; ++position) {
        OneBased<QString, MaxScalers> names;
        const bool read = rows.read(names, [&](int s, QString& name) {
            BlankWhenEmpty(name);
            if (position > t.NumberOfCrystals[s] ||
                IPOS1(MaxLibraryCrystals, name, t.CrystalNames) != 0)
                return QString();
            return "Crystal name " + name + ", on line " + NumberText(rows.row()) + " in " + path +
                   " does not match any crystal from " + Settings.CrystalsFile;
        });
        if (!read) return;
        // Transposes the row into ScalerCrystalNames[scaler][position], copying only the table's
        // columns.
        for (int s = 1; s <= rows.columns(); ++s) t.ScalerCrystalNames[s][position] = names[s];
    }
    // The file gives microseconds in 0.1..10, and the stored value is in seconds: 3 becomes
    // 0.000003.
    if (!rows.read(t.DefaultDeadtimes, [&](int, float& deadtime) {
            if (!InRange(deadtime, kMinDeadtime, kMaxDeadtime)) return invalid();
            deadtime /= kMicroseconds;
            return QString();
        }))
        return;

    // scan and peaking sizes of the sibling program, tested only
    for (int scanRow = 0; scanRow < 3; ++scanRow) {
        if (!rows.skip<float>(tunableRange(20.0f, 500.0f))) return;
    }
    if (!rows.skip<int16_t>(tunableRange(int16_t(5), int16_t(200)))) return;
    if (!rows.skip<int16_t>(tunableRange(int16_t(5), int16_t(50)))) return;
    // Start sizes are kept only here, so that the stop-size test can compare against them.
    OneBased<float, MaxScalers> startSizes{};
    if (!rows.read(startSizes, [&](int s, float size) {
            if (IsFixed(s)) return QString();
            const int motor = MotorOf(s);
            // The motor limits must already be loaded; the span is taken as an absolute value, so
            // reversed limits give the same r.
            const float r = std::fabs(t.MotorHighLimits[motor] - t.MotorLowLimits[motor]) /
                            kPeakingRangeDivisor;
            if (size < r) return rows.message("Peaking start size is too small in ");
            if (size > 100.0f * r) return rows.message("Peaking start size is too large in ");
            return QString();
        }))
        return;
    if (!rows.skip<float>([&](int s, float size) {
            if (IsFixed(s)) return QString();
            if (size <= 0.0f) return invalid();
            // A stop size must be strictly below the same scaler's start size; equal sizes fail.
            if (size >= startSizes[s])
                return rows.message(
                    "Peaking stop size is greater than or equal to peaking start size in ");
            return QString();
        }))
        return;
    if (!rows.skip<int16_t>(tunableRange(int16_t(5), int16_t(50)))) return;
    if (!rows.skip<float>(tunableRange(2.0f, 200.0f))) return;
    // On tunable scalers the value must be at least 10.
    if (!rows.skip<float>([&](int s, float value) {
            return IsFixed(s) || value >= 10.0f ? QString() : invalid();
        }))
        return;

    // Nine rows in this order, each positive on every scaler; the first failing row stops the
    // reading.
    for (auto* values : {&t.DefaultBaselines, &t.DefaultWindows, &t.DefaultGains, &t.DefaultBiases,
                         &t.BaselineFactors, &t.WindowFactors, &t.GainFactors, &t.BiasFactors,
                         &t.DefaultRowlandPositions}) {
        if (!rows.read(*values, positive)) return;
    }
    if (!rows.read(t.CrystalFlipDelays, [&](int, float delay) {
            // -1 or any non-negative delay passes; -0.5 fails.
            return delay == -1.0f || delay >= 0.0f ? QString() : invalid();
        }))
        return;
    if (!rows.skip<float>([](int, float& value) {
            if (value <= 0.0f) value = kDefaultScalerRow34;
            return QString();
        }))
        return;
    // A code of 0 is taken from the deadtime, which is in seconds by now, scaled back to
    // microseconds: 0.000003 gives 3. Every code must then be 1..10.
    rows.read(t.SX50DeadtimeCodes, [&](int s, int16_t& code) {
        if (code == 0) code = RoundToInt16(t.DefaultDeadtimes[s] * kMicroseconds);
        return InRange<int16_t>(code, 1, 10) ? QString() : invalid();
    });
}

}  // namespace

void InitScalers(FreeFormatReader& input) {
    RunProcedure("InitScalers", [&] {
        // One column per scaler, NumberOfScalers() in all.
        TableRows rows(input, "InitScalers", Settings.ScalersFile, NumberOfScalers(),
                       "Scalers Configuration Information:");
        ReadScalerRows(rows);
    });
}
