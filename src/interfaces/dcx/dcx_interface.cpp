/*
 * Drives interface type 1: up to two DCX motion-controller boards reached through the MCAPI
 * library, together with the counter-timer boards, the PHA boards and the JEOL column link. The
 * shared Dcx state holds the board handles, the controller types, whether the digital lines are
 * set up, and each motor's settle start time. Motor numbers map to a board and module through
 * ZylGetBoardMotorNumber. Most public procedures run inside RunDriverProcedure and signal failure
 * through a message and Shell.ErrorFlag, which each caller tests after every step before going on.
 * ZylInitInterface must run first, because a board handle below 0 makes each board call fail with
 * a message.
 */
#include "interfaces/dcx/dcx_interface.h"

#include <cmath>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/pha_boards.h"
#include "interfaces/dcx/column_link.h"
#include "interfaces/dcx/dcx_protocol.h"
#include "interfaces/dcx/mcapi_library.h"
#include "interfaces/driver_services.h"
#include "realtime/realtime_motion.h"
#include "realtime/realtime_state.h"
#include "realtime/rotation_axis.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"

namespace {

// Every board call goes through the one library object that MotionControllerLibrary returns.
McapiLibrary& Mc() { return MotionControllerLibrary(); }

QString Num(int value) { return NumberText(value); }

// Motors numbered above the tunable spectrometer count are stage motors: with 4 tunable
// spectrometers, motors 1 to 4 are spectrometers and motor 5 onward are stage motors.
bool IsStageMotor(int motor) { return motor > Settings.NumberOfTunableSpecs; }

// Board 0's controller type decides which digital lines carry the Faraday, standby and
// crystal-flip signals.
int16_t BoardZeroType() { return Dcx.DcxControllerTypes[0]; }

// The handle of board `board`; false after the message (the cup in first,
// unless the caller is the Faraday cup itself).
bool BoardHandle(const char* procedure, int board, int16_t& handle, bool beamOff = true) {
    // Only boards 0 and 1 exist. A handle below 0 means the board was never opened or has been
    // closed, since closing sets it back to -1.
    if (board < 0 || board > 1 || Dcx.DcxBoardHandles[board] < 0) {
        const QString text = "DCX handle is not initialized for board " + Num(board);
        if (beamOff)
            ReportInstrumentFailure(procedure, text);
        else
            ReportFailure(procedure, text);
        return false;
    }
    handle = Dcx.DcxBoardHandles[board];
    return true;
}

// handle stays -1 until AxisOf finds an open board for the motor.
struct MotorAxis {
    int board = 0;
    int16_t module = 0;
    int16_t handle = -1;
};

// The board, module and board handle of `motor`; false after the message.
bool AxisOf(const char* procedure, int16_t motor, MotorAxis& axis) {
    // A motor out of range fails before any handle is looked up.
    if (!ZylGetBoardMotorNumber(motor, axis.board, axis.module)) return false;
    return BoardHandle(procedure, axis.board, axis.handle);
}

// Reads the motor's status word. On failure ok is false and 0 comes back, so every status bit then
// reads as clear.
uint32_t Status(const char* procedure, int16_t motor, bool& ok) {
    MotorAxis axis;
    ok = AxisOf(procedure, motor, axis);
    return ok ? Mc().MCGetStatus(axis.handle, axis.module) : 0;
}

// Gives the error convention for board `board`. The pending error code is read from that board's
// handle and translated through DcxErrorTable, and its message is titled ZylDCXErrorMessage with
// the calling procedure. The handle is read when the error is asked for, not when the convention
// is built.
LibraryErrorConvention Convention(int board) {
    return {[board] {
                // Clamping keeps a board number outside 0 and 1 from indexing past the two
                // handles.
                const int16_t handle = Dcx.DcxBoardHandles[std::clamp(board, 0, 1)];
                return static_cast<int32_t>(Mc().MCGetError(handle));
            },
            &DcxErrorTable(),
            [](const QString& procedure) { return "ZylDCXErrorMessage (from " + procedure + ")"; },
            nullptr};
}

// A failure that leaves the motor switched off: the motor off, the cup in,
// then the message.
bool FailWithMotorOff(const char* procedure, int16_t motor, const QString& text) {
    ZylSetMotorOff(motor);
    ReportInstrumentFailure(procedure, text);
    return false;
}

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

// The counting hardware is opened when any scaler is in use or a beam channel is configured.
bool ScalersOrBeamChannel() {
    return ScalersInUse() > 0 || Settings.CounterTimerbeamChannel > 0;
}

// With beam channel 1, each scaler reads the next counter channel up, so scaler 3 uses channel 4;
// with any other beam channel setting, scaler 3 uses channel 3.
int CounterChannelOf(int scaler) {
    return Settings.CounterTimerbeamChannel == 1 ? scaler + 1 : scaler;
}

}  // namespace

// --- opening and closing -------------------------------------------------

void ZylInitInterface() {
    // Opens the parts in a fixed order: motor boards, counting, the PHA parts, then the column
    // link. It stops at the first step that sets ErrorFlag, so the column port is opened only when
    // everything before it succeeded. The motor boards are opened only when motors are in use.
    RunDriverProcedure("ZylInitInterface", [&] {
        IOWriteLog("Initializing Zylmark Interface");
        if (MotorsInUse() > 0) {
            ZylDCXInitController();
            if (Shell.ErrorFlag) return;
        }
        if (ScalersOrBeamChannel()) {
            // A CounterTimerType other than 0 counts on the simulated counter, started at the
            // default beam current. Type 0 opens the counter-timer board with one channel per
            // spectrometer plus the beam channel setting: 2 fixed, 3 tunable and beam channel 1
            // open 6 channels.
            if (Settings.CounterTimerType != 0) {
                Dcx.Counter.open(Settings.DefaultBeamCurrent);
            } else {
                TCOpenTimerCounter(Settings.CounterTimerDeviceNames,
                                   Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs +
                                       Settings.CounterTimerbeamChannel);
                if (Shell.ErrorFlag) return;
            }
            // The PHA parts are set up only inside the counting branch, each one only when
            // present.
            if (Settings.PHAHardwarePresent) {
                PHAInitHardware(Settings.PHAHardwareDeviceName);
                if (Shell.ErrorFlag) return;
            }
            if (Settings.PHAGainBiasPresent) {
                PHAInitGainBias();
                if (Shell.ErrorFlag) return;
            }
            if (Settings.PHAInteDiffPresent) {
                PHAInitInteDiff();
                if (Shell.ErrorFlag) return;
            }
            if (Settings.PHADeadtimePresent) {
                PHAInitDeadtime();
                if (Shell.ErrorFlag) return;
            }
        }
        IOWriteLog("Zylmark Interface Initialized");
        // Its failures are titled ZylInitInterface through its default argument, and they come
        // after the log line above has already been written.
        ZylJEOLColumnOpen();
    });
}

void ZylCloseInterface() {
    RunDriverProcedure("ZylCloseInterface", [&] {
        // The motor boards close first; a failure there leaves counting, the PHA parts and the
        // column link open.
        if (MotorsInUse() > 0) {
            ZylDCXCloseController();
            if (Shell.ErrorFlag) return;
        }
        // The counter-timer board is closed for every type except -1, while the simulated counter
        // is closed every time.
        if (Settings.CounterTimerType != -1) {
            TCCloseTimerCounter();
            if (Shell.ErrorFlag) return;
        }
        Dcx.Counter.close();
        // The four PHA closes run with no check between them. The one check after them keeps the
        // column port open when any of them failed.
        if (Settings.PHAHardwarePresent) PHACloseHardware();
        if (Settings.PHAGainBiasPresent) PHACloseGainBias();
        if (Settings.PHAInteDiffPresent) PHACloseInteDiff();
        if (Settings.PHADeadtimePresent) PHACloseDeadtime();
        if (Shell.ErrorFlag) return;
        ZylJEOLColumnClose();
    });
}

// Does nothing until ConfigureLines has marked the lines ready and board 0 is open, so it can be
// called from any failure, even one during opening. It drives the Faraday line to 1, the same
// level ZylFaraday sets for mode 1.
void ZylBeamOff() {
    if (!Dcx.DigitalLinesReady || Dcx.DcxBoardHandles[0] < 0) return;
    try {
        Mc().MCEnableDigitalIO(Dcx.DcxBoardHandles[0],
                               DcxFaradayLine(BoardZeroType(), Settings.FaradayCupPresent), 1);
    } catch (const std::exception&) {
        // best effort: the failure that called for it is the one shown
    }
}

// Logs board 0's driver and library versions, then refuses a library below 2.0. It also refuses
// one below 3.2 when a joystick is configured: version 3.0 passes with JoyStickType 0 and fails
// with 1.
void AZylDCXGetVersion() {
    constexpr const char* kTitle = "ZylDCXGetVersion";
    RunDriverProcedure("AZylDCXGetVersion", [&] {
        int16_t handle = -1;
        if (!BoardHandle(kTitle, 0, handle)) return;
        const DcxVersions v = DcxVersionsOf(Mc().MCGetVersion(handle));
        IOWriteLog("DCX Driver version number " + NumberText(v.driver));
        IOWriteLog("DCX DLL version number " + NumberText(v.library));
        if (v.library < 2.0f)
            return ReportInstrumentFailure(
                kTitle, "DCX DLL version number " + NumberText(v.library) +
                            " is installed. Please contact Zylmark immediately to upgrade to v. "
                            "2.0 or later of the MCAPI driver.");
        if (v.library < 3.2f && Settings.JoyStickType > 0)
            return ReportInstrumentFailure(
                kTitle, "DCX DLL version number " + NumberText(v.library) +
                            " of the MCAPI driver does not support some functions required by the "
                            "JoyStickType=1 (velocity mode). Contact Zylmark for the necessary "
                            "hardware and software upgrades.");
    });
}

// Returns false when the board's error check through Convention fails; the callers in this file
// then stop.
bool AZylDCXErrorMessage(const QString& procedure, int board) {
    return LibraryNoError(procedure, Convention(board));
}

namespace {

// Opens board `board` and reads its controller type and module count.
bool OpenBoard(const char* procedure, int board, int& modules) {
    // The handle is stored before the version and configuration checks, so a later failure still
    // leaves it in Dcx.DcxBoardHandles. The library version is checked on board 0 only.
    const int16_t handle = Mc().MCOpen(static_cast<int16_t>(board), 2, QString());
    if (handle < 0) {
        ReportInstrumentFailure(
            procedure, "Unable to load DCX motor controller device driver for board " + Num(board));
        return false;
    }
    Dcx.DcxBoardHandles[board] = handle;
    if (board == 0) {
        AZylDCXGetVersion();
        if (Shell.ErrorFlag) return false;
    }
    McConfigurationRecord record;
    if (!LibraryCallSucceeded(procedure, Mc().MCGetConfiguration(handle, record),
                              Convention(board)))
        return false;
    const int16_t type = record.word(McConfigControllerType);
    Dcx.DcxControllerTypes[board] = type;
    // A controller type of 0 means the board has no setup; any type other than PC-100 or PCI-100
    // is refused as well.
    if (type == 0) {
        ReportInstrumentFailure(
            procedure, "No DCX motor controller setup configured for DCX board " + Num(board));
        return false;
    }
    if (type != DcxPC100 && type != DcxPCI100) {
        ReportInstrumentFailure(
            procedure,
            "PC-100 or PCI-100 DCX motor controller type not found for DCX board " + Num(board));
        return false;
    }
    // Module counts add up across the boards, so init can compare the total with the motors in
    // use.
    modules += record.word(McConfigModuleCount);
    return true;
}

bool ConfigureLines(const char* procedure) {
    int16_t handle = -1;
    if (!BoardHandle(procedure, 0, handle)) return false;
    // Each line in board 0's setup list is configured in its mode, then driven to 0 when marked
    // off, then reconfigured to thenMode when that is non-zero. Any refusal stops the list. The
    // lines count as ready only after the whole list is through, and only then can ZylBeamOff act.
    for (const DcxLineSetup& setup : DcxDigitalSetup(BoardZeroType())) {
        if (!Mc().MCConfigureDigitalIO(handle, setup.line, setup.mode)) {
            ReportInstrumentFailure(procedure,
                                    "Bad set digital I/O on channel " + Num(setup.line));
            return false;
        }
        if (setup.off) Mc().MCEnableDigitalIO(handle, setup.line, 0);
        if (setup.thenMode != 0 &&
            !Mc().MCConfigureDigitalIO(handle, setup.line, setup.thenMode)) {
            ReportInstrumentFailure(procedure,
                                    "Bad set digital I/O on channel " + Num(setup.line));
            return false;
        }
    }
    Dcx.DigitalLinesReady = true;
    return true;
}

}  // namespace

void ZylDCXInitDigitalPC() {
    // Both digital setups run the same list, which ConfigureLines picks by board 0's type; their
    // failures are titled ZylDCXInitController.
    RunDriverProcedure("ZylDCXInitDigitalPC", [] { ConfigureLines("ZylDCXInitController"); });
}

void ZylDCXInitDigitalPCI() {
    RunDriverProcedure("ZylDCXInitDigitalPCI", [] { ConfigureLines("ZylDCXInitController"); });
}

void ZylDCXInitController() {
    constexpr const char* kProcedure = "ZylDCXInitController";
    RunDriverProcedure(kProcedure, [&] {
        IOWriteLog("DCX initialization started...");
        // The lines are marked not ready while the boards reopen, so a beam-off during opening
        // leaves them alone.
        Dcx.DigitalLinesReady = false;
        const int motors = MotorsInUse();
        int modules = 0;
        if (!OpenBoard(kProcedure, 0, modules)) return;
        // The second board is opened only when the motors outnumber one board's modules.
        if (motors > DcxModulesPerBoard && !OpenBoard(kProcedure, 1, modules)) return;
        // Six motors with four modules fail; four motors with five modules only log a warning.
        if (modules < motors)
            return ReportInstrumentFailure(kProcedure, "Insufficient motor modules on DCX board(s)");
        if (modules > motors)
            IOWriteLog("Warning from ZylDCXInitController: extra DCX modules found");

        // First pass: each motor's module must be of type 4 or 5, and each motor is put in
        // position mode before any parameters are loaded.
        for (int16_t m = 1; m <= motors; ++m) {
            MotorAxis axis;
            if (!AxisOf(kProcedure, m, axis)) return;
            McConfigurationRecord record;
            if (!LibraryCallSucceeded(kProcedure, Mc().MCGetConfiguration(axis.handle, record),
                                      Convention(axis.board)))
                return;
            const int16_t type = record.word(McConfigModuleType(axis.module));
            DebugLine("Board " + Num(axis.board) + ", motor " + Num(m) + ", module type " +
                      Num(type));
            if (type != 4 && type != 5)
                return ReportInstrumentFailure(kProcedure, "Incorrect module type on board " +
                                                               Num(axis.board) + " module number " +
                                                               Num(axis.module));
            ZylSetOperatingMode(m, 0);
            if (Shell.ErrorFlag) return;
        }

        // Second pass: the filter and motion records are read, and the motor's table values are
        // written into them: four filter reals, three motion reals and the module type. The
        // records are then written back, so fields not set here keep what the board already had.
        for (int16_t m = 1; m <= motors; ++m) {
            MotorAxis axis;
            if (!AxisOf(kProcedure, m, axis)) return;
            McFilterRecord filter;
            if (!Mc().MCGetFilterConfig(axis.handle, axis.module, filter))
                return ReportInstrumentFailure(kProcedure,
                                               "Bad get filter returned from motor " + Num(m));
            const double filterValues[4] = {
                Tables.DcxMotionParameters1[m], Tables.DcxMotionParameters2[m],
                Tables.DcxMotionParameters3[m], Tables.DcxMotionParameters4[m]};
            for (int i = 0; i < 4; ++i) filter.setReal(McFilterOffsets[i], filterValues[i]);
            if (!Mc().MCSetFilterConfig(axis.handle, axis.module, filter))
                return ReportInstrumentFailure(kProcedure,
                                               "Bad set filter returned from motor " + Num(m));
            McMotionRecord motion;
            if (!Mc().MCGetMotionConfig(axis.handle, axis.module, motion))
                return ReportInstrumentFailure(kProcedure,
                                               "Bad get motion returned from motor " + Num(m));
            const double motionValues[3] = {Tables.DcxMotionParameters5[m],
                                            Tables.DcxMotionParameters6[m],
                                            Tables.DcxMotionParameters7[m]};
            for (int i = 0; i < 3; ++i) motion.setReal(McMotionOffsets[i], motionValues[i]);
            motion.setWord(McMotionModuleType, Tables.DcxModuleTypes[m]);
            if (!Mc().MCSetMotionConfig(axis.handle, axis.module, motion))
                return ReportInstrumentFailure(kProcedure,
                                               "Bad set motion returned from motor " + Num(m));
        }

        // Third pass: each axis is switched on and then off, with its error bit read both times.
        // An error at either reading fails the motor; after that, the board's own error is
        // checked.
        for (int16_t m = 1; m <= motors; ++m) {
            MotorAxis axis;
            if (!AxisOf(kProcedure, m, axis)) return;
            Mc().MCEnableAxis(axis.handle, axis.module, 1);
            bool error = ZylGetMotorError(m);
            if (Shell.ErrorFlag) return;
            Mc().MCEnableAxis(axis.handle, axis.module, 0);
            error = ZylGetMotorError(m) || error;
            if (Shell.ErrorFlag) return;
            if (error)
                return ReportInstrumentFailure(kProcedure,
                                               "Motor error returned from motor " + Num(m));
            if (!AZylDCXErrorMessage(kProcedure, axis.board)) return;
        }

        // A PCI-100 board takes the PCI setup; any other type takes the PC one.
        if (BoardZeroType() == DcxPCI100)
            ZylDCXInitDigitalPCI();
        else
            ZylDCXInitDigitalPC();
        if (Shell.ErrorFlag) return;
        IOWriteLog("DCX initialization completed");
    });
}

void ZylDCXCloseController() {
    constexpr const char* kProcedure = "ZylDCXCloseController";
    RunDriverProcedure(kProcedure, [&] {
        // All motors are switched off before the lines go off and the boards close.
        ZylFreeAllMotors();
        if (Shell.ErrorFlag) return;
        int16_t handle = -1;
        if (!BoardHandle(kProcedure, 0, handle)) return;
        IOWriteLog("Turning digital I/O channels off");
        for (int16_t line : DcxCloseOutputs(BoardZeroType())) Mc().MCEnableDigitalIO(handle, line, 0);
        // The flag is cleared before the boards close, so ZylBeamOff no longer touches the lines.
        Dcx.DigitalLinesReady = false;
        for (int board = 0; board < 2; ++board) {
            // Board 1 is closed only when init would have opened it, judged by the same motor
            // count; a handle below 0 is skipped.
            if (board == 1 && MotorsInUse() <= DcxModulesPerBoard) break;
            if (Dcx.DcxBoardHandles[board] < 0) continue;
            IOWriteLog("Closing motor controller driver for board " + Num(board));
            Mc().MCClose(Dcx.DcxBoardHandles[board]);
            Dcx.DcxBoardHandles[board] = -1;
        }
    });
}

// --- motors --------------------------------------------------------------

bool ZylGetBoardMotorNumber(int16_t motor, int& board, int16_t& module) {
    return RunDriverProcedure("ZylGetBoardMotorNumber", [&] {
        // DcxAxisOfMotor maps the motor number to its axis; a number with no axis fails.
        const std::optional<DcxAxis> axis = DcxAxisOfMotor(motor);
        if (!axis) {
            ReportInstrumentFailure("ZylGetBoardMotorNumber", "Motor number out of range");
            return false;
        }
        board = axis->board;
        module = axis->module;
        return true;
    });
}

namespace {

// One bit of the motor's status word, as the procedure `procedure`.
bool StatusBit(const char* procedure, int16_t motor, uint32_t bit) {
    // A failed status read gives false after its message, so the bit alone does not tell a failure
    // from a clear bit; callers test ErrorFlag.
    return RunDriverProcedure(procedure, [&] {
        bool ok = false;
        return (Status(procedure, motor, ok) & bit) != 0;
    });
}

}  // namespace

bool ZylGetMotorOn(int16_t motor) { return StatusBit("ZylGetMotorOn", motor, DcxAxisOn); }
bool ZylGetMotorLimit(int16_t motor) {
    return StatusBit("ZylGetMotorLimit", motor, DcxLimitTripped);
}
bool ZylGetMotorError(int16_t motor) { return StatusBit("ZylGetMotorError", motor, DcxAxisError); }
bool ZylGetTrajectoryComplete(int16_t motor) {
    return StatusBit("ZylGetTrajectoryComplete", motor, DcxTrajectoryComplete);
}

void ZylSetMotorOff(int16_t motor) {
    RunDriverProcedure("ZylSetMotorOff", [&] {
        MotorAxis axis;
        if (AxisOf("ZylSetMotorOff", motor, axis)) Mc().MCEnableAxis(axis.handle, axis.module, 0);
    });
}

void ZylMotorClearError(int16_t motor) {
    constexpr const char* kProcedure = "ZylMotorClearError";
    RunDriverProcedure(kProcedure, [&] {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return;
        const uint32_t status = Mc().MCGetStatus(axis.handle, axis.module);
        // Acts only on an axis that is on and shows the error bit, switching it off and on again.
        // Stage motors are left off afterwards, spectrometer motors on.
        if ((status & DcxAxisError) == 0 || (status & DcxAxisOn) == 0) return;
        Mc().MCEnableAxis(axis.handle, axis.module, 0);
        Mc().MCEnableAxis(axis.handle, axis.module, 1);
        if (IsStageMotor(motor)) Mc().MCEnableAxis(axis.handle, axis.module, 0);
    });
}

float ZylGetMotorPosition(int16_t motor) {
    constexpr const char* kProcedure = "ZylGetMotorPosition";
    return RunDriverProcedure(kProcedure, [&]() -> float {
        // Any pending axis error is dealt with before the position is read.
        ZylMotorClearError(motor);
        if (Shell.ErrorFlag) return 0.0f;
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return 0.0f;
        double steps = 0;
        if (!LibraryCallSucceeded(kProcedure, Mc().MCGetPositionEx(axis.handle, axis.module, steps),
                                  Convention(axis.board)))
            return 0.0f;
        // Steps become units through the motor's steps per unit and its offset: 2000 steps at 1000
        // steps per unit with offset 0.5 give 2.5.
        return static_cast<float>(steps / Tables.MotorStepsPerUnit[motor] +
                                  RealTime.MotorPositionOffsets[motor]);
    });
}

void ZylSetMotor(int16_t motor, float position) {
    RunDriverProcedure("ZylSetMotor", [&] {
        MotorAxis axis;
        if (!AxisOf("ZylSetMotor", motor, axis)) return;
        // The inverse of ZylGetMotorPosition: position 2.5 with offset 0.5 at 1000 steps per unit
        // sets the board's position to 2000 steps.
        Mc().MCSetPosition(axis.handle, axis.module,
                           double(Tables.MotorStepsPerUnit[motor]) *
                               (double(position) - RealTime.MotorPositionOffsets[motor]));
    });
}

namespace {

// An axis that is off is switched on, and given time to take its current
// unless the stage motors are always on.
void SwitchOn(const MotorAxis& axis) {
    Mc().MCEnableAxis(axis.handle, axis.module, 1);
    if (!Settings.StageMotorsAlwaysOn) Mc().MCWait(axis.handle, DcxPauseSeconds);
}

}  // namespace

void ZylMoveMotor(int16_t motor, float target) {
    constexpr const char* kProcedure = "ZylMoveMotor";
    RunDriverProcedure(kProcedure, [&] {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return;
        if (!IsStageMotor(motor)) {
            int16_t handle = -1;
            if (!BoardHandle(kProcedure, 0, handle)) return;
            // A spectrometer cannot move while its flip-in-progress line on board 0 reads
            // non-zero.
            if (Mc().MCGetDigitalIO(handle, DcxFlipInProgressLine(BoardZeroType(), motor)) != 0)
                return ReportInstrumentFailure(kProcedure,
                                               "Cannot move spectrometer " + Num(motor) +
                                                   " because a crystal flip is in progress");
        }
        // The position is read afresh into RealTime.MotorPositions, so the distance starts from
        // where the motor is now.
        RealTimeGetMotorPosition(motor);
        if (Shell.ErrorFlag) return;
        const float current = RealTime.MotorPositions[motor];
        const float offset = RealTime.MotorPositionOffsets[motor];
        const double stepsPerUnit = Tables.MotorStepsPerUnit[motor];
        // The difference is rounded to float first, then reshaped for a rotation motor by its
        // index number and direction type.
        double distance = float(target - current);
        if (IsRotationMotor(motor))
            distance = DcxRotationDistance(distance, Settings.RotationMotorIndexNumber,
                                           Settings.RotationMotorDirectionType);
        const double steps = DcxSteps(distance, stepsPerUnit);
        // A move that DcxMoveIsMade rejects against the motor's deadband is skipped, leaving both
        // the axis and its settle time untouched.
        if (!DcxMoveIsMade(steps, Tables.MotorDeadbandSteps[motor])) return;
        DebugLine("Moving motor " + Num(motor) + " " + NumberText(steps) +
                  " relative steps from " + NumberText(DcxSteps(current - offset, stepsPerUnit)) +
                  " to " + NumberText(DcxSteps(target - offset, stepsPerUnit)) + " (" +
                  NumberText(float(distance)) + " relative units from " + NumberText(current) +
                  " to " + NumberText(target) + ")");
        if (IsStageMotor(motor)) {
            // Stage motors get the sixth motion parameter as their velocity before the relative
            // move.
            ZylSetVelocity(motor, static_cast<float>(Tables.DcxMotionParameters6[motor]));
            if (Shell.ErrorFlag) return;
        }
        if ((Mc().MCGetStatus(axis.handle, axis.module) & DcxAxisOn) == 0) SwitchOn(axis);
        Mc().MCMoveRelative(axis.handle, axis.module, steps);
        Dcx.DcxSettleStartTimes[motor] = 0;  // a new move settles afresh
    });
}

bool ZylGetMotorFollowingError(int16_t motor) {
    constexpr const char* kProcedure = "ZylGetMotorFollowingError";
    return RunDriverProcedure(kProcedure, [&] {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return false;
        McFilterRecord filter;
        if (!Mc().MCGetFilterConfig(axis.handle, axis.module, filter)) {
            ReportInstrumentFailure(kProcedure, "Get filter error returned from motor " + Num(motor));
            return false;
        }
        double optimal = 0, actual = 0;
        Mc().MCGetOptimalEx(axis.handle, axis.module, optimal);
        Mc().MCGetPositionEx(axis.handle, axis.module, actual);
        // The allowance is the filter record's following-error field; DcxFollowingErrorTripped
        // weighs the gap between the optimal and actual positions against it.
        const double allowance = filter.real(McFilterFollowingError);
        if (!DcxFollowingErrorTripped(optimal, actual, allowance)) return false;
        if (Shell.DebugMode) {
            // the numbers behind the failure, shown before it; the failure is the caller's
            const double allowed = RoundHalfToEven(allowance);
            ReportInstrumentFailure(
                kProcedure,
                "Following error data on motor: " + Num(motor) + "\nBoard #    " +
                    Num(axis.board) + "\nMotor #    " + Num(axis.module) + "\nDCX Handle " +
                    Num(axis.handle) + "\nOptimal    " + NumberText(optimal) + "\nCurrent    " +
                    NumberText(actual) + "\nDifference " +
                    NumberText(RoundHalfToEven(optimal - actual)) + "\nAllowed    " +
                    NumberText(allowed) + "\nAllowed /2 " + NumberText(allowed / 2));
            Shell.ErrorFlag = false;
        }
        return true;
    });
}

// Returns true when the motor has come to rest. The checks run in order: a fresh position, the
// limit switch unless it is skipped, the operating mode, the following error, whether the axis is
// on, the board's error, and last the gap between the target and actual positions against the
// deadband.
bool ZylGetMotorStatus(int16_t motor) {
    constexpr const char* kProcedure = "ZylGetMotorStatus";
    return RunDriverProcedure(kProcedure, [&]() -> bool {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return false;
        RealTimeGetMotorPosition(motor);
        if (Shell.ErrorFlag) return false;
        if (!RealTime.MotorSkipLimitCheck[motor]) {
            const bool limit = ZylGetMotorLimit(motor);
            if (Shell.ErrorFlag) return false;
            if (limit)
                return FailWithMotorOff(kProcedure, motor,
                                        "Motor limit switch tripped on motor " + Num(motor));
        }
        const int16_t mode = ZylGetOperatingMode(motor);
        if (Shell.ErrorFlag) return false;
        if (mode != 0) return true;  // velocity mode: no arrival to wait for

        const bool following = ZylGetMotorFollowingError(motor);
        if (Shell.ErrorFlag) return false;
        if (following)
            return FailWithMotorOff(kProcedure, motor, "Following error on motor " + Num(motor));

        const uint32_t status = Mc().MCGetStatus(axis.handle, axis.module);
        // An axis that is off counts as arrived, which is how a stage motor switched off after its
        // move keeps reporting done.
        if ((status & DcxAxisOn) == 0) return true;
        if (!AZylDCXErrorMessage(kProcedure, axis.board)) return false;
        double target = 0, actual = 0;
        Mc().MCGetTargetEx(axis.handle, axis.module, target);
        Mc().MCGetPositionEx(axis.handle, axis.module, actual);
        const double difference = target - actual;
        const int deadband = Tables.MotorDeadbandSteps[motor];
        double& settleStart = Dcx.DcxSettleStartTimes[motor];
        // Outside the deadband the motor is still moving: with target 1000, actual 1010 and
        // deadband 5, the gap of 10 means it waits. Once the trajectory reports complete but the
        // gap remains, the first call starts the settle clock, and a later call past
        // DcxSettleSeconds fails with a time-out.
        if (std::fabs(difference) > deadband) {
            DebugLine("Waiting motor " + Num(motor) + ", target: " + NumberText(target) +
                      ", actual: " + NumberText(actual) + ", tolerance: " + Num(deadband) +
                      ", difference: " + NumberText(difference));
            if ((status & DcxTrajectoryComplete) != 0) {
                const double now = Clock::now();
                // A value of 0 marks that no settle is under way, which is why ZylMoveMotor and
                // ZylStopAllMotors set it to 0.
                if (settleStart == 0) {
                    settleStart = now;
                } else if (now - settleStart > DcxSettleSeconds) {
                    settleStart = 0;
                    return FailWithMotorOff(kProcedure, motor,
                                            "Time out error on motor " + Num(motor));
                }
            }
            return false;
        }
        // Arrival ends any settle wait, so the next move starts from a cleared clock.
        settleStart = 0;
        // Stage motors are switched off on arrival unless they are kept always on.
        if (IsStageMotor(motor) && !Settings.StageMotorsAlwaysOn) {
            ZylSetMotorOff(motor);
            if (Shell.ErrorFlag) return false;
        }
        if (IsRotationMotor(motor)) {
            // the holder rests on a whole index: its position is defined as that index
            if (!DriverRest(Settings.RealTimeInterval)) return false;
            const float position = ZylGetMotorPosition(motor);
            if (Shell.ErrorFlag) return false;
            ZylSetMotor(motor, RotationWholePosition(position));
            if (Shell.ErrorFlag) return false;
        }
        return true;
    });
}

void ZylStopAllMotors() {
    constexpr const char* kProcedure = "ZylStopAllMotors";
    RunDriverProcedure(kProcedure, [&] {
        // Settle clocks are cleared for every motor before any stop, so the next status check
        // starts a fresh wait.
        for (int16_t m = 1; m <= MotorsInUse(); ++m) Dcx.DcxSettleStartTimes[m] = 0;
        for (int16_t m = 1; m <= MotorsInUse(); ++m) {
            MotorAxis axis;
            if (!AxisOf(kProcedure, m, axis)) return;
            // Only motors still moving are stopped. Each one is then switched off, set to position
            // mode and switched on again, so it ends on and in position mode.
            if (Mc().MCGetStatus(axis.handle, axis.module) & DcxTrajectoryComplete) continue;
            DebugLine("Stopping motor " + Num(m));
            Mc().MCStop(axis.handle, axis.module);
            Mc().MCEnableAxis(axis.handle, axis.module, 0);
            Mc().MCSetOperatingMode(axis.handle, axis.module, 0, DcxPositionMode);
            Mc().MCEnableAxis(axis.handle, axis.module, 1);
        }
    });
}

void ZylFreeAllMotors() {
    constexpr const char* kProcedure = "ZylFreeAllMotors";
    RunDriverProcedure(kProcedure, [&] {
        for (int16_t m = 1; m <= MotorsInUse(); ++m) {
            MotorAxis axis;
            if (!AxisOf(kProcedure, m, axis)) return;
            // Only axes that are on are switched off and logged.
            if ((Mc().MCGetStatus(axis.handle, axis.module) & DcxAxisOn) == 0) continue;
            DebugLine("Freeing motor " + Num(m));
            Mc().MCEnableAxis(axis.handle, axis.module, 0);
        }
    });
}

void ZylSetOperatingMode(int16_t motor, int16_t mode) {
    constexpr const char* kProcedure = "ZylSetOperatingMode";
    RunDriverProcedure(kProcedure, [&] {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return;
        // without a joystick the axes always run in position mode
        const bool velocity = Settings.JoyStickType != 0 && mode == 1;
        const int16_t wanted = velocity ? DcxVelocityMode : DcxPositionMode;
        // Nothing changes when the mode is already right. Otherwise the axis is switched off for
        // the change and on again after it, even if it was off before.
        if (Mc().MCGetOperatingMode(axis.handle, axis.module) == wanted) return;
        Mc().MCEnableAxis(axis.handle, axis.module, 0);
        Mc().MCSetOperatingMode(axis.handle, axis.module, 0, wanted);
        Mc().MCEnableAxis(axis.handle, axis.module, 1);
    });
}

int16_t ZylGetOperatingMode(int16_t motor) {
    constexpr const char* kProcedure = "ZylGetOperatingMode";
    return RunDriverProcedure(kProcedure, [&]() -> int16_t {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return 0;
        // Without a joystick the mode reads 0 without asking the board.
        if (Settings.JoyStickType == 0) return 0;
        return Mc().MCGetOperatingMode(axis.handle, axis.module) == DcxVelocityMode ? 1 : 0;
    });
}

float ZylGetVelocity(int16_t motor) {
    constexpr const char* kProcedure = "ZylGetVelocity";
    return RunDriverProcedure(kProcedure, [&]() -> float {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return 0.0f;
        double velocity = 0;
        Mc().MCGetVelocityEx(axis.handle, axis.module, velocity);
        return static_cast<float>(velocity);
    });
}

void ZylSetVelocity(int16_t motor, float velocity) {
    constexpr const char* kProcedure = "ZylSetVelocity";
    RunDriverProcedure(kProcedure, [&] {
        MotorAxis axis;
        if (!AxisOf(kProcedure, motor, axis)) return;
        if ((Mc().MCGetStatus(axis.handle, axis.module) & DcxAxisOn) == 0) SwitchOn(axis);
        // The sign picks the direction and the size sets the speed: -3.5 runs direction 2 at 3.5,
        // and 3.5 runs direction 1 at 3.5. MCGo then starts the motion.
        Mc().MCDirection(axis.handle, axis.module, velocity < 0 ? 2 : 1);
        Mc().MCSetVelocity(axis.handle, axis.module, std::fabs(double(velocity)));
        Mc().MCGo(axis.handle, axis.module);
    });
}

// --- crystals ------------------------------------------------------------

void ZylChangeCrystal(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kProcedure = "ZylChangeCrystal";
    RunDriverProcedure(kProcedure, [&] {
        // Spectrometers follow the fixed ones in scaler numbering: with 2 fixed spectrometers,
        // spectrometer 1 is scaler 3.
        const int16_t scaler = static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
        const int16_t index = MiscGetCrystalIndex(scaler, crystal);
        if (Shell.ErrorFlag) return;
        // Index 0 means the crystal is not one this spectrometer holds.
        if (index == 0)
            return ReportInstrumentFailure(kProcedure, "Crystal " + crystal +
                                                           " is not valid for spectrometer " +
                                                           Num(spectrometer));
        int16_t handle = -1;
        if (!BoardHandle(kProcedure, 0, handle)) return;
        McapiLibrary& mc = Mc();
        // The code lines are set while the strobe is low. After a pause the strobe is raised for
        // DcxPauseSeconds and then lowered again.
        mc.MCEnableDigitalIO(handle, DcxStrobeLine, 0);
        for (const auto& [line, on] : DcxCodeLines(DcxCrystalCode(spectrometer, index)))
            mc.MCEnableDigitalIO(handle, line, on ? 1 : 0);
        mc.MCWait(handle, DcxPauseSeconds);
        mc.MCEnableDigitalIO(handle, DcxStrobeLine, 1);
        mc.MCWait(handle, DcxPauseSeconds);
        mc.MCEnableDigitalIO(handle, DcxStrobeLine, 0);
    });
}

bool ZylGetCrystalStatus(int16_t spectrometer) {
    constexpr const char* kProcedure = "ZylGetCrystalStatus";
    return RunDriverProcedure(kProcedure, [&] {
        const int scaler = Settings.NumberOfFixedSpecs + spectrometer;
        // A scaler out of range throws rather than reporting a message.
        if (scaler < 1 || scaler > MaxScalers) throw RuntimeFailure("Subscript out of range");
        const float delay = Tables.CrystalFlipDelays[scaler];
        // A flip delay of -1 reads the busy line on board 0; 0 rests 2 seconds; any other delay
        // rests that many seconds, and the result of the rest is the status.
        if (delay != -1.0f) {
            return DriverRest(delay == 0.0f ? 2.0 : double(delay));
        }
        int16_t handle = -1;
        if (!BoardHandle(kProcedure, 0, handle)) return false;
        // A busy line reading 0 means the flip is no longer busy.
        return Mc().MCGetDigitalIO(handle, DcxFlipBusyLine(BoardZeroType(), spectrometer)) == 0;
    });
}

void ZylGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunDriverProcedure("ZylGetCrystalPosition", [&] {
        if (spectrometer < 1 || spectrometer > MaxScalers)
            throw RuntimeFailure("Subscript out of range");
        // The crystal comes from RealTime.CurrentCrystals; the board is not asked.
        crystal = RealTime.CurrentCrystals[spectrometer];
    });
}

// --- beam, filament, counting and PHA ------------------------------------

void ZylFaraday(int16_t mode) {
    constexpr const char* kProcedure = "ZylFaraday";
    // Mode 1 drives the Faraday line to 1 and any other mode drives it to 0; the line is picked by
    // board 0's type and whether a cup is present.
    RunProcedure(kProcedure, [&] {
        int16_t handle = -1;
        if (!BoardHandle(kProcedure, 0, handle, false)) return;
        Mc().MCEnableDigitalIO(handle, DcxFaradayLine(BoardZeroType(), Settings.FaradayCupPresent),
                               mode == 1 ? 1 : 0);
    });
}

void ZylFilamentStandby(int16_t mode) {
    constexpr const char* kProcedure = "ZylFilamentStandby";
    RunDriverProcedure(kProcedure, [&] {
        int16_t handle = -1;
        if (!BoardHandle(kProcedure, 0, handle)) return;
        // Mode 1 sets the standby line to 1; any other mode sets it to 0.
        Mc().MCEnableDigitalIO(handle, DcxStandbyLine(BoardZeroType()), mode == 1 ? 1 : 0);
    });
}

void ZylStartCounts(int16_t scaler, float& countTime, int32_t maxCounts) {
    RunDriverProcedure("ZylStartCounts", [&] {
        // The count time is passed through MiscSetSignificantDigits with 4 and written back, so
        // the caller holds the same time the board is started with.
        countTime = static_cast<float>(MiscSetSignificantDigits(4, countTime));
        TCStartTimerCounter(CounterChannelOf(scaler), countTime, maxCounts);
    });
}

bool ZylGetCounts(int16_t scaler, float& counts, float& countTime) {
    return RunDriverProcedure("ZylGetCounts", [&] {
        int32_t read = 0;
        double elapsed = 0;
        // When no error is raised, the counts and elapsed time are written whether or not the
        // count is done; the result says whether it is.
        const bool done = TCReadTimerCounter(CounterChannelOf(scaler), read, elapsed);
        if (Shell.ErrorFlag) return false;
        counts = static_cast<float>(read);
        countTime = static_cast<float>(elapsed);
        return done;
    });
}

void ZylStopAllCounters() {
    RunDriverProcedure("ZylStopAllCounters", [&] {
        // Stops one channel per spectrometer plus one, whatever the beam channel setting.
        TCStopAll(Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs + 1);
    });
}

void ZylSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                         int16_t mode, float deadtime) {
    // Each PHA part that is present gets its settings in turn, stopping at the first failure; dead
    // time comes last, so nothing follows its check.
    RunDriverProcedure("ZylSetPHAParameters", [&] {
        if (Settings.PHAHardwarePresent) {
            PHASetPHAHardware(scaler, baseline, window);
            if (Shell.ErrorFlag) return;
        }
        if (Settings.PHAGainBiasPresent) {
            PHASetPHAGainBias(scaler, gain, bias);
            if (Shell.ErrorFlag) return;
        }
        if (Settings.PHAInteDiffPresent) {
            PHASetPHAInteDiff(scaler, mode);
            if (Shell.ErrorFlag) return;
        }
        if (Settings.PHADeadtimePresent) PHASetPHADeadtime(scaler, deadtime);
    });
}
