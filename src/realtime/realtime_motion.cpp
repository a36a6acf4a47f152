/*
 * Moves the motors, one at a time or as a stage group, and reads their positions, status,
 * operating mode and velocity through the driver that serves each motor. A move is checked against
 * the motor limits, put into position mode, mapped for the rotation axis and checked for backlash
 * before the driver is commanded, and then MotorMoveDone is cleared. RealTimeGetMotorStatus is
 * polled afterwards; it sets MotorMoveDone again when the motor has arrived and reads its position
 * into RealTime.MotorPositions. Positions live in the shared RealTime arrays indexed from 1, and
 * StageMotor(axis) maps axes 0 to 3 to motor numbers. Each step checks Shell.ErrorFlag and ends at
 * the first failure.
 */
#include "realtime/realtime_motion.h"

#include <QApplication>
#include <cmath>

#include "config/misc_lookup.h"
#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_beam.h"
#include "realtime/rotation_axis.h"
#include "shell/clock.h"
#include "shell/number_format.h"

using namespace realtime;

namespace {

// Appends the configured limits of `motor` to refusal messages.
QString LimitsText(int motor) {
    return " (must be between " + NumberText(Tables.MotorLowLimits[motor]) + " and " +
           NumberText(Tables.MotorHighLimits[motor]) + ")";
}

// Indexed by stage axis 0 to 3, the same numbering StageMotor takes.
const char* const kStageAxisNames[] = {"X", "Y", "Z", "W"};

// Reads the driver's position of `motor`; a motor no driver serves keeps
// the position it has.
float ReadDriverPosition(int16_t motor) {
    const InterfaceDriver* driver = DriverForMotor(motor);
    // Without a driver the stored position comes back, so callers that store it write the same
    // value again.
    if (!driver || !driver->GetMotorPosition) return RealTime.MotorPositions[motor];
    return CallDriver(DriverOperation::GetMotorPosition, driver->GetMotorPosition, motor);
}

}  // namespace

void RealTimeMoveMotor(int16_t motor, float target) {
    constexpr const char* kOperation = "RealTimeMoveMotor";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!MotorInUse(motor)) return Refuse(kOperation, "Bad motor number");
        // Bounds are checked before anything is sent, so an out-of-range target leaves both the
        // motor and its mode untouched.
        const bool inBounds = MiscMotorInBounds(motor, target);
        if (Shell.ErrorFlag) return;
        if (!inBounds)
            return Refuse(kOperation, "Motor position " + NumberText(target) +
                                          " to move to is out of limits for motor " +
                                          Tables.MotorLabels[motor] + LimitsText(motor));

        const int16_t operatingMode = RealTimeGetOperatingMode(motor);
        if (Shell.ErrorFlag) return;
        // A motor in any nonzero mode has its velocity read; it is switched to position mode only
        // while its speed is at most 1000 in either direction.
        if (operatingMode != 0) {
            const float velocity = RealTimeGetVelocity(motor);
            if (Shell.ErrorFlag) return;
            if (std::fabs(velocity) > 1000.0f) {
                IOWriteLog("Warning in RealTimeMoveMotor: cannot move motor " +
                           NumberText(int(motor)) +
                           " to a new position because it is still moving in velocity mode "
                           "(Velocity=" +
                           NumberText(velocity) + ")");
                QApplication::beep();
                QApplication::beep();
                // The move is skipped without setting ErrorFlag, so only the log and the two beeps
                // tell of it.
                return;
            }
        }
        // Sent on every move, even when the motor already reports position mode.
        RealTimeSetOperatingMode(motor, 0);
        if (Shell.ErrorFlag) return;

        // The rotation target is mapped before backlash is checked, so both the backlash check and
        // the driver see the mapped value.
        if (IsRotationMotor(motor)) target = RotationIndexPosition(target);
        RealTimeCheckBacklash(motor, target);
        if (Shell.ErrorFlag) return;

        if (const InterfaceDriver* driver = DriverForMotor(motor); driver && driver->MoveMotor) {
            CallDriver(DriverOperation::MoveMotor, driver->MoveMotor, motor, target);
            if (Shell.ErrorFlag) return;
        }

        DebugLog([&] {
            return "Moving motor " + NumberText(int(motor)) + " from " +
                   NumberText(RealTime.MotorPositions[motor]) + " to " + NumberText(target);
        });
        // Cleared only after the command went out; RealTimeGetMotorStatus sets it back when the
        // motor arrives. The log above shows the last read position as the start, since no
        // position is read here.
        RealTime.MotorMoveDone[motor] = false;
    });
}

void RealTimeMoveStageMotors(int16_t mode, float x, float y, float z, float w) {
    constexpr const char* kOperation = "RealTimeMoveStageMotors";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        const int stageMotors = StageMotorsInUse();
        const bool withZ = stageMotors >= 3;
        // W joins only with four stage motors and a mode other than 1: with four motors and mode
        // 1, only X, Y and Z move. X and Y always take part.
        const bool withW = stageMotors == 4 && mode != 1;
        float targets[4] = {x, y, z, w};
        const bool takesPart[4] = {true, true, withZ, withW};

        // Every axis is bounds-checked before any backlash check or move, so one bad axis refuses
        // the whole move.
        for (int axis = 0; axis < 4; ++axis) {
            if (!takesPart[axis]) continue;
            const int16_t motor = StageMotor(axis);
            const bool inBounds = MiscMotorInBounds(motor, targets[axis]);
            if (Shell.ErrorFlag) return;
            if (!inBounds)
                return Refuse(kOperation, QString::fromLatin1(kStageAxisNames[axis]) +
                                              " motor position " + NumberText(targets[axis]) +
                                              " to move to is out of limits" + LimitsText(motor));
        }
        // An axis left out still passes its argument to the driver in its slot, unmapped.
        if (withW) targets[3] = RotationIndexPosition(targets[3]);

        for (int axis = 0; axis < 4; ++axis) {
            if (!takesPart[axis]) continue;
            RealTimeCheckBacklash(StageMotor(axis), targets[axis]);
            if (Shell.ErrorFlag) return;
        }

        if (const InterfaceDriver* driver = DriverForStage(); driver && driver->MoveStageMotors) {
            CallDriver(DriverOperation::MoveStageMotors, driver->MoveStageMotors, mode, targets[0],
                       targets[1], targets[2], targets[3]);
            if (Shell.ErrorFlag) return;
        }

        DebugLog([&] {
            QString text = "Moving stage motors from ";
            for (int axis = 0; axis < 4; ++axis) {
                if (!takesPart[axis]) continue;
                // X always takes part, so the separator starts only from the second listed axis.
                if (axis > 0) text += ", ";
                text += NumberText(RealTime.MotorPositions[StageMotor(axis)]) + " to " +
                        NumberText(targets[axis]);
            }
            return text;
        });
        // Only the axes that took part are marked as moving.
        for (int axis = 0; axis < 4; ++axis)
            if (takesPart[axis]) RealTime.MotorMoveDone[StageMotor(axis)] = false;
    });
}

void RealTimeGetMotorStatus(int16_t motor, bool& done) {
    constexpr const char* kOperation = "RealTimeGetMotorStatus";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        // Set false first, so any refusal or failure leaves the caller still waiting.
        done = false;
        if (!PaceCommands()) return;
        if (!MotorInUse(motor)) return Refuse(kOperation, "Bad motor number");

        // a motor no driver serves has nothing to wait for
        bool arrived = true;
        if (const InterfaceDriver* driver = DriverForMotor(motor);
            driver && driver->GetMotorStatus) {
            arrived = CallDriver(DriverOperation::GetMotorStatus, driver->GetMotorStatus, motor);
            if (Shell.ErrorFlag) return;
        }
        // Some interface types read the position on every poll; the others read it only once the
        // motor has arrived.
        if (arrived || InterfaceTypeInfoOf(Settings.InterfaceType).readsPositionOnEveryStatusPoll) {
            RealTimeGetMotorPosition(motor);
            if (Shell.ErrorFlag) return;
        }
        RealTime.MotorMoveDone[motor] = arrived;
        done = arrived;
    });
}

void RealTimeGetMotorPosition2(int16_t motor, float& position) {
    constexpr const char* kOperation = "RealTimeGetMotorPosition2";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!MotorInUse(motor)) return Refuse(kOperation, "Bad motor number");
        // Unlike RealTimeGetMotorPosition it does not pace commands, check bounds, wrap a rotation
        // position or store the result.
        position = ReadDriverPosition(motor);
    });
}

void RealTimeGetMotorPosition(int16_t motor) {
    constexpr const char* kOperation = "RealTimeGetMotorPosition";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!MotorInUse(motor)) return Refuse(kOperation, "Bad motor number");

        float position = ReadDriverPosition(motor);
        if (Shell.ErrorFlag) return;

        if (IsRotationMotor(motor)) {
            // A rotation motor skips the bounds retry, and its position goes through
            // WrapRotationPosition instead.
            WrapRotationPosition(motor, position);
        } else if (InterfaceTypeInfoOf(Settings.InterfaceType).rereadsOutOfBoundsPositions) {
            // a controller may answer with a stale or garbled position: ask again,
            // a little longer each time, before giving up
            for (int attempt = 1;; ++attempt) {
                // There are at most four reads. After each out-of-bounds read the driver may
                // recover, then the code waits attempt/5 seconds (0.2, 0.4, 0.6) and reads again;
                // a fourth out-of-bounds read is refused after one last recovery call.
                const bool inBounds = MiscMotorInBounds(motor, position);
                if (Shell.ErrorFlag) return;
                if (inBounds) break;
                DebugLog([&] {
                    return "WARNING in RealTimeGetPosition- position " + NumberText(position) +
                           ", is out of bounds for motor " + NumberText(int(motor)) +
                           " in RealTimeGetMotorPosition (attempt " + NumberText(attempt) + ")";
                });
                const InterfaceDriver* driver = DriverForMotor(motor);
                if (driver && driver->RecoverPositionRead) {
                    CallDriver(DriverOperation::RecoverPositionRead, driver->RecoverPositionRead,
                               motor, attempt);
                    if (Shell.ErrorFlag) return;
                }
                if (attempt > 3)
                    return Refuse(kOperation, "Motor position " + NumberText(position) +
                                                  " is out of limits for motor " +
                                                  Tables.MotorLabels[motor] + LimitsText(motor));
                MiscDelay(attempt / 5.0, Clock::now());
                if (Shell.ErrorFlag) return;
                position = ReadDriverPosition(motor);
                if (Shell.ErrorFlag) return;
            }
        }
        // Stored only after a read that passed, or at once on an interface that does not reread; a
        // refusal keeps the old position.
        RealTime.MotorPositions[motor] = position;
    });
}

void RealTimeGetStageMotorPositions2(float& x, float& y, float& z, float& w) {
    RunOperation("RealTimeGetStageMotorPositions2", OnFailure::BeamOff, [&] {
        // an axis the driver does not read keeps the position last known
        float* axes[4] = {&x, &y, &z, &w};
        // A stage motor number outside 1..MaxMotors starts from 0 instead of indexing the position
        // array.
        for (int axis = 0; axis < 4; ++axis) {
            const int16_t motor = StageMotor(axis);
            *axes[axis] = motor >= 1 && motor <= MaxMotors ? RealTime.MotorPositions[motor] : 0.0f;
        }
        // Without a stage driver entry, every axis comes back as prefilled.
        if (const InterfaceDriver* driver = DriverForStage();
            driver && driver->GetStageMotorPositions)
            CallDriver(DriverOperation::GetStageMotorPositions, driver->GetStageMotorPositions, x,
                       y, z, w);
    });
}

void RealTimeGetStageMotorPositions() {
    RunOperation("RealTimeGetStageMotorPositions", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        float positions[4] = {};
        RealTimeGetStageMotorPositions2(positions[0], positions[1], positions[2], positions[3]);
        if (Shell.ErrorFlag) return;
        // W is wrapped only with four stage motors. Only the first StageMotorsInUse axes are
        // stored, so the W value read for a smaller stage is dropped.
        if (StageMotorsInUse() == 4) WrapRotationPosition(Settings.WMotor, positions[3]);
        for (int axis = 0; axis < StageMotorsInUse(); ++axis) {
            const int16_t motor = StageMotor(axis);
            if (motor >= 1 && motor <= MaxMotors) RealTime.MotorPositions[motor] = positions[axis];
        }
    });
}

void RealTimeGetAllPositions() {
    RunOperation("RealTimeGetAllPositions", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        // With combined stage hardware the whole stage is read in one call when the loop reaches
        // XMotor, and other motors are read singly only when numbered no higher than
        // NumberOfTunableSpecs.
        const bool combinedStage = Settings.MoveAllStageMotorsHardwarePresent;
        const bool hourglass =
            InterfaceTypeInfoOf(Settings.InterfaceType).showsHourglassDuringReads;
        for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
            if (hourglass) SetHourglassPointer();
            if (motor == Settings.XMotor && combinedStage)
                RealTimeGetStageMotorPositions();
            else if (!combinedStage || motor <= Settings.NumberOfTunableSpecs)
                RealTimeGetMotorPosition(motor);
            // The pointer is reset before the error check, so a failed read does not leave the
            // hourglass showing.
            if (hourglass) SetDefaultPointer();
            if (Shell.ErrorFlag) return;
        }

        // one beep for news: a motor beyond its limits that was not there before
        bool beep = false;
        for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
            const float position = RealTime.MotorPositions[motor];
            const bool inBounds = MiscMotorInBounds(motor, position);
            if (Shell.ErrorFlag) return;
            // LastReadPositions is updated for every motor, so a motor that stays at the same
            // out-of-bounds reading beeps once: with limit 50, a reading of 51 after 49 beeps, and
            // 51 again on the next call does not.
            if (!inBounds && position != RealTime.LastReadPositions[motor]) beep = true;
            RealTime.LastReadPositions[motor] = position;
        }
        if (beep) QApplication::beep();

        // Crystals are read after all positions, straight into CurrentCrystals.
        for (int16_t spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer) {
            RealTimeGetCrystalPosition(spectrometer, RealTime.CurrentCrystals[spectrometer]);
            if (Shell.ErrorFlag) return;
        }
    });
}

void RealTimeStopAllMotors() {
    RunOperation("RealTimeStopAllMotors", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        // Skip flags of every motor are cleared before the stop is sent, and they stay cleared
        // even when the stop fails.
        for (int motor = 1; motor <= MaxMotors; ++motor) {
            Tables.MotorSkipBoundsCheck[motor] = false;
            RealTime.MotorSkipLimitCheck[motor] = false;
        }
        const InterfaceDriver& driver = ConfiguredDriver();
        if (driver.StopAllMotors) {
            CallDriver(DriverOperation::StopAllMotors, driver.StopAllMotors);
            if (Shell.ErrorFlag) return;
        }
        // The separate stage driver is stopped after the main one, and only if the main stop did
        // not fail.
        if (const InterfaceDriver* stage = SeparateStageDriver(); stage && stage->StopAllMotors) {
            CallDriver(DriverOperation::StopAllMotors, stage->StopAllMotors);
            if (Shell.ErrorFlag) return;
        }
        DebugLog([] { return QStringLiteral("All motors stopped"); });
    });
}

void RealTimeFreeAllMotors() {
    RunOperation("RealTimeFreeAllMotors", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        const InterfaceDriver& driver = ConfiguredDriver();
        if (driver.FreeAllMotors) {
            CallDriver(DriverOperation::FreeAllMotors, driver.FreeAllMotors);
            if (Shell.ErrorFlag) return;
        }
        if (const InterfaceDriver* stage = SeparateStageDriver(); stage && stage->FreeAllMotors) {
            CallDriver(DriverOperation::FreeAllMotors, stage->FreeAllMotors);
            if (Shell.ErrorFlag) return;
        }
        DebugLog([] { return QStringLiteral("All motors free"); });
    });
}

void RealTimeSetOperatingMode(int16_t motor, int16_t mode) {
    constexpr const char* kOperation = "RealTimeSetOperatingMode";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!MotorInUse(motor)) return Refuse(kOperation, "Bad motor number");
        if (const InterfaceDriver* driver = DriverForMotor(motor);
            driver && driver->SetOperatingMode) {
            CallDriver(DriverOperation::SetOperatingMode, driver->SetOperatingMode, motor, mode);
            if (Shell.ErrorFlag) return;
        }
        // Logged even when no driver serves the motor and nothing was sent.
        DebugLog([&] {
            return "Setting motor " + NumberText(int(motor)) +
                   ", operating mode: " + NumberText(int(mode)) + " (position=0, velocity=1)";
        });
    });
}

int16_t RealTimeGetOperatingMode(int16_t motor) {
    constexpr const char* kOperation = "RealTimeGetOperatingMode";
    return RunOperation(kOperation, OnFailure::BeamOff, [&]() -> int16_t {
        if (!PaceCommands()) return 0;
        if (!MotorInUse(motor)) {
            Refuse(kOperation, "Bad motor number");
            return 0;
        }
        // A refusal, a failure or a motor with no driver also gives 0, the same as position mode,
        // so RealTimeMoveMotor reads the velocity only for a nonzero answer.
        int16_t mode = 0;
        if (const InterfaceDriver* driver = DriverForMotor(motor);
            driver && driver->GetOperatingMode) {
            mode = CallDriver(DriverOperation::GetOperatingMode, driver->GetOperatingMode, motor);
            if (Shell.ErrorFlag) return 0;
        }
        DebugLog([&] {
            return "Getting motor " + NumberText(int(motor)) +
                   ", operating mode: " + NumberText(int(mode)) + " (position=0, velocity=1)";
        });
        return mode;
    });
}

float RealTimeGetVelocity(int16_t motor) {
    constexpr const char* kOperation = "RealTimeGetVelocity";
    return RunOperation(kOperation, OnFailure::BeamOff, [&]() -> float {
        if (!PaceCommands()) return 0.0f;
        if (!MotorInUse(motor)) {
            Refuse(kOperation, "Bad motor number");
            return 0.0f;
        }
        // Stays 0 when no driver serves the motor or when the driver call fails.
        float velocity = 0.0f;
        if (const InterfaceDriver* driver = DriverForMotor(motor); driver && driver->GetVelocity) {
            velocity = CallDriver(DriverOperation::GetVelocity, driver->GetVelocity, motor);
            if (Shell.ErrorFlag) return 0.0f;
        }
        DebugLog([&] {
            return "Getting motor " + NumberText(int(motor)) +
                   ", velocity: " + NumberText(velocity);
        });
        return velocity;
    });
}
