/*
 * Resolves names against the per-scaler tables and the crystal library, and tests motor positions
 * against travel limits. The four per-scaler lookups share ScalerLookup. It clears ErrorFlag,
 * checks the scaler number, and lets LastMatch scan that scaler's names from its counted end down
 * to 1, so the highest matching index wins. A bad scaler or motor number goes to ReportFailure.
 */
#include "config/misc_lookup.h"

#include <algorithm>
#include <span>

#include "config/settings.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"

namespace {

// The last index in 1..count whose name matches; count is cut to the table.
template <std::size_t N>
int16_t LastMatch(int count, const QString& name, const std::array<QString, N>& names) {
    // Both sides are trimmed and lowered, so " LiF " matches "lif".
    const QString wanted = name.trimmed().toLower();
    // Index 0 is unused, so N-1 is the highest index. A count of 7 with N = 6 scans 5 down to 1. A
    // count of 0 or less scans nothing and gives 0.
    const int last = std::min(count, static_cast<int>(N) - 1);
    for (int i = last; i >= 1; --i) {
        if (names[i].trimmed().toLower() == wanted) return static_cast<int16_t>(i);
    }
    return 0;
}

bool ScalerIsValid(int16_t scaler, const char* procedure) {
    // The scaler must be within both the configured count and the table size.
    if (scaler >= 1 && scaler <= std::min(NumberOfScalers(), MaxScalers)) return true;
    ReportFailure(procedure, "Invalid scaler number");
    return false;
}

template <std::size_t N>
int16_t ScalerLookup(const char* procedure, int16_t scaler, const QString& name,
                     const OneBased<int16_t, MaxScalers>& counts,
                     const OneBased<std::array<QString, N>, MaxScalers>& names) {
    Shell.ErrorFlag = false;
    if (!ScalerIsValid(scaler, procedure)) return 0;
    return LastMatch(counts[scaler], name, names[scaler]);
}

}  // namespace

int16_t MiscGetCrystalIndex(int16_t scaler, const QString& crystal) {
    return ScalerLookup("MiscGetCrystalIndex", scaler, crystal, Tables.NumberOfCrystals,
                        Tables.ScalerCrystalNames);
}

int16_t MiscGetSlitSizeIndex(int16_t scaler, const QString& name) {
    return ScalerLookup("MiscGetSlitSizeIndex", scaler, name, Tables.NumberOfSlitSizes,
                        Tables.SlitSizeNames);
}

int16_t MiscGetSlitPositionIndex(int16_t scaler, const QString& name) {
    return ScalerLookup("MiscGetSlitPositionIndex", scaler, name, Tables.NumberOfSlitPositions,
                        Tables.SlitPositionNames);
}

int16_t MiscGetDetectorModeIndex(int16_t scaler, const QString& name) {
    return ScalerLookup("MiscGetDetectorModeIndex", scaler, name, Tables.NumberOfDetectorModes,
                        Tables.DetectorModeNames);
}

void MiscGetCrystalParameters(const QString& crystal, float& twoD, float& k, QString& description,
                              QString& lineSymbol) {
    Shell.ErrorFlag = false;
    // A crystal library name is looked up through IPOS1 over the whole library; row 0 means not
    // found.
    const int16_t row = IPOS1(MaxLibraryCrystals, crystal, Tables.CrystalNames);
    if (row == 0) {
        ReportFailure("MiscGetCrystalParameters",
                      "Crystal name not found in crystal list from " + Settings.CrystalsFile);
        return;
    }
    twoD = Tables.Crystal2d[row];
    k = Tables.CrystalK[row];
    description = Tables.CrystalDescriptions[row];
    lineSymbol = Tables.CrystalLineSymbols[row];
}

bool MiscMotorInBounds(int16_t motor, float position) {
    Shell.ErrorFlag = false;
    // Motor 0 passes before any check, and a motor whose skip flag is set passes before its number
    // is compared with the configured count.
    if (motor == 0) return true;
    if (motor >= 1 && motor <= MaxMotors && Tables.MotorSkipBoundsCheck[motor]) return true;
    if (motor < 1 || motor > std::min(NumberOfMotors(), MaxMotors)) {
        ReportFailure("MiscMotorInBounds", "Invalid motor number");
        // An invalid motor is reported, yet the call still returns true.
        return true;
    }
    // Both limits are inclusive.
    return Tables.MotorLowLimits[motor] <= position && position <= Tables.MotorHighLimits[motor];
}
