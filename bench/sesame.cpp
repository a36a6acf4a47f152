// A SESAME command and its reply line over a pseudo-terminal, against our
// simulated automation running in a thread of its own: the driver's
// position inquiry ("1INQ SP", " 160.0000") and a status inquiry, as the
// move engine and the strip chart ask them every tick. The CPU column is
// the CPU time of the program's own thread per exchange (the automation's
// thread is not in it); the target is under 1 ms.

#include <benchmark/benchmark.h>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/sesame/sesame_interface.h"
#include "sesame_simulator.h"
#include "shell/shell_state.h"
#include "simulator_thread.h"

namespace {

// The automation on a thread of its own.
SimulatorEndpoint StartAutomation(QObject* owner) {
    return SimulatorEndpoint::Device((new SesameSimulator(owner))->devicePath());
}

bool OpenSesame(const QString& device) {
    Settings.InterfaceType = 3;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 1;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = device;
    Settings.RealTimeInterval = 0.01f;
    Tables.MotorLabels[1] = "1";
    SESAMEInitInterface();
    return !Shell.ErrorFlag;
}

void BM_SesamePositionInquiry(benchmark::State& state) {
    SimulatorThread automation(StartAutomation);
    if (!OpenSesame(automation.endpoint().device)) {
        state.SkipWithError("the SESAME interface does not open");
        return;
    }
    for (auto _ : state) {
        const float position = SESAMEGetMotorPosition(1);
        if (Shell.ErrorFlag) {
            state.SkipWithError("the inquiry failed");
            break;
        }
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations());
    SESAMECloseInterface();
}
BENCHMARK(BM_SesamePositionInquiry)->Unit(benchmark::kMicrosecond);

void BM_SesameStatusInquiry(benchmark::State& state) {
    SimulatorThread automation(StartAutomation);
    if (!OpenSesame(automation.endpoint().device)) {
        state.SkipWithError("the SESAME interface does not open");
        return;
    }
    for (auto _ : state) {
        const bool done = SESAMEGetMotorStatus(1);
        if (Shell.ErrorFlag) {
            state.SkipWithError("the inquiry failed");
            break;
        }
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations());
    SESAMECloseInterface();
}
BENCHMARK(BM_SesameStatusInquiry)->Unit(benchmark::kMicrosecond);

}  // namespace
