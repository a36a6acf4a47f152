#pragma once
// The reference tables of the shared installation (CRYSTALS.DAT, ELEMENTS.DAT,
// MOTORS.DAT, SCALERS.DAT, CHARGES.DAT, DETECTORS.DAT and the crystal
// calibration files), loaded once at start and read by everyone afterwards.
// One instance; tests reset it by assigning a fresh ReferenceTables.
// Arrays indexed by crystal row, element, motor or scaler start at 1 (element 0 unused).

#include <QString>
#include <array>
#include <cstdint>

#include "config/settings.h"

inline constexpr int MaxMotors = 13;  // motor arrays hold every motor number in use
inline constexpr int MaxScalers = 9;
inline constexpr int MaxTunableSpecs = 6;
inline constexpr int MaxCrystalsPerScaler = 6;
inline constexpr int MaxLibraryCrystals = 40;
inline constexpr int MaxDetectorSettings = 12;  // slit sizes, slit positions, detector modes
inline constexpr int MaxElements = 94;
inline constexpr int MaxXraySymbols = 6;
inline constexpr int NumberOfLineFamilies = 3;  // K, L and M, numbered 0, 1, 2

template <class T, int N>
using OneBased = std::array<T, N + 1>;

// Per tunable spectrometer and crystal position: the peak offset polynomial of
// each line family (index 0..2), all 0 unless a calibration file gives them.
using PeakOffsetArray =
    OneBased<OneBased<std::array<float, NumberOfLineFamilies>, MaxCrystalsPerScaler>,
             MaxTunableSpecs>;
struct PeakOffsetCoefficientTable {
    PeakOffsetArray A{};
    PeakOffsetArray B{};
    PeakOffsetArray C{};
};

struct ReferenceTables {
    // the x-ray line symbols offered for a line ("ka", "la", "ma", then three empty entries)
    OneBased<QString, MaxXraySymbols> XraySymbols = {"", "ka", "la", "ma", "", "", ""};

    // crystal library (CRYSTALS.DAT), one row per crystal index
    OneBased<QString, MaxLibraryCrystals> CrystalNames;
    OneBased<float, MaxLibraryCrystals> Crystal2d{};            // ångström
    OneBased<float, MaxLibraryCrystals> CrystalK{};             // refraction constant
    OneBased<QString, MaxLibraryCrystals> CrystalDescriptions;  // a typical element symbol
    OneBased<QString, MaxLibraryCrystals> CrystalLineSymbols;

    // elements (ELEMENTS.DAT, CHARGES.DAT), index = atomic number
    OneBased<int16_t, MaxElements> AtomicNumbers{};
    OneBased<QString, MaxElements> ElementSymbols;
    OneBased<QString, MaxElements> ElementSecondSymbols;  // the second form ("SI" for "Si")
    OneBased<QString, MaxElements> DefaultXrayLines;
    OneBased<QString, MaxElements> DefaultCrystals;
    OneBased<float, MaxElements> AtomicWeights{};
    OneBased<int16_t, MaxElements> OxideCations{};  // of the element's oxide formula
    OneBased<int16_t, MaxElements> OxideOxygens{};
    OneBased<float, MaxElements> ElementCharges{};

    // motors (MOTORS.DAT)
    OneBased<QString, MaxMotors> MotorLabels;
    OneBased<float, MaxMotors> MotorLowLimits{};
    OneBased<float, MaxMotors> MotorHighLimits{};
    OneBased<float, MaxMotors> MotorStepsPerUnit{};  // controller steps per position unit
    // sin θ × Crystal2d(3) / MotorUnitFactors gives a spectrometer position
    OneBased<float, MaxMotors> MotorUnitFactors{};
    OneBased<int16_t, MaxMotors> MotorDeadbandSteps{};
    OneBased<float, MaxMotors> MotorBacklashes{};  // divisor of the travel range
    // controller filter (1..4) and motion (5..7) configuration of the DCX boards
    OneBased<double, MaxMotors> DcxMotionParameters1{};
    OneBased<double, MaxMotors> DcxMotionParameters2{};
    OneBased<double, MaxMotors> DcxMotionParameters3{};
    OneBased<double, MaxMotors> DcxMotionParameters4{};
    OneBased<double, MaxMotors> DcxMotionParameters5{};
    OneBased<double, MaxMotors> DcxMotionParameters6{};  // also the speed of DCX stage moves
    OneBased<double, MaxMotors> DcxMotionParameters7{};
    OneBased<int16_t, MaxMotors> DcxModuleTypes{};
    OneBased<float, MaxMotors> MotorTolerances{};  // relative
    OneBased<float, MaxMotors> MotorParkPositions{};
    // set while a move may leave the travel limits (crystal flips, increments)
    OneBased<bool, MaxMotors> MotorSkipBoundsCheck{};

    // scalers (SCALERS.DAT)
    OneBased<QString, MaxScalers> ScalerLabels;
    OneBased<QString, MaxScalers> FixedElementSymbols;
    OneBased<QString, MaxScalers> FixedXraySymbols;
    OneBased<int16_t, MaxScalers> CrystalFlipFlags{};
    OneBased<float, MaxScalers> CrystalFlipPositions{};
    OneBased<int16_t, MaxScalers> NumberOfCrystals{};
    OneBased<OneBased<QString, MaxCrystalsPerScaler>, MaxScalers> ScalerCrystalNames;
    OneBased<float, MaxScalers> DefaultDeadtimes{};  // seconds
    OneBased<float, MaxScalers> DefaultBaselines{};
    OneBased<float, MaxScalers> DefaultWindows{};
    OneBased<float, MaxScalers> DefaultGains{};
    OneBased<float, MaxScalers> DefaultBiases{};
    OneBased<float, MaxScalers> BaselineFactors{};
    OneBased<float, MaxScalers> WindowFactors{};
    OneBased<float, MaxScalers> GainFactors{};
    OneBased<float, MaxScalers> BiasFactors{};
    OneBased<float, MaxScalers> DefaultRowlandPositions{};
    OneBased<float, MaxScalers> CrystalFlipDelays{};  // seconds; -1 asks the instrument
    OneBased<int16_t, MaxScalers> SX50DeadtimeCodes{};

    // detector settings of each scaler (DETECTORS.DAT)
    OneBased<int16_t, MaxScalers> NumberOfSlitSizes{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> SlitSizeNames;
    OneBased<int16_t, MaxScalers> NumberOfSlitPositions{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> SlitPositionNames;
    OneBased<int16_t, MaxScalers> NumberOfDetectorModes{};
    OneBased<OneBased<QString, MaxDetectorSettings>, MaxScalers> DetectorModeNames;
    // 0 none, 1 at any position, 2 at the exchange position
    OneBased<int16_t, MaxScalers> SlitSizeExchangeFlags{};
    OneBased<int16_t, MaxScalers> SlitPositionExchangeFlags{};
    OneBased<int16_t, MaxScalers> DetectorModeExchangeFlags{};
    OneBased<float, MaxScalers> SlitSizeExchangePositions{};
    OneBased<float, MaxScalers> SlitPositionExchangePositions{};
    OneBased<float, MaxScalers> DetectorModeExchangePositions{};
    OneBased<float, MaxScalers> SlitSizeExchangeRowlands{};
    OneBased<float, MaxScalers> SlitPositionExchangeRowlands{};
    OneBased<float, MaxScalers> DetectorModeExchangeRowlands{};
    OneBased<int16_t, MaxScalers> DefaultSlitSizes{};
    OneBased<int16_t, MaxScalers> DefaultSlitPositions{};
    OneBased<int16_t, MaxScalers> DefaultDetectorModes{};

    // crystal calibration files (TARNIVEX-K.CAL, -L.CAL, -M.CAL)
    PeakOffsetCoefficientTable PeakOffsetCoefficients;
};

inline ReferenceTables Tables;

// N: the spectrometer motors, then the stage motors.
inline int NumberOfMotors() { return Settings.NumberOfTunableSpecs + Settings.NumberOfStageMotors; }
// M: the fixed spectrometers' scalers, then the tunable ones'.
inline int NumberOfScalers() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }
