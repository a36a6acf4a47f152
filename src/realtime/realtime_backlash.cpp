/*
 * Takes out mechanical backlash by sending a motor first to an overshoot point on its backlash
 * side, then to the target, waiting for arrival after each leg. RealTimeCheckBacklash keeps
 * RealTime.BacklashSatisfied up to date from a planned move, and RealTimeBacklash skips any motor
 * whose flag is already set. RealTimeBacklashSpecStage jogs a whole group out and back to where
 * each motor stands, in one combined stage move when that hardware is present. Each sequence stops
 * at the first ErrorFlag.
 */
#include <cmath>
#include <vector>

#include "realtime/dispatch.h"
#include "realtime/instrument_wait.h"
#include "realtime/realtime_motion.h"
#include "shell/clock.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

using namespace realtime;

namespace {

// The backlash overshoot of `motor` from `target`: one backlash step,
// (H − L) / B, beyond it on the backlash side, held within the travel limits.
float Overshoot(int16_t motor, float target) {
    const float low = Tables.MotorLowLimits[motor];
    const float high = Tables.MotorHighLimits[motor];
    // The sign of the backlash picks the side. Example: with limits 0 and 100 and backlash 50,
    // target 10 gives 10 + 2 = 12, and backlash −50 gives 8. Target 99.5 with backlash 50 gives
    // 101.5, which is held to 100.
    float overshoot = target + (high - low) / Tables.MotorBacklashes[motor];
    if (overshoot < low) overshoot = low;
    if (overshoot > high) overshoot = high;
    return overshoot;
}

bool HasBacklash(int16_t motor) { return Tables.MotorBacklashes[motor] != 0.0f; }

// Polls every motor of `motors` each RealTimeInterval until all report done;
// a motor that never arrives ends the operation with a time-out naming it.
void WaitUntilDone(const std::vector<int16_t>& motors) {
    WaitForMotors(motors, Settings.RealTimeInterval,
                  [](int16_t motor, bool& done) { RealTimeGetMotorStatus(motor, done); });
}

// Moves the group to `targets`: the stage with one combined move where the
// hardware has one, otherwise motor by motor; then waits for all of them.
void MoveGroup(const std::vector<int16_t>& motors, const std::vector<float>& targets,
               bool combinedStage) {
    if (combinedStage) {
        // Axes outside the group keep their current position, so the combined move leaves them in
        // place. An axis whose motor number is outside 1 to MaxMotors is sent 0.
        float axes[4] = {};
        const int16_t axisMotors[4] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor,
                                       Settings.WMotor};
        for (int axis = 0; axis < 4; ++axis) {
            const int16_t motor = axisMotors[axis];
            if (motor >= 1 && motor <= MaxMotors) axes[axis] = RealTime.MotorPositions[motor];
            for (std::size_t i = 0; i < motors.size(); ++i)
                if (motors[i] == motor) axes[axis] = targets[i];
        }
        RealTimeMoveStageMotors(1, axes[0], axes[1], axes[2], axes[3]);
        if (Shell.ErrorFlag) return;
    } else {
        for (std::size_t i = 0; i < motors.size(); ++i) {
            RealTimeMoveMotor(motors[i], targets[i]);
            if (Shell.ErrorFlag) return;
        }
    }
    WaitUntilDone(motors);
}

bool BacklashTurnedOff(int16_t motor) {
    // Motors numbered up to the count of tunable spectrometers follow the spectrometer setting,
    // the rest the stage setting; a backlash type of 2 turns backlash off.
    const bool spectrometer = motor <= Settings.NumberOfTunableSpecs;
    return spectrometer ? Settings.SpecBacklashType == 2 : Settings.StageBacklashType == 2;
}

}  // namespace

void RealTimeCheckBacklash(int16_t motor, float target) {
    RunOperation("RealTimeCheckBacklash", OnFailure::LeaveBeam, [&] {
        if (motor < 1 || motor > MaxMotors) return;
        const float current = RealTime.MotorPositions[motor];
        const float backlash = Tables.MotorBacklashes[motor];
        const float tolerance = Tables.MotorTolerances[motor];
        const float distance = std::fabs(target - current);
        if (backlash != 0.0f) {
            const float step = std::fabs(
                (Tables.MotorHighLimits[motor] - Tables.MotorLowLimits[motor]) / backlash);
            // the move itself comes from the backlash side, from at least one step away
            const bool farEnough =
                MiscDifferenceIsSmall(distance, step, tolerance) || distance > step;
            // Example with positive backlash and a step of 2: a move from 15 to 10 covers 5, more
            // than the step, and comes from above, so it counts as satisfied. A move from 11 to 10
            // does not.
            if ((backlash > 0 && target < current && farEnough) ||
                (backlash < 0 && target > current && farEnough)) {
                RealTime.BacklashSatisfied[motor] = true;
                return;
            }
        }
        // A move within a tenth of the tolerance leaves the flag as it was. Any larger move not
        // covered above clears it, so RealTimeBacklash will run.
        if (!MiscDifferenceIsSmall(target, current, tolerance / 10.0f))
            RealTime.BacklashSatisfied[motor] = false;
    });
}

void RealTimeBacklash(int16_t motor, float target) {
    constexpr const char* kOperation = "RealTimeBacklash";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!MotorInUse(motor)) return Refuse(kOperation, "Invalid motor number");
        // Rotation motors, motors with backlash turned off and motors with zero backlash return
        // without moving and without error.
        if (IsRotationMotor(motor) || BacklashTurnedOff(motor) || !HasBacklash(motor)) return;
        if (RealTime.BacklashSatisfied[motor]) return;

        DebugLog([&] {
            return "Performing backlash on motor " + NumberText(int(motor)) + " at " +
                   NumberText(target);
        });
        RealTimeMoveMotor(motor, Overshoot(motor, target));
        if (Shell.ErrorFlag) return;
        WaitUntilDone({motor});
        if (Shell.ErrorFlag) return;
        RealTimeMoveMotor(motor, target);
        if (Shell.ErrorFlag) return;
        WaitUntilDone({motor});
    });
}

void RealTimeBacklashSpecStage(int16_t mode) {
    RunOperation("RealTimeBacklashSpecStage", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        const bool spectrometers = mode == 1;
        if (spectrometers && Settings.SpecBacklashType == 2) return;
        if (!spectrometers && Settings.StageBacklashType == 2) return;

        std::vector<int16_t> motors;
        if (spectrometers) {
            DebugLog([] { return QStringLiteral("Performing spectrometer jog..."); });
            for (int16_t motor = 1; motor <= SpectrometersInUse(); ++motor) motors.push_back(motor);
        } else {
            DebugLog([] { return QStringLiteral("Performing stage jog..."); });
            for (int16_t motor = Settings.XMotor; motor <= MotorsInUse(); ++motor)
                if (!IsRotationMotor(motor)) motors.push_back(motor);
        }

        std::vector<float> targets;
        std::vector<float> overshoots;
        for (int16_t motor : motors) {
            // Positions are read fresh, so the group returns to where it actually stands. Motors
            // without backlash get their own position as the overshoot, so the first leg commands
            // them where they already are.
            RealTimeGetMotorPosition(motor);
            if (Shell.ErrorFlag) return;
            const float target = RealTime.MotorPositions[motor];
            targets.push_back(target);
            overshoots.push_back(HasBacklash(motor) ? Overshoot(motor, target) : target);
        }

        const bool combinedStage = !spectrometers && Settings.MoveAllStageMotorsHardwarePresent;
        MoveGroup(motors, overshoots, combinedStage);
        if (Shell.ErrorFlag) return;
        MoveGroup(motors, targets, combinedStage);
    });
}
