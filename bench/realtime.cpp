// One instrument-operation round trip on the simulated instrument: a poll of a
// running count and a status poll of a moving motor, each through the
// dispatcher to the driver and back into the shared state. The timers make
// nine such count polls and up to ten motor polls per tick.

#include "realtime/realtime.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/demo/demo_interface.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "shell/shell_state.h"

namespace {

// Nine scalers (four fixed, five tunable), a four-axis stage; the simulated
// instrument open, without noise, beam on the sample.
void SetUpSimulatedInstrument(const QTemporaryDir& folder) {
    Shell = ShellState{};
    Settings = ConfigSettings{};
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    Demo = DemoState{};
    Settings.ApplicationDirectory = folder.path() + "/";
    Settings.InterfaceType = 0;
    Settings.NumberOfFixedSpecs = 4;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 4;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.ZMotor = 8;
    Settings.WMotor = 9;
    for (int m = 1; m <= 9; ++m) {
        Tables.MotorLowLimits[m] = m == 9 ? 0.5f : 0.0f;
        Tables.MotorHighLimits[m] = m == 9 ? 4.5f : 1000.0f;
        Tables.MotorBacklashes[m] = 1000;
        Tables.MotorTolerances[m] = 0.0002f;
        RealTime.MotorPositions[m] = m == 9 ? 1.0f : 0.0f;
    }
    RegisterInterfaceDrivers();
    DemoInitInterface();
    Demo.DemoNoiseEnabled = false;
    Shell.BeamOnSample = true;
    for (int c = 1; c <= 9; ++c) {
        DemoCounter().setRates(c, 10000, 10);
    }
}

SampleSetup Sample() {
    SampleSetup sample;
    for (int c = 1; c <= 9; ++c) sample.Channels[c].BeamCurrent = Settings.DefaultBeamCurrent;
    return sample;
}

void PollARunningCount(benchmark::State& state) {
    QTemporaryDir folder;
    SetUpSimulatedInstrument(folder);
    const SampleSetup sample = Sample();
    RealTimeStartCounts(1, 1.0e6f, 2000000000, 1, sample);
    bool done = false;
    for (auto _ : state) {
        RealTimeGetCounts(1, 1, done);
        if (done) RealTimeStartCounts(1, 1.0e6f, 2000000000, 1, sample);
        benchmark::DoNotOptimize(RealTime.ScalerCounts[1]);
    }
    if (Shell.ErrorFlag) state.SkipWithError("the count failed");
}
BENCHMARK(PollARunningCount);

void PollAMovingMotor(benchmark::State& state) {
    QTemporaryDir folder;
    SetUpSimulatedInstrument(folder);
    // so slow that it is still on its way when the benchmark ends
    Demo.DemoSpeeds[1] = 1.0e12f;
    RealTimeMoveMotor(1, 1000);
    bool done = false;
    for (auto _ : state) {
        RealTimeGetMotorStatus(1, done);
        benchmark::DoNotOptimize(RealTime.MotorPositions[1]);
    }
    if (done || Shell.ErrorFlag) state.SkipWithError("the motor stopped");
}
BENCHMARK(PollAMovingMotor);

// What one real-time tick asks of the instrument layer at most: nine count
// polls and a status poll of every motor.
void OneTickOfPolls(benchmark::State& state) {
    QTemporaryDir folder;
    SetUpSimulatedInstrument(folder);
    const SampleSetup sample = Sample();
    for (int16_t m = 1; m <= 9; ++m) Demo.DemoSpeeds[m] = 1.0e12f;
    for (int16_t m = 1; m <= 8; ++m) RealTimeMoveMotor(m, 900);
    for (int16_t s = 1; s <= 9; ++s) RealTimeStartCounts(s, 1.0e6f, 2000000000, s, sample);
    bool done = false;
    for (auto _ : state) {
        for (int16_t s = 1; s <= 9; ++s) {
            RealTimeGetCounts(s, s, done);
            if (done) RealTimeStartCounts(s, 1.0e6f, 2000000000, s, sample);
        }
        for (int16_t m = 1; m <= 9; ++m) RealTimeGetMotorStatus(m, done);
    }
    if (Shell.ErrorFlag) state.SkipWithError("a poll failed");
}
BENCHMARK(OneTickOfPolls);

}  // namespace
