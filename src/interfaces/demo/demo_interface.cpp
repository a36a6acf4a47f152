/*
 * Simulates instrument type 0. A motor move only stores a target, jittered for linear motors when
 * noise is on, and each position read computes the next position one step nearer that target from
 * the last stored one, so motion goes only as fast as the program polls. Counting is handed to
 * DemoCounter. The shared Demo, RealTime, Tables and Settings objects hold all state. Most calls
 * refuse to act until DemoInitInterface has set DemoInitialized; the counter calls,
 * DemoGetVelocity and the empty calls do not check.
 */
#include "interfaces/demo/demo_interface.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "interfaces/demo/demo_random.h"
#include "interfaces/demo/demo_state.h"
#include "realtime/realtime_motion.h"
#include "realtime/realtime_state.h"
#include "realtime/rotation_axis.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_delay.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace {

constexpr const char* kNotInitialized = "Demonstration interface not initialized";

// The failure is reported under the caller's procedure name, and callers return at once, so
// nothing changes before initialization; DemoSetDetector passes a text of its own.
bool Initialized(const char* procedure, const char* text = kNotInitialized) {
    if (Demo.DemoInitialized) return true;
    ReportFailure(QString::fromLatin1(procedure), QString::fromLatin1(text));
    return false;
}

// An index into one of the simulation's 1-based arrays.
int Checked(int index, int last) {
    // A bad index throws instead of returning, which ends the body of the procedure that asked.
    if (index < 1 || index > last) throw RuntimeFailure("Subscript out of range");
    return index;
}

// A random offset of up to half of `scale` either way, when noise is on.
float Noise(double scale) {
    // The offset is (u - 0.5) * scale for a random u; for u = 0.9 and scale 0.5 that gives +0.2.
    if (!Demo.DemoNoiseEnabled) return 0.0f;
    return static_cast<float>((DemoRandomUniform() - 0.5) * scale);
}

// The target with its jitter, kept within the motor's travel limits: a move
// to a limit must never be told to go beyond it. A target already outside
// the limits is not pulled in, only kept from going further.
float Jittered(int motor, float target) {
    // The jitter grows with the target: target 5000 gives a scale of 0.5, and target 0 gets none.
    // Because low <= target <= high always holds, std::clamp's precondition is met. With limits
    // 0..100 and target 120, the range becomes 0..120, so the jitter can pull the target down but
    // never past 120.
    const float jittered = target + Noise(target / 10000.0);
    const float low = std::min(Tables.MotorLowLimits[motor], target);
    const float high = std::max(Tables.MotorHighLimits[motor], target);
    return std::clamp(jittered, low, high);
}

}  // namespace

void DemoInitInterface() {
    RunProcedure("DemoInitInterface", [&] {
        IOWriteLog("Initializing Demonstration Interface");
        DemoSeedRandomFromClock();
        Demo.DemoNoiseEnabled = true;
        // the motors start where the positions file left them
        for (int motor = 1; motor <= MotorsInUse(); ++motor) {
            Demo.DemoTargets[motor] = RealTime.MotorPositions[motor];
            Demo.DemoSpeeds[motor] = DemoTravelSeconds;
        }
        Demo.DemoNominalBeamCurrent = Settings.DefaultBeamCurrent;
        // The flag is set last, so a failure partway through leaves the interface uninitialized.
        Demo.DemoInitialized = true;
        IOWriteLog("Demonstration Interface Initialized");
    });
}

void DemoCloseInterface() {
    RunProcedure("DemoCloseInterface", [&] {
        IOWriteLog("Demonstration Interface Closed");
        Demo.DemoInitialized = false;
    });
}

void DemoStartCounts(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                     const SampleSetup& sample) {
    DemoCounter().StartCounts(scaler, countTime, maxCounts, channel, sample);
}

bool DemoGetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel) {
    return DemoCounter().GetCounts(scaler, counts, countTime, channel);
}

void DemoStopAllCounters() {}

void DemoSetSimulatedRates(int16_t channel, float peakRate, float backgroundRate) {
    DemoCounter().setRates(channel, peakRate, backgroundRate);
}

void DemoMoveMotor(int16_t motor, float target) {
    RunProcedure("DemoMoveMotor", [&] {
        if (!Initialized("DemoMoveMotor")) return;
        const int m = Checked(motor, MaxMotors);
        Demo.DemoTargets[m] = target;
        // Rotation motors keep the exact target; all others take the jittered one.
        if (!IsRotationMotor(m)) Demo.DemoTargets[m] = Jittered(m, target);
    });
}

void DemoMoveStageMotors(int16_t mode, float x, float y, float z, float w) {
    RunProcedure("DemoMoveStageMotors", [&] {
        if (!Initialized("DemoMoveStageMotors")) return;
        const int stageMotors = StageMotorsInUse();
        const float targets[4] = {x, y, z, w};
        // x and y always move, z needs three stage motors, and w needs four and mode != 1. With
        // three motors and mode 1, only x, y and z move.
        const bool takesPart[4] = {true, true, stageMotors > 2, stageMotors > 3 && mode != 1};
        // Every index is checked before any jitter is applied; w keeps its exact target, because
        // the second loop stops at z.
        for (int axis = 0; axis < 4; ++axis)
            if (takesPart[axis])
                Demo.DemoTargets[Checked(StageMotor(axis), MaxMotors)] = targets[axis];
        for (int axis = 0; axis < 3; ++axis)
            if (takesPart[axis])
                Demo.DemoTargets[StageMotor(axis)] = Jittered(StageMotor(axis), targets[axis]);
    });
}

float DemoGetMotorPosition(int16_t motor) {
    return RunProcedure("DemoGetMotorPosition", [&]() -> float {
        if (!Initialized("DemoGetMotorPosition")) return 0.0f;
        const int m = Checked(motor, MaxMotors);
        const float speed = Demo.DemoSpeeds[m];
        // A zero speed would divide by zero below, so it is treated as not yet initialized.
        if (speed == 0.0f) {
            ReportFailure("DemoGetMotorPosition1", "Demo interface is not initialized yet");
            return 0.0f;
        }
        float q = RealTime.MotorPositions[m];
        // velocity mode is never used: such a motor stays put
        if (Demo.DemoOperatingModes[m] != 0) return q;

        // The step is a fixed share of the range per read: limits -10..90, interval 0.1 and speed
        // 5 give 100 * 0.1 / 5 = 2, so a full traverse takes about speed seconds at one read per
        // interval.
        const float step = (Tables.MotorHighLimits[m] - Tables.MotorLowLimits[m]) *
                           Settings.RealTimeInterval / speed;
        const float target = Demo.DemoTargets[m];
        if (!IsRotationMotor(m)) {
            // A linear motor stops exactly on its target; after the first test q is at most the
            // target, so only one of the two tests can move it.
            if (q < target) q = std::min(q + step, target);
            if (q > target) q = std::max(q - step, target);
            return q;
        }

        // the holder turns one way only; the position wrap of the read brings it
        // back into range by whole turns
        if (q != target) {
            // Type 0 turns upward, any other type downward. The snap to the target happens only
            // when the last stored rotation position lay short of it on the side the motor turns
            // from; otherwise the motor keeps turning past the target.
            if (Settings.RotationMotorDirectionType == 0) {
                q += step;
                if (Demo.DemoRotationPosition < target && q > target) q = target;
            } else {
                q -= step;
                if (Demo.DemoRotationPosition > target && q < target) q = target;
            }
        }
        // The value is stored unwrapped for the snap test of the next read.
        Demo.DemoRotationPosition = q;
        return q;
    });
}

void DemoGetStageMotorPositions(float& x, float& y, float& z, float& w) {
    RunProcedure("DemoGetStageMotorPositions", [&] {
        if (!Initialized("DemoGetStageMotorPositions")) return;
        float* axes[4] = {&x, &y, &z, &w};
        // The loop stops at the first error, leaving the later outputs as they were.
        for (int axis = 0; axis < StageMotorsInUse(); ++axis) {
            *axes[axis] = DemoGetMotorPosition(StageMotor(axis));
            if (Shell.ErrorFlag) return;
        }
    });
}

bool DemoGetMotorStatus(int16_t motor) {
    return RunProcedure("DemoGetMotorStatus", [&] {
        if (!Initialized("DemoGetMotorStatus")) return false;
        const int m = Checked(motor, MaxMotors);
        // Arrival is judged on the position before this poll's step, within 0.00001.
        const bool done =
            MiscDifferenceIsSmall(RealTime.MotorPositions[m], Demo.DemoTargets[m], 0.00001f);
        if (done && IsRotationMotor(m))
            Demo.DemoTargets[m] = RotationWholePosition(Demo.DemoTargets[m]);
        // every status poll moves the simulation on by one step
        RealTimeGetMotorPosition(motor);
        if (Shell.ErrorFlag) return false;
        return done;
    });
}

void DemoStopAllMotors() {
    RunProcedure("DemoStopAllMotors", [&] {
        if (!Initialized("DemoStopAllMotors")) return;
        // All MaxMotors are stopped, not only those in use, by making each one's target its
        // current position.
        for (int motor = 1; motor <= MaxMotors; ++motor)
            Demo.DemoTargets[motor] = RealTime.MotorPositions[motor];
    });
}

void DemoSetOperatingMode(int16_t motor, int16_t mode) {
    RunProcedure("DemoSetOperatingMode", [&] {
        if (!Initialized("DemoSetOperatingMode")) return;
        Demo.DemoOperatingModes[Checked(motor, MaxMotors)] = mode;
    });
}

int16_t DemoGetOperatingMode(int16_t motor) {
    return RunProcedure("DemoGetOperatingMode", [&]() -> int16_t {
        if (!Initialized("DemoGetOperatingMode")) return 0;
        return Demo.DemoOperatingModes[Checked(motor, MaxMotors)];
    });
}

float DemoGetVelocity(int16_t motor) {
    return RunProcedure("DemoGetVelocity",
                        [&] { return Demo.DemoVelocities[Checked(motor, MaxMotors)]; });
}

void DemoChangeCrystal(int16_t, const QString&) {
    RunProcedure("DemoChangeCrystal", [&] { Initialized("DemoChangeCrystal"); });
}

bool DemoGetCrystalStatus(int16_t) {
    return RunProcedure("DemoGetCrystalStatus", [&] {
        if (!Initialized("DemoGetCrystalStatus")) return false;
        // a crystal change takes one timer interval
        MiscDelay(Settings.RealTimeInterval, Clock::now());
        return !Shell.ErrorFlag;
    });
}

void DemoGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunProcedure("DemoGetCrystalPosition", [&] {
        if (!Initialized("DemoGetCrystalPosition")) return;
        // The spectrometer index is bounded by MaxScalers.
        crystal = RealTime.CurrentCrystals[Checked(spectrometer, MaxScalers)];
    });
}

void DemoFaraday(int16_t) {
    // the beam state is kept by the instrument layer (BeamOnSample)
    RunProcedure("DemoFaraday", [&] { Initialized("DemoFaraday"); });
}

void DemoSetDetector(int16_t, int16_t, int16_t, int16_t, int16_t) {
    RunProcedure("DemoSetDetector", [&] {
        Initialized("DemoSetDetector", "Demonstration interface is not initialized");
    });
}

// The conversion call does nothing in the simulation.
void DemoUpdateConversion(int16_t, const QString&) {}
