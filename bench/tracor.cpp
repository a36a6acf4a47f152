// The TRACOR controller's protocol and one exchange with it.
//
// BM_TracorFrame: a count command framed and checked as the driver sends it,
// and the controller's count reply checked and decoded as the driver reads
// it; the target is under 1 us for the pair.
//
// BM_TracorCommandAndReply: a variable read (the command, the controller's
// reply through the mailbox) against the controller's simulator on
// a pseudo-terminal, on a thread of its own (SimulatorThread). The CPU
// column is this program's own thread; the target is under 1 ms.

#include <benchmark/benchmark.h>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/tracor/tracor_interface.h"
#include "interfaces/tracor/tracor_protocol.h"
#include "shell/shell_state.h"
#include "simulator_thread.h"
#include "tracor_sim.h"

using namespace tracor;

namespace {

void BM_TracorFrame(benchmark::State& state) {
    Subcodes subcodes{};
    const QByteArray reply = Frame(EncodeByte(24) + EncodeByte(1) + EncodeReal(12345.0f));
    float time = 1.0f;
    for (auto _ : state) {
        const QByteArray command = Frame(CountPayload(24, time));
        bool sound = !CheckMessage(Direction::Sent, command, subcodes).has_value();
        sound = sound && !CheckReceivedHeader(uint8_t(reply.at(0)), uint8_t(reply.at(1)));
        sound = sound && !CheckMessage(Direction::Received, reply, subcodes).has_value();
        const std::optional<float> counts = DecodeReal(reply.mid(4));
        if (!sound || !counts) {
            state.SkipWithError("a sound frame was refused");
            break;
        }
        benchmark::DoNotOptimize(command);
        benchmark::DoNotOptimize(*counts);
    }
}
BENCHMARK(BM_TracorFrame)->Unit(benchmark::kNanosecond);

void BM_TracorCommandAndReply(benchmark::State& state) {
    SimulatorThread controller([](QObject* owner) {
        TracorSimulator::Options options;
        options.remote = true;
        return SimulatorEndpoint::Device((new TracorSimulator(options, owner))->devicePath());
    });
    const QString device = controller.endpoint().device;
    Settings.InterfaceType = 4;
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 3;
    Settings.NumberOfStageMotors = 3;
    Settings.CounterTimerType = -1;
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = device;
    const char* crystals[] = {"", "TAP", "LIF", "PET"};
    for (int s = 1; s <= 3; ++s) {
        Tables.NumberOfCrystals[s] = 1;
        Tables.ScalerCrystalNames[s][1] = crystals[s];
    }
    TRACORInitInterface();
    if (Shell.ErrorFlag) {
        state.SkipWithError("the interface does not open");
        return;
    }
    for (auto _ : state) {
        const float position = TRACORVariableRead(16, kPositionType);
        if (Shell.ErrorFlag) {
            state.SkipWithError("the exchange failed");
            break;
        }
        benchmark::DoNotOptimize(position);
    }
    TRACORCloseInterface();
}
BENCHMARK(BM_TracorCommandAndReply)->Unit(benchmark::kMicrosecond);

}  // namespace
