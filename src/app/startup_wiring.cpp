#include "app/startup_wiring.h"

#include "app/termination_signals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <span>
#include <cstdio>

#include "config/file_lookup.h"
#include "config/help_context.h"
#include "config/init_data.h"
#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_output.h"
#include "displays/chart_record_file.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "displays/form_ratemeter.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "interfaces/sx100/eds_socket.h"
#include "motion/crystal_calibration.h"
#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_command.h"
#include "motion/move_engine.h"
#include "motion/move_events.h"
#include "positions/form_position.h"
#include "realtime/current_positions_file.h"
#include "realtime/element_setup_file.h"
#include "realtime/process_flags.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_interface.h"
#include "realtime/realtime_state.h"
#include "realtime/sample_setup.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/form_main.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/misc_window.h"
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

FormMAIN* mainWindow = nullptr;

// Ends the program as closing the main window does, with `exitCode`. It
// happens once the current event is done, so that a timer tick that failed
// finishes its own clean-up (the chart's Stop) before the interface closes.
void EndProgram(int exitCode) {
    static bool ending = false;
    if (ending) return;
    ending = true;
    QTimer::singleShot(0, [exitCode] {
        if (mainWindow)
            mainWindow->CloseProgram(exitCode);
        else
            QCoreApplication::exit(exitCode);
    });
}

// Set once a signal asks the program to end: from then on the unattended jobs
// leave the ending to the signal's handler, even when the Cancel it sends
// stops their run first.
bool endingOnSignal = false;
// The main window's event loop runs (the start-up is over); a signal that came
// before it is kept until then.
bool mainLoopRunning = false;
int pendingSignal = 0;

std::span<const ChartSeries> RecordedSeries() {
    return std::span<const ChartSeries>(Chart.Series).subspan(1, size_t(ScalersInUse()));
}

// Unattended recording (--record N --export FILE): Start is pressed once the
// program is up (after the --move targets are reached, if any). The export
// file grows while the run goes on: after every tick the lines every graph has
// reached are appended, so a run cut short keeps its points. When every ticked
// scaler holds N points the run stops, the file is completed in the Export
// Data layout and the program ends. Any failure ends the program with exit
// code 1 after its message.
struct UnattendedRecording {
    int points = 0;
    QString exportFile;
    ChartRecordFile file;
    bool running = false;
    bool finished = false;  // completed, or ended by a failure that said why

    void start() {
        if (points <= 0) return;
        ChartStartChart();
        if (Shell.ErrorFlag) return finish(1);
        running = true;
        if (!file.open(exportFile, RecordedSeries().size())) {
            ReportFailure("ChartWriteData", file.error());
            return stopAndFinish(1);
        }
    }

    void afterTick() {
        if (!running || endingOnSignal) return;
        if (Shell.ErrorFlag) return finish(1);
        if (!file.append(RecordedSeries())) {
            ReportFailure("ChartWriteData", file.error());
            return stopAndFinish(1);
        }
        FormCHART& form = ChartWindow();
        bool any = false;
        for (int scaler = 1; scaler <= ScalersInUse(); ++scaler) {
            if (!form.CheckEnabled[scaler - 1]->isChecked()) continue;
            any = true;
            if (Chart.Series[scaler].size() < points) return;
        }
        if (!any) {
            IOMsgBox("No scaler is ticked for recording", MsgBox::Exclamation, "Record");
            return stopAndFinish(1);
        }
        Shell.CancelRequested = true;
        ChartStopChart();
        if (Shell.ErrorFlag) return finish(1);
        // the whole export, as Export Data writes it: the lines already in
        // the file stay, the rest follows them
        if (!file.finish(RecordedSeries())) {
            ReportFailure("ChartWriteData", file.error());
            return finish(1);
        }
        QStringList scalers;
        for (int scaler = 1; scaler <= ScalersInUse(); ++scaler)
            if (form.CheckEnabled[scaler - 1]->isChecked()) scalers << QString::number(scaler);
        std::printf("vellograph: recorded %d points on scaler%s %s into %s\n", points,
                    scalers.size() == 1 ? "" : "s", qPrintable(scalers.join(", ")),
                    qPrintable(QDir::toNativeSeparators(exportFile)));
        std::fflush(stdout);
        finish(0);
    }

    // The program is asked to end mid-run: the lines every graph has reached
    // are kept; the exit code says the run did not complete.
    int interrupt(int signal) {
        if (!running) return notBegun(signal);
        file.append(RecordedSeries());
        file.close();
        running = false;
        const QString text = QStringLiteral("Recording interrupted by signal %1: %2 points kept in %3")
                                 .arg(signal)
                                 .arg(file.linesWritten())
                                 .arg(QDir::toNativeSeparators(exportFile));
        IOWriteLog(text + "\r\n");
        std::fprintf(stderr, "vellograph: %s\n", qPrintable(text));
        return 1;
    }

    // The program is asked to end before the run began (while it starts up,
    // or moves first): nothing is written, and the exit code says so.
    int notBegun(int signal) {
        if (points <= 0 || finished) return 0;
        finished = true;
        const QString text = QStringLiteral(
                                 "Recording interrupted by signal %1 before it began: "
                                 "nothing written to %2")
                                 .arg(signal)
                                 .arg(QDir::toNativeSeparators(exportFile));
        IOWriteLog(text + "\r\n");
        std::fprintf(stderr, "vellograph: %s\n", qPrintable(text));
        return 1;
    }

    void stopAndFinish(int exitCode) {
        Shell.CancelRequested = true;
        ChartStopChart();
        finish(exitCode);
    }

    void finish(int exitCode) {
        running = false;
        finished = true;
        file.close();
        EndProgram(exitCode);
    }
};

UnattendedRecording recording;

// The note that the program folder was just prepared, written under the
// welcome lines.
QString preparedFolderNote;

// Moves from the command line (--move LIST): armed once the program is up and
// carried out by the move engine on the real-time timer, as Go does. When
// every motor has arrived the recording starts, or the program ends with
// exit code 0; a refused list or a failed move ends it with exit code 1, a
// list naming a motor twice with exit code 2 (a wrong command line).
struct CommandLineMove {
    QString list;
    bool running = false;
    bool failed = false;
    bool ended = false;  // every motor arrived, or the move failed and said why

    void start() {
        if (list.isEmpty()) return recording.start();
        // a motor named twice (6 and X) is a wrong command line, as "1=5,1=6" is
        bool wrongCommandLine = false;
        if (!MoveCommandStart(list, &wrongCommandLine)) {
            ended = true;
            return EndProgram(wrongCommandLine ? 2 : 1);
        }
        running = true;
    }

    void afterStep(bool stepFailed) {
        if (!running || endingOnSignal) return;
        failed = failed || stepFailed;
        // the timer stops a failed request after this step; look once it has
        QTimer::singleShot(0, [this] {
            if (!running || Shell.MoveInProgress) return;
            running = false;
            ended = true;
            if (failed) return EndProgram(1);
            IOWriteLog("Command line move done: " + list + "\r\n");
            if (recording.points > 0) {
                recording.start();
            } else {
                std::printf("vellograph: moved %s; every motor has arrived\n", qPrintable(list));
                std::fflush(stdout);
                EndProgram(0);
            }
        });
    }
};

CommandLineMove commandMove;

// SIGTERM, SIGINT or SIGHUP: the program ends as the main window's close box
// ends it (FormMAIN::CloseProgram: what runs is cancelled and stopped as its
// Stop would, an operation inside a driver call is let end for at most a few
// seconds); an interrupted recording keeps its points and the exit code says
// the run did not complete.
void EndNowOnSignal(int signal) {
    auto lastStep = [signal](int) {
        int exitCode = recording.interrupt(signal);
        // a move the command line asked for, stopped or not yet begun
        if (!commandMove.list.isEmpty() && !commandMove.ended) exitCode = 1;
        return exitCode;
    };
    if (mainWindow) return mainWindow->CloseProgram(0, lastStep);
    QCoreApplication::exit(lastStep(0));
}

void EndOnSignal(int signal) {
    if (endingOnSignal) return;
    endingOnSignal = true;
    IOWriteLog(QStringLiteral("Ending on signal %1\r\n").arg(signal));
    Shell.CancelRequested = true;
    // a signal is nobody at the screen: a message box open now or one the
    // ending shows would wait for ever, and a second signal would find the
    // ending already under way
    DialogService::instance().stopAsking();
    // a signal during the start-up ends the program once its event loop runs
    if (mainWindow && !mainLoopRunning) {
        pendingSignal = signal;
        return;
    }
    EndNowOnSignal(signal);
}

// The files of the program folder that this program or the sibling program
// reads or keeps: an unattended recording may not write its export over one.
QStringList ProgramFolderFiles() {
    const ConfigSettings& s = Settings;
    const QString folder = s.ApplicationDirectory;
    QStringList files = {s.IniFileName,        s.ElementsFile,     s.CrystalsFile,
                         s.MotorsFile,         s.ScalersFile,      s.ChargesFile,
                         s.DetectorsFile,      s.XLineFile,        s.XEdgeFile,
                         s.XFlurFile,          s.AbsorbFile,       s.EmpMacFile,
                         s.EmpApfFile,         s.EmpFacFile,       s.EmpPhaFile,
                         s.XrayDatabaseFile,   s.UserDatabaseFile, s.PositionDatabaseFile,
                         s.SetupDatabaseFile,  s.ProcessFlagsFile, s.AlphaFactorFile,
                         CurrentPositionsFilePath(), ElementSetupFilePath()};
    for (const QString& calibration : s.CrystalCalibrationFiles) files << calibration;
    for (const char* name : {"STANDARD.MDB", "LINEMU.DAT", "CITZMU.DAT", "QUORRAHLP.INI"})
        files << FilePathInFolder(folder, QString::fromLatin1(name));
    for (int map = 1; map <= s.StageBitMapCount && map <= ConfigSettings::MaxStageBitMaps; ++map)
        if (!s.StageBitMapFile[map].isEmpty())
            files << FilePathInFolder(folder, s.StageBitMapFile[map]);
    files.removeAll(QString());
    return files;
}

// An export that would overwrite a file of the program folder is refused
// before anything starts, naming the file.
void CheckExportFile() {
    if (recording.points <= 0) return;
    const QString kept =
        ChartExportOverwrites(recording.exportFile, Settings.ApplicationDirectory,
                              ProgramFolderFiles());
    if (kept.isEmpty()) return;
    ReportFailure("ChartWriteData",
                  "Cannot write " + QDir::toNativeSeparators(recording.exportFile) + ": it is " +
                      QDir::toNativeSeparators(kept) +
                      ", a file of the program folder; please choose another export file");
}

MainWindowLinks programLinks() {
    MainWindowLinks links;
    links.InitFiles = InitFiles;
    links.InitINI = [] {
        InitINI();
        if (!Shell.ErrorFlag) CheckExportFile();
    };
    // the reference data, with the log's start-up state and welcome lines
    links.InitData = [] {
        InitDataLinks data;
        data.InitCoefficients = InitCoefficients;
        data.ResetCurrentDetectorSettings = ResetCurrentDetectorSettings;
        data.SelectFirstStageMap = [] { StageMap.CurrentStageBitMap = 1; };
        InitData(data);
        // the debug mode is known and its disk log open: Qt's own warnings,
        // those held until now first, have the log to go to
        RouteQtMessagesToLog(true);
        if (!Shell.ErrorFlag && !preparedFolderNote.isEmpty()) IOWriteLog(preparedFolderNote);
    };
    links.RecalbLoadCrystalMotorPositions = RecalbLoadCrystalMotorPositions;
    // the vendor libraries the interface needs, named in [Libraries], are put
    // in place before it opens
    links.RealTimeInitInterface = [] {
        InitLibraries();
        if (Shell.ErrorFlag) return;
        RealTimeInitInterface();
    };
    links.RealTimeSetDefaultState = RealTimeSetDefaultState;
    links.RealTimeCloseInterface = RealTimeCloseInterface;
    links.RealtimeProcessFlagsGet = [](int flag, int value) {
        const bool equal =
            RealtimeProcessFlagsPoll(static_cast<int16_t>(flag), static_cast<int16_t>(value));
        // the move controls follow the sibling program's acquisitions
        if (flag == 2) QTimer::singleShot(0, [] { MoveFollowProcessFlags(); });
        return equal;
    };
    // the move window and the move engine on the real-time timer
    links.ShowMoveWindow = ShowMoveWindow;
    InstallStageMapLinks();
    // the move window's Positions button opens the position window
    InstallPositionWindowLinks();
    links.MoveDoMove = [] {
        MoveDoMove();
        const bool failed = Shell.ErrorFlag;
        commandMove.afterStep(failed);
        Shell.ErrorFlag = failed;
    };
    links.MoveStop = MoveStop;
    // the strip chart, driven by the real-time timer with the main window's sample setup
    static SampleSetup mainSampleSetup;
    ChartSetSampleSetup(&mainSampleSetup);
    links.ChartUpdateForm = ChartUpdateForm;
    links.ShowChartWindow = [] {
        ChartWindow().show();
        QTimer::singleShot(0, [] { commandMove.start(); });
    };
    // Window > Strip Chart brings the chart before the user, also from behind
    // other windows or minimised
    links.ShowStripChart = [] { MiscShowWindow(&ChartWindow()); };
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

// The windows a run made go with it. They are made on first use for the
// configuration then read (a count time per scaler, a column per
// spectrometer): a later run in the same process, on another folder, makes
// its own.
void CloseRunWindows() {
    DestroyChartWindow();
    DestroyRateMeterWindow();
    delete StageMapWindowIfCreated();
    delete PositionWindowIfCreated();
    delete MoveWindowIfCreated();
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
    commandMove.list = commandLine.moveList;
    preparedFolderNote = commandLine.preparedNote;
    endingOnSignal = false;
    pendingSignal = 0;
    InstallTerminationSignals(EndOnSignal);

    HelpContextLookup = [](const QString& window) { return int(IOGetHelpContextID(window)); };
    FormMAIN main(programLinks());
    // Qt's own warnings go to the log from the start-up's reading of the
    // reference data on (InitData), until the program ends
    struct QtMessagesInLogUntilTheEnd {
        ~QtMessagesInLogUntilTheEnd() { RouteQtMessagesToLog(false); }
    } qtMessagesInLog;
    // the energy-dispersive spectrometer's socket, never opened by this program
    EdsSocket socketPGT(&main);
    mainWindow = &main;
    if (!main.FormLoad(instanceLockPath())) {
        mainWindow = nullptr;
        return 1;
    }
    main.show();
    QTimer::singleShot(0, [] {
        mainLoopRunning = true;
        if (pendingSignal != 0) EndNowOnSignal(pendingSignal);
    });
    const int exitCode = QApplication::exec();
    mainLoopRunning = false;
    mainWindow = nullptr;
    CloseRunWindows();
    return exitCode;
}
