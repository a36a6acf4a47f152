/*
 * Gives every fuzz input the same fresh program to work on. On first use, Load starts an offscreen
 * Qt application and copies the demo files into a temporary program folder. It then runs the
 * normal start-up readers on them and keeps copies of the settings, tables, shell, log, real-time
 * and element-setup globals in a Baseline. FuzzFreshProgram assigns those copies back and clears
 * the scripted dialogs before each input, so no input sees what the one before changed.
 * FuzzAtMostOneMessage judges the messages shown since its last call, and any failed set-up step
 * aborts through Stop.
 */
#include "fuzz_support.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "config/init_data.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "config/tables.h"
#include "realtime/element_setup_file.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

// Copies of the globals as they stand after the demo start-up; FuzzFreshProgram assigns them back.
struct Baseline {
    ConfigSettings settings;
    ReferenceTables tables;
    ShellState shell;
    LogState log;
    RealTimeState realTime;
    ElementSetup elementSetup;
};

// This stays null until Load runs, then is never freed or replaced, so Load runs once per process.
Baseline* baseline = nullptr;
QString folder;
// the messages already judged by FuzzAtMostOneMessage
qsizetype messagesChecked = 0;

// Aborting rather than returning makes the fuzzer keep the input as a crash, with the messages
// shown so far printed alongside it.
[[noreturn]] void Stop(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    for (const ShownMessage& m : DialogService::instance().shownMessages)
        std::fprintf(stderr, "  %s: %s\n", qPrintable(m.title), qPrintable(m.text));
    std::abort();
}

// Only files are copied, not subfolders. The target is `to` plus the file name, so `to` must end
// in a slash. QFile::copy does not overwrite, so a name present in both demo folders stops the
// run.
void CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QFileInfo(source).fileName();
        if (!QFile::copy(source, target)) Stop("cannot copy the demo folder");
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

void Load() {
    // the configuration reader asks the font database, which wants a GUI
    // application; no screen is needed
    static int argc = 1;
    // These are static because QApplication keeps argc and argv for its whole life.
    static char name[] = "vellograph_fuzz";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!QCoreApplication::instance()) new QApplication(argc, argv);

    // in memory when the system offers it: the readers write and sync files on
    // every input
    const QString base = QFileInfo("/dev/shm").isWritable() ? "/dev/shm" : QDir::tempPath();
    // The folder is static so it lasts as long as the process; the Xs become a unique name.
    static QTemporaryDir temporary(base + "/vellograph-fuzz-XXXXXX");
    if (!temporary.isValid()) Stop("cannot make a temporary folder");
    folder = temporary.path() + "/program/";
    QDir().mkpath(folder);
    CopyFolder(QStringLiteral(VELLOGRAPH_SOURCE_DIR "/demo"), folder);
    CopyFolder(QStringLiteral(VELLOGRAPH_DEMO_BUILD_DIR), folder);

    DialogService::instance().resetScripted();
    Settings.ApplicationDirectory = folder;
    // the start-up moves the current folder; libFuzzer reads its corpus by
    // relative paths, so it goes back
    const QString currentFolder = QDir::currentPath();
    InitFiles();
    // The current folder goes back even when InitFiles failed, before the flag is checked.
    QDir::setCurrent(currentFolder);
    if (Shell.ErrorFlag) Stop("the demo folder's files do not load");
    InitINI();
    if (Shell.ErrorFlag) Stop("the demo TARNIVEX.INI does not load");
    InitData(InitDataLinks{});
    if (Shell.ErrorFlag) Stop("the demo reference tables do not load");
    // The copies are taken only after all three readers have loaded without an error.
    baseline = new Baseline{Settings, Tables, Shell, Log, RealTime, ElementSetupData};
}

}  // namespace

void FuzzFreshProgram() {
    if (!baseline) Load();
    // VELLOGRAPH_FUZZ_SHOW=1 prints the messages of the input before, to see
    // how far a seed gets
    static const bool show = std::getenv("VELLOGRAPH_FUZZ_SHOW") != nullptr;
    if (show) {
        for (const ShownMessage& m : DialogService::instance().shownMessages)
            std::fprintf(stderr, "  %s: %s\n", qPrintable(m.title), qPrintable(m.text));
        std::fprintf(stderr, "--\n");
    }
    Settings = baseline->settings;
    Tables = baseline->tables;
    Shell = baseline->shell;
    Log = baseline->log;
    RealTime = baseline->realTime;
    ElementSetupData = baseline->elementSetup;
    // Clearing the messages and their count makes FuzzAtMostOneMessage judge only this input.
    DialogService::instance().resetScripted();
    messagesChecked = 0;
}

void FuzzAtMostOneMessage(const char* operation) {
    const qsizetype shown = DialogService::instance().shownMessages.size();
    // With 3 messages shown and 1 already judged, 2 are new and the run stops. After a pass, the
    // count advances, so a later call on the same input judges only its own messages.
    if (shown - messagesChecked > 1) {
        const QByteArray what = QByteArray(operation) + " showed " +
                                QByteArray::number(shown - messagesChecked) + " messages";
        Stop(what.constData());
    }
    messagesChecked = shown;
}

const QString& FuzzProgramFolder() {
    if (!baseline) Load();
    return folder;
}

void FuzzWriteFile(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    // Truncate means a shorter input leaves no tail of the one before.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Stop("cannot write an input file");
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                        static_cast<qint64>(size))
        Stop("cannot write an input file");
}

FuzzChoice FuzzSplitChoice(const uint8_t* data, size_t size) {
    FuzzChoice c;
    // An empty input keeps the default choice and an empty rest. Otherwise a 5-byte input gives a
    // choice byte and a 4-byte file.
    if (size == 0) return c;
    c.choice = data[0];
    c.rest = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    return c;
}
