// The move engine's step on the real-time timer with every motor of the demo
// installation moving (five spectrometers and a four-axis stage, no debug
// mode), and the stage map's one-second marker update on the demo picture.
// Both run on every tick while a move or the map is up: the step should cost
// well under 50 µs, the marker well under 1 ms, without drawing the picture
// again.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "motion/form_stagemap.h"
#include "motion/move_engine.h"
#include "realtime/current_positions_file.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/free_format_reader.h"
#include "shell/shell_state.h"

namespace {

void Load(void (*reader)(FreeFormatReader&), const QString& path) {
    FreeFormatReader input = FreeFormatReader::fromFile(path);
    reader(input);
}

// The demo installation on the simulated instrument; its shared files in `folder`.
void SetUpDemoInstrument(const QTemporaryDir& folder) {
    Shell = ShellState{};
    Settings = ConfigSettings{};
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    Demo = DemoState{};
    Move = MoveRequestState{};
    const QString demo = QStringLiteral(VELLOGRAPH_SOURCE_DIR) + "/demo/";
    Settings.ApplicationDirectory = folder.path() + "/";
    Settings.ProcessFlagsFile = folder.filePath("PROCESS.DAT");
    Settings.NumberOfFixedSpecs = 2;
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 4;
    Settings.XMotor = 6;
    Settings.YMotor = 7;
    Settings.ZMotor = 8;
    Settings.WMotor = 9;
    Settings.InterfaceType = 0;
    Load(InitCrystals, demo + "CRYSTALS.DAT");
    Load(InitElements, demo + "ELEMENTS.DAT");
    Load(InitMotors, demo + "MOTORS.DAT");
    Load(InitScalers, demo + "SCALERS.DAT");
    RecalbLoadCrystalMotorPositions();
    RegisterInterfaceDrivers();
    Shell.InterfaceReady = true;
    // the manual clock moves on with every read, so the set-up's waits end at
    // once; it stands still while measured, so no move reaches its time limit
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.05);
    RealTimeInitInterface();
    Demo.DemoNoiseEnabled = false;
}

void BM_MoveDoMoveEveryMotorMoving(benchmark::State& state) {
    QTemporaryDir folder;
    SetUpDemoInstrument(folder);
    MoveLoadCurrent();
    for (int16_t motor = 1; motor <= 9; ++motor) {
        Move.MoveMotorFlags[motor] = true;
        Move.MoveTargetPositions[motor] = Tables.MotorHighLimits[motor];
    }
    MoveStartMove();
    MoveDoMove();  // every motor commanded
    Clock::setAdvancePerRead(0.0);
    // the motors crawl so that none arrives while it is measured
    for (int motor = 1; motor <= 9; ++motor) Demo.DemoSpeeds[motor] = 1.0e9f;
    for (auto _ : state) {
        MoveDoMove();
        if (!Shell.MoveInProgress || Shell.ErrorFlag) {
            state.SkipWithError("the move ended while it was measured");
            break;
        }
    }
    int moving = 0;
    for (int motor = 1; motor <= 9; ++motor)
        moving += Move.MoveMotorStates[motor] == kMoveWaitMotor;
    state.counters["motors moving"] = moving;
    Shell.MoveInProgress = false;
    Clock::useSystem();
}
BENCHMARK(BM_MoveDoMoveEveryMotorMoving)->Unit(benchmark::kMicrosecond);

void BM_StageMapMarkerUpdate(benchmark::State& state) {
    QTemporaryDir folder;
    SetUpDemoInstrument(folder);
    QFile::copy(QStringLiteral(VELLOGRAPH_SOURCE_DIR) + "/demo/MOUNTS6.WMF",
                folder.filePath("MOUNTS6.WMF"));
    Settings.StageBitMapCount = 1;
    Settings.StageBitMapFile[1] = "MOUNTS6.WMF";
    Settings.StageBitMapXmin[1] = 8;
    Settings.StageBitMapXmax[1] = 92;
    Settings.StageBitMapYmin[1] = 20;
    Settings.StageBitMapYmax[1] = 80;
    StageMap = StageMapState{};
    StageMap.CurrentStageBitMap = 1;
    Clock::setAdvancePerRead(0.0);
    FormSTAGEMAP& form = StageMapWindow();
    form.resize(840, 600);
    // the picture comes from the stage picture program
    QElapsedTimer waited;
    waited.start();
    while (!form.PictureLoaded() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!form.PictureLoaded()) {
        state.SkipWithError("the demo picture did not load");
        return;
    }
    const int renders = form.PictureRenderCount();
    float x = 20.0f;
    for (auto _ : state) {
        // the stage creeps on, so every tick erases one marker and draws another
        x = x < 80.0f ? x + 0.5f : 20.0f;
        RealTime.MotorPositions[Settings.XMotor] = x;
        RealTime.MotorPositions[Settings.YMotor] = 50.0f;
        form.TimerStageMapTimer();
    }
    state.counters["picture renders"] = form.PictureRenderCount() - renders;
    delete &form;
    Clock::useSystem();
}
BENCHMARK(BM_StageMapMarkerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
