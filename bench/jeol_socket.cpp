// A JEOL socket position read over a loopback connection, against our host
// simulator running in a thread of its own: the driver's SPOR for a
// spectrometer and GPOR for a stage axis, as the move window and the move
// engine read them. The CPU column is the CPU time of the program's own
// thread per read (the host's thread is not in it); the target is at most
// 1 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "config/settings.h"
#include "interfaces/jeol_socket/jeol_socket_interface.h"
#include "jeol_socket_sim.h"
#include "shell/shell_state.h"
#include "simulator_thread.h"

namespace {

// The host on a thread of its own.
SimulatorEndpoint StartHost(QObject* owner) {
    auto* host = new JeolSocketSimulator(owner);
    if (!host->listen()) return {};
    return SimulatorEndpoint::Tcp("127.0.0.1", host->port());
}

// The interface open and connected to the host.
bool OpenJeolSocket(const SimulatorEndpoint& host) {
    Settings.InterfaceType = 2;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 3;
    Settings.CounterTimerType = -1;
    Settings.WDS_IPAddress = host.host;
    Settings.WDS_ServicePort = QString::number(host.port);
    JeolSocket = JeolSocketState{};
    JeolInitInterface();
    if (Shell.ErrorFlag) return false;
    for (int turn = 0; turn < 100000; ++turn) {
        const DriverReadiness readiness = JeolSocketReadiness();
        if (readiness != DriverReadiness::Opening) return readiness == DriverReadiness::Ready;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

void PositionReads(benchmark::State& state, int16_t motor) {
    SimulatorThread host(StartHost);
    if (host.endpoint().isEmpty() || !OpenJeolSocket(host.endpoint())) {
        state.SkipWithError("the JEOL socket interface does not open");
        return;
    }
    for (auto _ : state) {
        const float position = JeolGetMotorPosition(motor);
        if (Shell.ErrorFlag) {
            state.SkipWithError("the position read failed");
            break;
        }
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations());
    JeolCloseInterface();
}

void BM_JeolSocketSpectrometerPosition(benchmark::State& state) { PositionReads(state, 2); }
BENCHMARK(BM_JeolSocketSpectrometerPosition)->Unit(benchmark::kMicrosecond);

void BM_JeolSocketStagePosition(benchmark::State& state) { PositionReads(state, 7); }
BENCHMARK(BM_JeolSocketStagePosition)->Unit(benchmark::kMicrosecond);

}  // namespace
