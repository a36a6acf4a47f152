// One structured JEOL 8900 command and its reply ("xm_command spc_posit 2 1"
// answered by "spc_posit READ 2 1 77.5000") through the driver, on a session
// that is logged in, against the host simulator over loopback. The host runs
// on a thread of its own (SimulatorThread), so the CPU column is the program's own thread per
// command; the target is under 1 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"
#include "jeol8900_sim.h"
#include "shell/shell_state.h"
#include "simulator_thread.h"

namespace {

// The host on a thread of its own.
SimulatorEndpoint StartHost(QObject* owner) {
    Jeol8900SimOptions options;
    options.password = "bench";
    options.host.spectrometers = 1;
    auto* host = new Jeol8900Simulator(options, owner);
    host->listen();
    return SimulatorEndpoint::Tcp("127.0.0.1", host->port());
}

void BM_StructuredCommandOnAReadySession(benchmark::State& state) {
    SimulatorThread host(StartHost);
    Settings.InterfaceType = 7;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 1;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.Rlogin_IPAddress = host.endpoint().text();
    Settings.Rlogin_Login = "probe";
    Settings.Rlogin_Password = "bench";
    Tables.NumberOfCrystals[1] = 2;
    Tables.ScalerCrystalNames[1][1] = "TAP";
    Tables.ScalerCrystalNames[1][2] = "LDE1";
    JeolRlogin = JeolRloginState{};
    JeolRloginInitInterface();
    for (int i = 0; i < 5000 && JeolRloginReadiness() == DriverReadiness::Opening; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    if (JeolRloginReadiness() != DriverReadiness::Ready) {
        state.SkipWithError("the host did not log the session in");
        JeolRloginCloseInterface();
        return;
    }
    float position = 0;
    for (auto _ : state) {
        position = JeolRloginGetMotorPosition(1);
        if (Shell.ErrorFlag) {
            state.SkipWithError("the command failed");
            break;
        }
        benchmark::DoNotOptimize(position);
    }
    state.SetItemsProcessed(state.iterations());
    JeolRloginCloseInterface();
}
BENCHMARK(BM_StructuredCommandOnAReadySession)->Unit(benchmark::kMicrosecond);

}  // namespace
