#include "app/startup_wiring.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "config/help_context.h"
#include "config/init_data.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_output.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "displays/form_ratemeter.h"
#include "interfaces/register_drivers.h"
#include "motion/crystal_calibration.h"
#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_engine.h"
#include "motion/position_files.h"
#include "positions/form_position.h"
#include "realtime/process_flags.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_interface.h"
#include "realtime/realtime_state.h"
#include "realtime/sample_setup.h"
#include "shell/dialogs.h"
#include "shell/form_main.h"
#include "shell/help.h"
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

// Unattended recording (--record N --export FILE): Start is pressed once the
// program is up; after every tick the chart is checked, and when every ticked
// scaler holds N points the run stops, the export is written and the program
// ends. Any failure ends the program with exit code 1 after its message.
struct UnattendedRecording {
    int points = 0;
    QString exportFile;
    bool finished = false;

    void start() {
        if (points <= 0) return;
        ChartStartChart();
        if (Shell.ErrorFlag) finish(1);
    }

    void afterTick() {
        if (points <= 0 || finished) return;
        if (Shell.ErrorFlag) {
            finish(1);
            return;
        }
        FormCHART& form = ChartWindow();
        const int n = ScalersInUse();
        bool any = false;
        for (int scaler = 1; scaler <= n; ++scaler) {
            if (!form.CheckEnabled[scaler - 1]->isChecked()) continue;
            any = true;
            if (Chart.Series[scaler].size() < points) return;
        }
        if (!any) {
            IOMsgBox("No scaler is ticked for recording", MsgBox::Exclamation, "Record");
            finish(1);
            return;
        }
        Shell.CancelRequested = true;
        ChartStopChart();
        if (Shell.ErrorFlag) {
            finish(1);
            return;
        }
        ChartWriteData(exportFile);
        finish(Shell.ErrorFlag ? 1 : 0);
    }

    void finish(int exitCode) {
        finished = true;
        IODumpLog();
        QCoreApplication::exit(exitCode);
    }
};

UnattendedRecording recording;

MainWindowLinks programLinks() {
    MainWindowLinks links;
    links.InitFiles = InitFiles;
    links.InitINI = InitINI;
    // the reference data, with the log's start-up state and welcome lines
    links.InitData = [] {
        InitDataLinks data;
        data.InitCoefficients = InitCoefficients;
        data.ResetCurrentDetectorSettings = ResetCurrentDetectorSettings;
        data.SelectFirstStageMap = [] { StageMap.CurrentStageBitMap = 1; };
        InitData(data);
    };
    links.RecalbLoadCrystalMotorPositions = RecalbLoadCrystalMotorPositions;
    links.RealTimeInitInterface = RealTimeInitInterface;
    links.RealTimeSetDefaultState = RealTimeSetDefaultState;
    links.RealTimeCloseInterface = RealTimeCloseInterface;
    links.RealtimeProcessFlagsGet = [](int flag, int value) {
        const bool equal =
            RealtimeProcessFlagsGet(static_cast<int16_t>(flag), static_cast<int16_t>(value));
        // the move controls follow the sibling program's acquisitions
        if (flag == 2) QTimer::singleShot(0, [] { MoveFollowProcessFlags(); });
        return equal;
    };
    // the move window and the move engine on the real-time timer
    links.ShowMoveWindow = ShowMoveWindow;
    InstallStageMapLinks();
    // the move window's Positions button opens the position window
    InstallPositionWindowLinks();
    links.MoveDoMove = MoveDoMove;
    links.MoveStop = MoveStop;
    // the strip chart, driven by the real-time timer with the main window's sample setup
    static SampleSetup mainSampleSetup;
    ChartSetSampleSetup(&mainSampleSetup);
    links.ChartUpdateForm = ChartUpdateForm;
    links.ShowChartWindow = [] {
        ChartWindow().show();
        QTimer::singleShot(0, [] { recording.start(); });
    };
    links.ChartDoChart = [] {
        ChartDoChart();
        const bool failed = Shell.ErrorFlag;
        recording.afterTick();
        Shell.ErrorFlag = failed;
    };
    links.ChartStopChart = ChartStopChart;
    links.ShowRateMeter = [] { ShowRateMeter(mainSampleSetup); };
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

    RegisterInterfaceDrivers();
    recording.points = commandLine.recordPoints;
    recording.exportFile = QFileInfo(commandLine.exportFile).absoluteFilePath();

    HelpContextLookup = [](const QString& window) { return int(IOGetHelpContextID(window)); };
    FormMAIN main(programLinks());
    if (!main.FormLoad(instanceLockPath())) return 1;
    main.show();
    return QApplication::exec();
}
