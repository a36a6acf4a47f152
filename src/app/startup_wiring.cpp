#include "app/startup_wiring.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "config/help_context.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "shell/dialogs.h"
#include "shell/form_main.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

// The lock that marks a running copy; VELLOGRAPH_LOCK_FILE moves it (tests
// run several copies side by side).
QString instanceLockPath() {
    const QByteArray overridden = qgetenv("VELLOGRAPH_LOCK_FILE");
    if (!overridden.isEmpty()) return QString::fromLocal8Bit(overridden);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath("vellograph.lock");
}

MainWindowLinks programLinks() {
    MainWindowLinks links;
    links.InitFiles = InitFiles;
    links.InitINI = InitINI;
    // the log's start-up state and welcome lines come with the reference data
    links.InitData = [] {
        Shell.ErrorFlag = false;
        LogInitStartupState();
    };
    links.HelpContextID = [](const QString& window) { return int(IOGetHelpContextID(window)); };
    return links;
}

}  // namespace

int RunProgram(const CommandLine& commandLine) {
    QString folder = commandLine.programDirectory;
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir()) {
        std::fprintf(stderr, "vellograph: the program folder %s does not exist\n",
                     qPrintable(QDir::toNativeSeparators(folder)));
        return 2;
    }
    Settings.ApplicationDirectory = QDir(info.absoluteFilePath()).absolutePath() + "/";

    DialogService::instance().mode =
        commandLine.nonInteractive ? DialogMode::NonInteractive : DialogMode::Interactive;

    // the configured log font applies to the log window as soon as it is read
    InitApplyLogFontHook = ApplyLogFontNow;

    FormMAIN main(programLinks());
    if (!main.FormLoad(instanceLockPath())) return 1;
    main.show();
    return QApplication::exec();
}
