// Reading the configuration file at start: the whole file, every key, the
// checks and the stage map files (target: under 5 ms).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/init_ini.h"
#include "config/settings.h"
#include "shell/dialogs.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Copies the full test configuration, two one-byte stage map files and an empty UserData folder
// into a temporary program folder, then reads that configuration once per iteration.
void BM_InitINIFullFile(benchmark::State& state) {
    QTemporaryDir folder;
    QFile full(VELLOGRAPH_SOURCE_DIR "/tests/config/full_tarnivex.ini");
    if (!folder.isValid() || !full.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no program folder or configuration file");
        return;
    }
    WriteBytes(folder.filePath("TARNIVEX.INI"), full.readAll());
    WriteBytes(folder.filePath("STAGE1.WMF"), "x");
    WriteBytes(folder.filePath("STAGE2.WMF"), "x");
    QDir(folder.path()).mkdir("UserData");

    for (auto _ : state) {
        // Settings, log and shown messages are reset on every pass, so each read starts from
        // scratch and the list holds only that read's dialogs.
        Settings = ConfigSettings{};
        Log = LogState{};
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.IniFileName = folder.filePath("TARNIVEX.INI");
        DialogService::instance().shownMessages.clear();
        InitINI();
        benchmark::DoNotOptimize(Settings.SerialBaud);
    }
    // Checked after the last iteration only: an error flag or any dialog left by that read marks
    // the whole run as failed.
    if (Shell.ErrorFlag || !DialogService::instance().shownMessages.isEmpty())
        state.SkipWithError("the configuration file was not read cleanly");
}
BENCHMARK(BM_InitINIFullFile)->Unit(benchmark::kMicrosecond);

}  // namespace
