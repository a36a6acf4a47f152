// Against the host simulator over loopback, on a thread of its own
// (SimulatorThread), so the CPU column is the program's own thread:
//  - one structured JEOL 8900 command and its reply ("xm_command spc_posit 2 1"
//    answered by "spc_posit READ 2 1 77.5000") through the driver, on a
//    session that is logged in; the target is under 1 ms of our CPU;
//  - the strip chart's pace: five spectrometers counting 0.1 s each, driven
//    by a 0.1 s real-time timer as the chart drives them (a count started on
//    one tick, polled on the next ones, the next count started on the tick
//    after it is done); the target is at most two ticks a point.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"
#include "jeol8900_sim.h"
#include "shell/shell_state.h"
#include "simulator_thread.h"

namespace {

// The host on a thread of its own, with `spectrometers` spectrometers.
SimulatorEndpoint StartHost(QObject* owner, int spectrometers) {
    Jeol8900SimOptions options;
    options.password = "bench";
    options.host.spectrometers = spectrometers;
    auto* host = new Jeol8900Simulator(options, owner);
    host->listen();
    return SimulatorEndpoint::Tcp("127.0.0.1", host->port());
}

// Opens the interface on `spectrometers` units of the host; false when the
// sessions did not all log in.
bool OpenOnHost(const SimulatorThread& host, int spectrometers) {
    Settings.InterfaceType = 7;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = static_cast<int16_t>(spectrometers);
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.Rlogin_IPAddress = host.endpoint().text();
    Settings.Rlogin_Login = "probe";
    Settings.Rlogin_Password = "bench";
    // the simulator's crystals in place on each spectrometer
    const Jeol8900HostOptions defaults;
    for (int s = 1; s <= spectrometers; ++s) {
        const QStringList& names = defaults.crystals.at(s - 1);
        Tables.NumberOfCrystals[s] = static_cast<int16_t>(names.size());
        for (int i = 1; i <= names.size(); ++i) Tables.ScalerCrystalNames[s][i] = names.at(i - 1);
    }
    JeolRlogin = JeolRloginState{};
    JeolRloginInitInterface();
    for (int i = 0; i < 5000 && JeolRloginReadiness() == DriverReadiness::Opening; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return JeolRloginReadiness() == DriverReadiness::Ready;
}

void BM_StructuredCommandOnAReadySession(benchmark::State& state) {
    SimulatorThread host([](QObject* owner) { return StartHost(owner, 1); });
    if (!OpenOnHost(host, 1)) {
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

// One iteration is one point on each of five spectrometers.
void BM_StripChartPaceOnFiveSpectrometers(benchmark::State& state) {
    constexpr int kSpectrometers = 5;
    constexpr float kCountSeconds = 0.1f;
    constexpr int kTickMilliseconds = 100;
    SimulatorThread host([](QObject* owner) { return StartHost(owner, kSpectrometers); });
    if (!OpenOnHost(host, kSpectrometers)) {
        state.SkipWithError("the host did not log the sessions in");
        JeolRloginCloseInterface();
        return;
    }
    bool counting[kSpectrometers + 1] = {};
    long long points[kSpectrometers + 1] = {};
    long long ticks = 0;
    bool inTick = false;
    bool failed = false;
    QTimer timer;
    timer.setInterval(kTickMilliseconds);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // as the program's tick: never inside itself
        if (inTick || failed) return;
        inTick = true;
        ++ticks;
        for (int16_t s = 1; s <= kSpectrometers && !failed; ++s) {
            if (!counting[s]) {
                JeolRloginStartCounts(s, kCountSeconds, 1000000);
                counting[s] = true;
            } else {
                float counts = 0, time = 0;
                if (JeolRloginGetCounts(s, counts, time)) {
                    counting[s] = false;
                    ++points[s];
                }
            }
            failed = Shell.ErrorFlag;
        }
        inTick = false;
    });
    auto fewest = [&] {
        long long n = points[1];
        for (int s = 2; s <= kSpectrometers; ++s) n = std::min(n, points[s]);
        return n;
    };
    timer.start();
    long long done = 0;
    for (auto _ : state) {
        const long long target = fewest() + 1;
        // the event loop sleeps until the next event (the timer at the latest)
        while (fewest() < target && !failed)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (failed) {
            state.SkipWithError("a count failed");
            break;
        }
        ++done;
    }
    timer.stop();
    state.counters["ticks_per_point"] =
        done > 0 ? static_cast<double>(ticks) / static_cast<double>(done) : 0.0;
    state.SetItemsProcessed(done);
    JeolRloginCloseInterface();
}
BENCHMARK(BM_StripChartPaceOnFiveSpectrometers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace
