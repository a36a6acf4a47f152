// One structured JEOL 8900 command and its reply ("xm_command spc_posit 2 1"
// answered by "spc_posit READ 2 1 77.5000") through the driver, on a session
// that is logged in, against the host simulator over loopback. The host runs
// in a thread of its own, so the CPU column is the program's own thread per
// command; the target is under 1 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"
#include "jeol8900_sim.h"
#include "shell/shell_state.h"

namespace {

// The host in its own thread with its own event loop.
class HostThread {
  public:
    HostThread() {
        thread_.reset(QThread::create([this] {
            Jeol8900SimOptions options;
            options.password = "bench";
            options.host.spectrometers = 1;
            Jeol8900Simulator host(options);
            host.listen();
            port_ = host.port();
            QEventLoop loop;
            loop_ = &loop;
            ready_ = true;
            loop.exec();
        }));
        thread_->start();
        while (!ready_) QThread::msleep(1);
    }
    ~HostThread() {
        QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
        thread_->wait();
    }
    quint16 port() const { return port_; }

  private:
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> ready_{false};
    std::atomic<quint16> port_{0};
    QEventLoop* loop_ = nullptr;
};

void BM_StructuredCommandOnAReadySession(benchmark::State& state) {
    HostThread host;
    Settings.InterfaceType = 7;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 1;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = -1;
    Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(host.port());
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
