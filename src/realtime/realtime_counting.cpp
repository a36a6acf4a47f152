/*
 * Starts and reads counts on the scalers and keeps their results and timing in RealTime.
 * RealTimeStartCounts checks the count time against the interface type's range, zeroes the
 * scaler's values, calls the driver and sets a deadline. RealTimeGetCounts is then polled until
 * the driver reports done, when it stores counts and time. Once the deadline passes, the scaler is
 * reported overdue a single time, and later polls fail quietly until the next start.
 */
#include "realtime/realtime_counting.h"

#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "shell/bounded_wait.h"
#include "shell/clock.h"
#include "shell/number_format.h"

using namespace realtime;

// Both limits come from the configured interface type's entry, so changing InterfaceType changes
// the accepted range.
float MinCountTime() { return InterfaceTypeInfoOf(Settings.InterfaceType).minCountTime; }
float MaxCountTime() { return InterfaceTypeInfoOf(Settings.InterfaceType).maxCountTime; }

void RealTimeStartCounts(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                         const SampleSetup& sample, float* countTimeUsed) {
    constexpr const char* kOperation = "RealTimeStartCounts";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!ScalerInUse(scaler)) return Refuse(kOperation, "Invalid scaler number");
        // The checks run in this order and stop at the first failure, so a zero time is named with
        // its element and X-ray line before the range is tested.
        if (countTime == 0.0f) {
            const SampleChannel& c = sample.channel(channel);
            return Refuse(kOperation, "Count time is zero on scaler " + NumberText(int(scaler)) +
                                          " for " + c.ElementSymbol + c.XraySymbol);
        }
        if (countTime < MinCountTime())
            return Refuse(kOperation, "Count time of " + NumberText(countTime) +
                                          " is smaller than " + NumberText(MinCountTime()));
        if (countTime > MaxCountTime())
            return Refuse(kOperation, "Count time of " + NumberText(countTime) +
                                          " is larger than " + NumberText(MaxCountTime()));
        if (maxCounts < 100)
            return Refuse(kOperation,
                          "Maximum counts of " + NumberText(int(maxCounts)) + " is too small");

        // Zeroed before the driver call, so a failed start leaves no values from the previous
        // count.
        RealTime.ScalerCounts[scaler] = 0.0f;
        RealTime.ScalerCountTimes[scaler] = 0.0f;
        const InterfaceDriver& driver = ConfiguredDriver();
        if (driver.StartCounts) {
            CallDriver(DriverOperation::StartCounts, driver.StartCounts, scaler, countTime,
                       maxCounts, channel, sample);
            if (Shell.ErrorFlag) return;
        }

        if (countTimeUsed) *countTimeUsed = countTime;
        DebugLog([&] {
            return "Start count scaler " + NumberText(int(scaler)) + ", counttime " +
                   NumberText(countTime) + ", maxcounts " + NumberText(int(maxCounts));
        });
        RealTime.ScalerCountDone[scaler] = false;
        RealTime.ScalerCountOverdue[scaler] = false;
        // The bound is the count time plus a fixed margin. A 10 s count gets a deadline 10 s plus
        // that margin after now, and the bound is kept for the time-out message.
        RealTime.ScalerCountBounds[scaler] = double(countTime) + kCountOverdueMarginSeconds;
        RealTime.ScalerCountDeadlines[scaler] = Clock::now() + RealTime.ScalerCountBounds[scaler];
    });
}

// Polled until done is true. A finished scaler answers before pacing and validation, without
// touching the interface.
void RealTimeGetCounts(int16_t scaler, int16_t channel, bool& done) {
    constexpr const char* kOperation = "RealTimeGetCounts";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        // a finished count stays finished, values and all, until the next start
        if (scaler >= 1 && scaler <= MaxScalers && RealTime.ScalerCountDone[scaler]) {
            done = true;
            return;
        }
        done = false;
        if (!PaceCommands()) return;
        if (!ScalerInUse(scaler)) return Refuse(kOperation, "Invalid scaler number");
        // reported once as never ending: quiet until the next count starts
        if (RealTime.ScalerCountOverdue[scaler]) {
            Shell.ErrorFlag = true;
            return;
        }

        float counts = 0.0f;
        float countTime = 0.0f;
        const InterfaceDriver& driver = ConfiguredDriver();
        if (driver.GetCounts) {
            done = CallDriver(DriverOperation::GetCounts, driver.GetCounts, scaler, counts,
                              countTime, channel);
            if (Shell.ErrorFlag) {
                done = false;
                return;
            }
        }

        const double deadline = RealTime.ScalerCountDeadlines[scaler];
        // A zero deadline turns the time-out check off. Once the deadline has passed, the overdue
        // flag makes this the only message for the count.
        if (!done && deadline > 0.0 && Clock::now() > deadline) {
            RealTime.ScalerCountOverdue[scaler] = true;
            return Refuse(kOperation, WaitTimeoutText("The count on scaler " + NumberText(int(scaler)),
                                                      RealTime.ScalerCountBounds[scaler]));
        }

        if (done)
            DebugLog([&] {
                return "Finished count on scaler " + NumberText(int(scaler)) + " with " +
                       NumberText(counts) + " counts and " + NumberText(countTime) + " seconds";
            });

        // A zero time from the interface is refused whether or not the count finished, and the
        // stored values are then not updated.
        if (countTime == 0.0f) {
            done = false;
            return Refuse(kOperation, "Zero count time returned from interface on scaler " +
                                          NumberText(int(scaler)));
        }
        RealTime.ScalerCounts[scaler] = counts;
        RealTime.ScalerCountTimes[scaler] = countTime;
        RealTime.ScalerCountDone[scaler] = done;
    });
}

void RealTimeStopAllCounters() {
    RunOperation("RealTimeStopAllCounters", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        // an interface counting on the simulated counter has no counters of its own to stop
        if (!CountsOnSimulatedCounter()) {
            const InterfaceDriver& driver = ConfiguredDriver();
            if (driver.StopAllCounters) {
                CallDriver(DriverOperation::StopAllCounters, driver.StopAllCounters);
                if (Shell.ErrorFlag) return;
            }
        }
        DebugLog([] { return QStringLiteral("All counters stopped"); });
    });
}

void RealTimeSetSimulatedRates(int16_t channel, float peakRate, float backgroundRate) {
    // Leaves the beam as it is on failure and, unlike the other operations, does not pace
    // commands; without a driver entry it does nothing.
    RunOperation("RealTimeSetSimulatedRates", OnFailure::LeaveBeam, [&] {
        const InterfaceDriver& driver = ConfiguredDriver();
        if (driver.SetSimulatedRates)
            CallDriver(DriverOperation::SetSimulatedRates, driver.SetSimulatedRates, channel,
                       peakRate, backgroundRate);
    });
}
