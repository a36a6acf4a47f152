/*
 * Moves the beam on or off the sample and tracks the Rowland circle of each tunable spectrometer.
 * Each operation calls the configured driver only when the driver fills that entry; otherwise it
 * does only its checks and state updates. RealTimeMoveRowland records a target and clears the done
 * flag. RealTimeGetRowlandStatus then reports done at once and copies the target into the
 * position.
 */
#include "realtime/realtime_beam.h"

#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "realtime/process_flags.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/number_format.h"

using namespace realtime;

void RealTimeFaraday(int16_t mode) {
    RunOperation("RealTimeFaraday", OnFailure::LeaveBeam, [&] {
        if (!PaceCommands()) return;
        DebugLog([&] {
            return mode == 1 ? QStringLiteral("Inserting faraday or blanking beam")
                             : QStringLiteral("Removing faraday or unblanking beam");
        });
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.Faraday) {
            CallDriver(DriverOperation::Faraday, driver.Faraday, mode);
            if (Shell.ErrorFlag) return;
        }

        MiscDelay(mode == 1 ? Settings.FaradayWaitInTime : Settings.FaradayWaitOutTime,
                  Clock::now());
        // the cup or blanker has already moved: a cancelled settle wait still
        // records the new beam state before the operation reports the cancel
        const bool cancelled = Shell.ErrorFlag;
        // RealtimeProcessFlagsSet clears ErrorFlag on entry, which is why the cancel is saved
        // above and set again after it. Flag 1 receives the mode as given.
        Shell.BeamOnSample = mode != 1;
        RealtimeProcessFlagsSet(1, mode);
        if (cancelled) Shell.ErrorFlag = true;
    });
}

void RealTimeConfirmFaraday() {
    RunOperation("RealTimeConfirmFaraday", OnFailure::BeamOff, [&] {
        const float threshold = Settings.FaradayBeamCurrentSafeThreshold;
        // Below the threshold no question is asked. At or above it, Cancel sets ErrorFlag for the
        // caller.
        if (Settings.DefaultBeamCurrent < threshold) return;
        constexpr int kOkCancel = 1;
        const int answer = IOMsgBox("Beam current may be greater than " + NumberText(threshold) +
                                        " nA, are you sure it is OK to remove the faraday cup?",
                                    kOkCancel | MsgBox::Question, "RealTimeConfirmFaraday");
        if (answer == MsgBox::Cancel) Shell.ErrorFlag = true;
    });
}

void RealTimeMoveRowland(int16_t spectrometer, float position) {
    constexpr const char* kOperation = "RealTimeMoveRowland";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!SpectrometerInUse(spectrometer)) return Refuse(kOperation, "Bad motor number");
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.MoveRowland) {
            CallDriver(DriverOperation::MoveRowland, driver.MoveRowland, spectrometer, position);
            if (Shell.ErrorFlag) return;
        }
        DebugLog([&] {
            return "Moving Rowland " + NumberText(int(spectrometer)) + " from " +
                   NumberText(RealTime.RowlandPositions[spectrometer]) + " to " +
                   NumberText(position);
        });
        // The state changes only after the driver call has succeeded, so a failed move leaves the
        // old target and done flag.
        RealTime.RowlandMoveDone[spectrometer] = false;
        RealTime.RowlandTargets[spectrometer] = position;
    });
}

void RealTimeGetRowlandStatus(int16_t spectrometer, bool& done) {
    constexpr const char* kOperation = "RealTimeGetRowlandStatus";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        done = false;
        if (!PaceCommands()) return;
        if (!SpectrometerInUse(spectrometer)) return Refuse(kOperation, "Bad motor number");
        // no interface reports the circle's progress: a commanded circle has arrived
        done = true;
        RealTime.RowlandMoveDone[spectrometer] = true;
        RealTime.RowlandPositions[spectrometer] = RealTime.RowlandTargets[spectrometer];
    });
}

float RealTimeGetRowlandPosition(int16_t spectrometer) {
    constexpr const char* kOperation = "RealTimeGetRowlandPosition";
    return RunOperation(kOperation, OnFailure::BeamOff, [&]() -> float {
        if (!PaceCommands()) return 0.0f;
        if (!SpectrometerInUse(spectrometer)) {
            Refuse(kOperation, "Bad motor number");
            return 0.0f;
        }
        float& position = RealTime.RowlandPositions[spectrometer];
        // A zero position counts as unknown and is replaced, through the reference, by that
        // spectrometer's default. The table lists fixed spectrometers first, so with 2 fixed ones
        // spectrometer 1 reads entry 3.
        if (position == 0.0f)
            position = Tables.DefaultRowlandPositions[Settings.NumberOfFixedSpecs + spectrometer];
        return position;
    });
}
