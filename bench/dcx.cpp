// The DCX motion controllers (interface type 1) against the simulated MCAPI
// library: a move command and a status poll of a moving motor, each through
// the dispatcher to the driver and the library and back into the shared
// state. Both must stay within 50 µs of our CPU.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/dcx/dcx_interface.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "realtime/realtime.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"

namespace {

// Five spectrometers and a four-axis stage on two simulated boards, open.
bool OpenControllers(const QTemporaryDir& folder) {
    Shell = ShellState{};
    Settings = ConfigSettings{};
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    Dcx = DcxState{};
    Settings.ApplicationDirectory = folder.path() + "/";
    Settings.InterfaceType = 1;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 4;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.ZMotor = 8;
    Settings.WMotor = 9;
    Settings.CounterTimerbeamChannel = 0;
    for (int m = 1; m <= 9; ++m) {
        Tables.MotorLowLimits[m] = m == 9 ? 0.5f : 0.0f;
        Tables.MotorHighLimits[m] = m == 9 ? 4.5f : 1000.0f;
        Tables.MotorBacklashes[m] = 1000;
        Tables.MotorTolerances[m] = 0.0002f;
        Tables.MotorStepsPerUnit[m] = 1000.0f;
        Tables.MotorDeadbandSteps[m] = 2;
        Tables.DcxMotionParameters4[m] = 1024.0;
        Tables.DcxMotionParameters6[m] = 4000.0;
        Tables.DcxModuleTypes[m] = 7;
    }
    UseSimulatedLibraries();  // the counter-timer board too
    RegisterInterfaceDrivers();
    ZylInitInterface();
    return !Shell.ErrorFlag;
}

const char* Why() {
    static std::string why;
    const QList<ShownMessage>& shown = DialogService::instance().shownMessages;
    why = shown.isEmpty() ? std::string("the controllers did not open")
                          : (shown.last().title + ": " + shown.last().text).toStdString();
    return why.c_str();
}

void MoveCommand(benchmark::State& state) {
    QTemporaryDir folder;
    if (!OpenControllers(folder)) return state.SkipWithError(Why());
    float target = 100.0f;
    for (auto _ : state) {
        target = target == 100.0f ? 200.0f : 100.0f;
        RealTimeMoveMotor(1, target);
        benchmark::DoNotOptimize(RealTime.MotorMoveDone[1]);
    }
    if (Shell.ErrorFlag) state.SkipWithError("a move failed");
}
BENCHMARK(MoveCommand);

void StatusPollOfAMovingMotor(benchmark::State& state) {
    QTemporaryDir folder;
    if (!OpenControllers(folder)) return state.SkipWithError(Why());
    RealTimeMoveMotor(1, 900.0f);  // 900000 steps at 4000 a second: on its way to the end
    bool done = false;
    for (auto _ : state) {
        RealTimeGetMotorStatus(1, done);
        benchmark::DoNotOptimize(RealTime.MotorPositions[1]);
    }
    if (done || Shell.ErrorFlag) state.SkipWithError("the motor stopped");
}
BENCHMARK(StatusPollOfAMovingMotor);

}  // namespace
