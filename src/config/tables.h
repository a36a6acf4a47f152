#pragma once
// The reference tables of the shared installation (CRYSTALS.DAT, MOTORS.DAT,
// SCALERS.DAT, DETECTORS.DAT), loaded once at start and read by everyone
// afterwards. One instance; tests reset it by assigning a fresh ReferenceTables.
// Arrays indexed by crystal row, motor or scaler start at 1 (element 0 unused).

#include <QString>
#include <array>
#include <cstdint>

#include "config/settings.h"

inline constexpr int MaxMotors = 13;  // motor arrays hold every motor number in use
inline constexpr int MaxScalers = 9;
inline constexpr int MaxCrystalsPerScaler = 6;
inline constexpr int MaxLibraryCrystals = 40;
inline constexpr int MaxDetectorSettings = 12;  // slit sizes, slit positions, detector modes

template <class T, int N>
using OneBased = std::array<T, N + 1>;

struct ReferenceTables {
    // crystal library (CRYSTALS.DAT), one row per crystal index
    OneBased<QString, MaxLibraryCrystals> CrystalNames;
    OneBased<float, MaxLibraryCrystals> Crystal2d{};
    OneBased<float, MaxLibraryCrystals> CrystalK{};
    OneBased<QString, MaxLibraryCrystals> CrystalDescriptions;
    OneBased<QString, MaxLibraryCrystals> CrystalLineSymbols;

    // motors (MOTORS.DAT)
    OneBased<float, MaxMotors> MotorLowLimits{};
    OneBased<float, MaxMotors> MotorHighLimits{};
    // set while a move may leave the travel limits (crystal flips, increments)
    OneBased<bool, MaxMotors> MotorSkipBoundsCheck{};

    // crystals on each spectrometer (SCALERS.DAT)
    OneBased<int16_t, MaxScalers> NumberOfCrystals{};
    OneBased<OneBased<QString, MaxCrystalsPerScaler>, MaxScalers> ScalerCrystalNames;

    // detector settings of each scaler (DETECTORS.DAT)
    OneBased<int16_t, MaxScalers> NumberOfSlitSizes{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> SlitSizeNames;
    OneBased<int16_t, MaxScalers> NumberOfSlitPositions{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> SlitPositionNames;
    OneBased<int16_t, MaxScalers> NumberOfDetectorModes{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> DetectorModeNames;
};

inline ReferenceTables Tables;

// N: the spectrometer motors, then the stage motors.
inline int NumberOfMotors() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }
// M: the fixed spectrometers' scalers, then the tunable ones'.
inline int NumberOfScalers() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }
