#pragma once
// The DCX motion controllers' rules as pure functions: which board and
// module a motor is, steps from units, the rotation axis's one-way turns,
// the version number's bytes, the MCAPI error texts, the status bits, the
// digital lines of each board type and the crystal codes. Nothing here calls
// the library or touches the program's state.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "interfaces/libraries/library_errors.h"

inline constexpr int16_t DcxPC100 = 1;   // controller types of MCGetConfiguration
inline constexpr int16_t DcxPCI100 = 8;
inline constexpr int DcxModulesPerBoard = 8;

// MCGetStatus bits
inline constexpr uint32_t DcxAxisOn = 0x2;
inline constexpr uint32_t DcxTrajectoryComplete = 0x8;
inline constexpr uint32_t DcxAxisError = 0x80;
inline constexpr uint32_t DcxLimitTripped = 0xA0000;

// MCSetOperatingMode modes
inline constexpr int16_t DcxPositionMode = 2;
inline constexpr int16_t DcxVelocityMode = 4;

// How long an axis may rest off its target once its trajectory is complete.
inline constexpr double DcxSettleSeconds = 2.0;
// The pause between digital-line changes and after an axis is switched on.
inline constexpr double DcxPauseSeconds = 0.05;

struct DcxAxis {
    int board;       // 0, 1
    int16_t module;  // 1..8
};
// Motors 1..8 are modules 1..8 of board 0, motors 9..16 those of board 1.
std::optional<DcxAxis> DcxAxisOfMotor(int motor);

// Steps for `units`: the integer part of units x steps per unit + 0.5.
double DcxSteps(double units, double stepsPerUnit);
// A move of fewer steps than the deadband is not made.
bool DcxMoveIsMade(double steps, int deadbandSteps);

// The distance the rotating holder turns for `distance` index positions
// with `indexes` positions a turn: direction type 0 always forward, 1 always
// backward (a distance of 0 stays 0).
double DcxRotationDistance(double distance, int indexes, int directionType);

// The library and driver versions of MCGetVersion's value: bytes b0..b3,
// least significant first; the library is b0.b1, the driver b2.b3, each
// minor byte written after the point as a decimal number (3.20 is 3.2).
struct DcxVersions {
    float library;
    float driver;
};
DcxVersions DcxVersionsOf(int32_t value);

// The MCAPI error texts: 0, 11 and 16 are no errors.
const LibraryErrorTable& DcxErrorTable();

// Following error: the lag (optimal - actual steps, rounded) beyond half the
// allowance (the filter record's value, rounded), whichever way it lags.
bool DcxFollowingErrorTripped(double optimalSteps, double actualSteps, double allowance);

// --- digital lines of board 0 ---
inline constexpr int16_t DcxStrobeLine = 11;
inline constexpr int16_t DcxFirstCodeLine = 12;  // code bits 1, 2, 4, 8, 16 on 12..16

int16_t DcxFaradayLine(int16_t controllerType, bool faradayCupPresent);
int16_t DcxStandbyLine(int16_t controllerType);
// The input tested before spectrometer `s` moves, and the one its crystal
// status reads.
int16_t DcxFlipInProgressLine(int16_t controllerType, int spectrometer);
int16_t DcxFlipBusyLine(int16_t controllerType, int spectrometer);
// The outputs switched off at close.
QList<int16_t> DcxCloseOutputs(int16_t controllerType);

// One line's configuration at open: its mode, switched off when `off`, then
// given `thenMode` when that is not 0.
struct DcxLineSetup {
    int16_t line;
    int16_t mode;
    bool off;
    int16_t thenMode;
};
QList<DcxLineSetup> DcxDigitalSetup(int16_t controllerType);

// The crystal code of crystal position `k` on spectrometer `s`, and the code
// lines' states for it (12..16, least significant bit first).
int DcxCrystalCode(int spectrometer, int crystal);
QList<std::pair<int16_t, bool>> DcxCodeLines(int code);
