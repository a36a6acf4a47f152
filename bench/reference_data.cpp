// The whole reference data load of the start-up (InitData) on the demo
// program folder, with CHARGES.DAT and DETECTORS.DAT already present: the file
// check, six tables, the calibration offsets and the log's start-up state.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "config/init_data.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "config/tables.h"
#include "motion/crystal_calibration.h"
#include "shell/dialogs.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

void InitDataOnTheDemoFolder(benchmark::State& state) {
    const QString savedCurrent = QDir::currentPath();
    QTemporaryDir root;
    const QString program = root.path() + "/program/";
    QDir().mkpath(program);
    for (const QString& source : {QStringLiteral(VELLOGRAPH_SOURCE_DIR) + "/demo",
                                  QStringLiteral(VELLOGRAPH_DEMO_BUILD_DIR)}) {
        const QDir dir(source);
        for (const QString& name : dir.entryList(QDir::Files))
            QFile::copy(dir.filePath(name), program + name);
    }
    Settings = ConfigSettings{};
    Settings.ApplicationDirectory = program;
    InitFiles();
    if (!Shell.ErrorFlag) InitINI();
    InitDataLinks links;
    links.InitCoefficients = InitCoefficients;
    if (!Shell.ErrorFlag) InitData(links);  // creates CHARGES.DAT
    if (Shell.ErrorFlag || !QFile::exists(program + "CHARGES.DAT") ||
        !QFile::exists(program + "DETECTORS.DAT")) {
        state.SkipWithError("the demo folder does not load");
        return;
    }

    for (auto _ : state) {
        InitData(links);
        if (Shell.ErrorFlag) {
            state.SkipWithError("InitData failed");
            break;
        }
        benchmark::DoNotOptimize(Tables.ElementCharges[94]);
    }
    Log.PendingLogText.clear();
    QDir::setCurrent(savedCurrent);
}
BENCHMARK(InitDataOnTheDemoFolder)->Unit(benchmark::kMillisecond);

}  // namespace
