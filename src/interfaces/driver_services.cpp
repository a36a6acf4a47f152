/*
 * Gives drivers checked ways to write shared state. Each function clears or sets Shell.ErrorFlag,
 * or range-checks its index against the configured motors, spectrometers or scalers, before
 * touching the RealTime or Tables entries. InterfaceOpening is a scope guard: openCounterTimer
 * marks the board opened, and unless succeeded() is called before the guard is destroyed, the
 * destructor closes the board while keeping the opening's error and message.
 */
#include "interfaces/driver_services.h"

#include <cmath>

#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "realtime/current_positions_file.h"
#include "realtime/realtime_state.h"
#include "shell/bounded_wait.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

bool DriverRest(double seconds) {
    Shell.ErrorFlag = false;
    // A zero, negative or NaN duration returns true at once without waiting.
    if (!(seconds > 0)) return true;
    const double until = Clock::now() + seconds;
    // the rest ends at `until`; the wait's own deadline lies past it
    const WaitEnd end = WaitBounded([until] { return Clock::now() >= until; }, seconds + 1.0);
    Shell.ErrorFlag = end != WaitEnd::Done;
    return !Shell.ErrorFlag;
}

void DriverSaveCurrentPositions() {
    Shell.ErrorFlag = false;
    RecalbSaveCrystalMotorPositions();
}

void DriverSetMotorUnitFactor(const QString& procedure, int16_t motor, float factor) {
    Shell.ErrorFlag = false;
    if (motor < 1 || motor > MotorsInUse())
        return ReportFailure(procedure, "Invalid motor number, " + NumberText(int(motor)));
    // Positions divide by this factor, so zero, infinity and NaN are refused.
    if (factor == 0.0f || !std::isfinite(factor))
        return ReportFailure(procedure, "Invalid position units factor " + NumberText(factor) +
                                            " for motor " + NumberText(int(motor)));
    Tables.MotorUnitFactors[motor] = factor;
}

void DriverNoteCrystalInPlace(int16_t spectrometer, const QString& crystal) {
    // Out-of-range indexes here and in the other Note functions are ignored silently, with no
    // message or ErrorFlag.
    if (spectrometer < 1 || spectrometer > SpectrometersInUse()) return;
    RealTime.CurrentCrystals[spectrometer] = crystal;
    RealTime.TargetCrystals[spectrometer] = crystal;
}

void DriverNoteRowlandPosition(int16_t spectrometer, float position) {
    if (spectrometer < 1 || spectrometer > SpectrometersInUse()) return;
    RealTime.RowlandPositions[spectrometer] = position;
    RealTime.RowlandTargets[spectrometer] = position;
}

void DriverNoteDetectorSettings(int16_t scaler, int16_t slitSize, int16_t slitPosition,
                                int16_t detectorMode) {
    if (scaler < 1 || scaler > ScalersInUse()) return;
    RealTime.CurrentSlitSizes[scaler] = slitSize;
    RealTime.CurrentSlitPositions[scaler] = slitPosition;
    RealTime.CurrentDetectorModes[scaler] = detectorMode;
}

void DriverNoteMotorPosition(int16_t motor, float position) {
    if (!MotorInUse(motor)) return;
    RealTime.MotorPositions[motor] = position;
}

InterfaceOpening::~InterfaceOpening() {
    // Nothing to undo when the opening succeeded or never reached the board.
    if (succeeded_ || !boardOpened_) return;
    // Saves the failure and its message so that closing the board cannot replace them.
    const bool failed = Shell.ErrorFlag;
    const QString text = Shell.MessageText;
    CloseInterfaceCounterTimer();
    Shell.ErrorFlag = failed;
    Shell.MessageText = text;
}

bool InterfaceOpening::openCounterTimer() {
    OpenInterfaceCounterTimer();
    // a board that failed half-way open is closed again as well
    boardOpened_ = true;
    return !Shell.ErrorFlag;
}
