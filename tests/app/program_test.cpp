// The program as a user starts it: the real binary with its command line.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "program_folder.h"
#include "program_runs.h"
#include "test_paths.h"

TEST(Program, CommandLineAnswersAndRefusals) {
    ProgramRun version = RunProgram({"--version"}, {}, 30000, NoDisplay());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vellograph 5.41\n");

    ProgramRun help = RunProgram({"--help"}, {}, 30000, NoDisplay());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--program-dir DIR"));
    EXPECT_TRUE(help.out.contains("the tunable spectrometers\nfirst (1, 2, ...), then the stage axes X, Y, Z and W"))
        << help.out.toStdString();

    ProgramRun unknown = RunProgram({"--frobnicate"}, {}, 30000, NoDisplay());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown argument \"--frobnicate\""));

    // an unattended recording that cannot be what was asked for never starts
    const struct {
        QStringList arguments;
        QString message;
    } records[] = {
        {{"--record", "ten", "--export", "x.dat"},
         "--record needs a whole number of points of at least 1, not \"ten\""},
        {{"--record", "0", "--export", "x.dat"},
         "--record needs a whole number of points of at least 1, not \"0\""},
        {{"--record", "-5", "--export", "x.dat"},
         "--record needs a whole number of points of at least 1, not \"-5\""},
        {{"--record", "2.5", "--export", "x.dat"},
         "--record needs a whole number of points of at least 1, not \"2.5\""},
        {{"--record", "20"}, "--record needs --export FILE"},
        {{"--export", "x.dat"}, "--export needs --record N"},
        {{"--export", "x.dat", "--record"}, "--record needs a value"},
    };
    for (const auto& c : records) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ProgramRun record = RunProgram(c.arguments, {}, 30000, NoDisplay());
        EXPECT_EQ(record.exitCode, 2);
        // the one thing that is wrong, not the whole help
        EXPECT_EQ(record.err, "vellograph: " + c.message + " (see vellograph --help)\n");
    }

    // --move LIST and --move=LIST alike
    for (const QStringList& arguments : {QStringList{"--move", "2=Fe"}, QStringList{"--move=2=Fe"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ProgramRun move = RunProgram(arguments + QStringList{"--non-interactive"}, {}, 30000,
                                     NoDisplay());
        EXPECT_EQ(move.exitCode, 2);
        EXPECT_TRUE(move.err.startsWith("vellograph: --move: \"2=Fe\": ")) << move.err.toStdString();
    }
}

// The README's overnight run over ssh: no display, and the program picks the
// offscreen platform itself.
TEST(Program, AnUnattendedRecordingRunsWithoutADisplay) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    const QString exportFile = root.filePath("drift.dat");
    // no --non-interactive either: with no screen no one could answer a message
    ProgramRun run = RunProgram({"--program-dir", folder, "--record", "2", "--export", exportFile},
                                root.filePath("lock"), 60000, NoDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = FileLines(exportFile);
    ASSERT_EQ(lines.size(), 201);  // the title line and the layout's 200 lines
    EXPECT_TRUE(lines[0].contains("Time 1")) << lines[0].toStdString();
    EXPECT_EQ(FirstNumber(lines[2]), 2.0) << lines[2].toStdString();
    EXPECT_EQ(FirstNumber(lines[3]), 0.0) << "padding: " << lines[3].toStdString();
    // and one line on the terminal says what was done
    EXPECT_EQ(run.out, "vellograph: recorded 2 points on scalers 1, 2, 3, 4, 5, 6, 7 into " +
                           exportFile + "\n");
}

// `from` replaced by `to` in the folder's TARNIVEX.INI; false when it holds no `from`.
bool ReplaceInIni(const QString& folder, const QByteArray& from, const QByteArray& to) {
    QFile ini(folder + "/TARNIVEX.INI");
    if (!ini.open(QIODevice::ReadWrite)) return false;
    QByteArray text = ini.readAll();
    if (!text.contains(from)) return false;
    text.replace(from, to);
    return ini.resize(0) && ini.write(text) == text.size();
}

// Debug mode, with its disk log VELLOGRAPH.OUT.
bool SetDebugMode(const QString& folder) {
    return ReplaceInIni(folder, "DebugMode=0", "DebugMode=1");
}

// An instrument with a stage and no spectrometer at all: nothing to record.
bool RemoveTheSpectrometers(const QString& folder) {
    if (!ReplaceInIni(folder, "NumberOfFixedSpecs=2\nNumberOfTunableSpecs=5",
                      "NumberOfFixedSpecs=0\nNumberOfTunableSpecs=0"))
        return false;
    // the stage's four motor columns stay; the scaler tables keep no column
    QString error;
    return KeepTableColumns(folder + "/MOTORS.DAT", 9, {5, 6, 7, 8}, error) &&
           KeepTableColumns(folder + "/SCALERS.DAT", 7, {}, error) &&
           KeepTableColumns(folder + "/DETECTORS.DAT", 7, {}, error);
}

// An unattended recording that cannot record ends with exit code 1 after its
// message, the beam and process flag 2 back as Stop leaves them.
TEST(Program, AnUnattendedRecordingThatCannotRecordEndsWithExitCode1) {
    QTemporaryDir root;
    // offscreen by choice (a service unit, a container): still no one to
    // answer a message box, which would wait for ever where nobody sees it
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert("QT_QPA_PLATFORM", "offscreen");
    const struct {
        const char* name;
        std::function<bool(const QString& folder)> change;  // to the demo folder
        QString exportFile;
        QProcessEnvironment env;
        QString message;
    } cases[] = {
        {"an export folder that does not exist",
         {},
         root.filePath("no-such-folder/run.dat"),
         NoDisplay(),
         "ChartWriteData [warning]: Cannot write " + root.filePath("no-such-folder/run.dat") +
             ": "},
        {"no spectrometer, so no scaler to tick", RemoveTheSpectrometers, root.filePath("run.dat"),
         NoDisplay(), "Record [warning]: No scaler is ticked for recording"},
        {"the same on the offscreen platform chosen", RemoveTheSpectrometers,
         root.filePath("run.dat"), offscreen,
         "Record [warning]: No scaler is ticked for recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root.filePath(QString("probe-%1").arg(&c - cases));
        ASSERT_TRUE(CopyDemoFolder(folder));
        if (c.change) {
            ASSERT_TRUE(c.change(folder));
        }
        ProgramRun run =
            RunProgram({"--program-dir", folder, "--record", "2", "--export", c.exportFile},
                       root.filePath("lock"), 60000, c.env);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(ProcessFlagTexts(folder).value(0), "1") << "the beam off the sample";
        EXPECT_EQ(ProcessFlagTexts(folder).value(1), "0") << "flag 2 after the run";
        EXPECT_TRUE(FileLines(c.exportFile).isEmpty());
    }
}

// An export over a file the programs keep in the program folder is refused
// before anything starts, under any spelling of its path, and the file stays
// as it was; an export beside them under a name of its own is written.
TEST(Program, AnExportOverAFileOfTheProgramFolderIsRefused) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    ASSERT_TRUE(QFile::link(folder + "/SCALERS.DAT", root.filePath("scalers-link.dat")));
    {
        QFile positions(folder + "/TARNIVEX.COR");
        ASSERT_TRUE(positions.open(QIODevice::WriteOnly));
        positions.write("the positions the sibling program left\r\n");
    }
    auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    const struct {
        QString exportFile;
        QString kept;  // the file named, which must not change
    } cases[] = {
        {folder + "/POSITION.MDB", folder + "/POSITION.MDB"},
        {folder + "/TARNIVEX.INI", folder + "/TARNIVEX.INI"},
        {folder + "/TARNIVEX.COR", folder + "/TARNIVEX.COR"},
        {folder + "/position.mdb", folder + "/POSITION.MDB"},
        {folder + "/../probe/MOTORS.DAT", folder + "/MOTORS.DAT"},
        {root.filePath("scalers-link.dat"), folder + "/SCALERS.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exportFile.toStdString());
        const QByteArray before = contents(c.kept);
        ASSERT_NE(before, "(missing)");
        ProgramRun run =
            RunProgram({"--program-dir", folder, "--record", "2", "--export", c.exportFile},
                       root.filePath("lock"), 60000, NoDisplay());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("ChartWriteData [warning]: Cannot write ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("it is " + c.kept + ", a file of the program folder"))
            << run.err.toStdString();
        EXPECT_EQ(contents(c.kept), before);
        EXPECT_FALSE(QFile::exists(folder + "/position.mdb"));
    }
    ProgramRun run = RunProgram(
        {"--program-dir", folder, "--record", "2", "--export", folder + "/run.dat"},
        root.filePath("lock"), 60000, NoDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(FileLines(folder + "/run.dat").size(), 201);
}

// After a run of two points whose export could not be completed: the export
// holds the title and both points, no line cut short, and process flag 2 is
// back to 0. Returns the export's bytes.
QByteArray ExpectTheRecordedLinesWhole(const QString& exportFile, const QString& folder) {
    QFile file(exportFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << exportFile.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "no line cut short";
    const QStringList lines = FileLines(exportFile);
    EXPECT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.value(0).contains("Time 1")) << lines.value(0).toStdString();
    EXPECT_EQ(FirstNumber(lines.value(1)), 1.0) << lines.value(1).toStdString();
    EXPECT_EQ(FirstNumber(lines.value(2)), 2.0) << lines.value(2).toStdString();
    EXPECT_EQ(ProcessFlagTexts(folder).value(1), "0") << "flag 2 after the run";
    return bytes;
}

// The file size limit (ulimit -f) reached while the export is completed: a
// failed write with the system's reason, not the end of the program, and the
// export keeps its lines whole.
TEST(Program, TheFileSizeLimitIsAFailedWriteWithItsReason) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    const QString exportFile = root.filePath("run.dat");
    // The limit is for every file the program writes: a first start writes
    // CHARGES.DAT (under 2 KiB) and the user data folder's small files, which
    // fit; the title and the two points fit, the export's 200 lines
    // (25 KiB) do not.
    constexpr rlim_t kLimit = 4096;
    QProcess program;
    program.setProcessEnvironment(Offscreen(root.filePath("lock")));
    program.setChildProcessModifier([] {
        // the signal's default action, as a terminal leaves it, and ulimit -f
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(ProgramBinary(), {"--program-dir", folder, "--non-interactive", "--record", "2",
                                    "--export", exportFile});
    ASSERT_TRUE(WaitForEnd(program));
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(MessageCount(err), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("ChartWriteData [warning]: Cannot write " + exportFile + ": " +
                             QString::fromLocal8Bit(std::strerror(EFBIG))))
        << err.toStdString();
    const QByteArray bytes = ExpectTheRecordedLinesWhole(exportFile, folder);
    EXPECT_LE(bytes.size(), qsizetype(kLimit));
    EXPECT_GT(bytes.size(), qsizetype(kLimit) - 200) << "the lines that fit are kept";
}

// A full disk while the export is completed: a file system of 16 KiB, mounted
// for the program's run alone in a mount namespace of its own (as root, or
// in a user namespace of its own otherwise), holds the title and the two
// points but not the export's 200 lines (25 KiB). The failure gives the
// system's reason, and the export keeps its lines whole.
TEST(Program, AFullFileSystemIsAFailedWriteWithTheSystemsReason) {
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) GTEST_SKIP() << "skipped: no unshare to mount a small file system with";
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    const QString small = root.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    const QString exportFile = small + "/run.dat";
    const QString kept = root.filePath("kept.dat");  // the export, copied out before the unmount
    constexpr int kCannotMount = 77;
    const QString script = QString(
                               "mount -t tmpfs -o size=16k tmpfs \"$3\" || exit %1\n"
                               "\"$1\" --program-dir \"$2\" --non-interactive --record 2 "
                               "--export \"$3/run.dat\"\n"
                               "code=$?\n"
                               "cp \"$3/run.dat\" \"$4\"\n"
                               "exit $code\n")
                               .arg(kCannotMount);
    const QStringList arguments = {geteuid() == 0 ? "-m" : "-Urm",
                                   "sh",
                                   "-c",
                                   script,
                                   "sh",
                                   ProgramBinary(),
                                   folder,
                                   small,
                                   kept};
    const ProcessResult run =
        RunInEnvironment(unshare, arguments, 60000, Offscreen(root.filePath("lock")));
    if (run.exitCode == kCannotMount || (run.exitCode == 1 && run.err.contains("unshare")))
        GTEST_SKIP() << "skipped: a 16 KiB file system cannot be mounted here: "
                     << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("ChartWriteData [warning]: Cannot write " + exportFile + ": " +
                                 QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << run.err.toStdString();
    EXPECT_LE(ExpectTheRecordedLinesWhole(kept, folder).size(), 16 * 1024);
}

// A shutdown, Ctrl-C or a closed ssh session in the middle of a recording:
// every completed line is in the export, the beam is back in its default
// state (the cup in), process flag 2 is back to 0 for the sibling program,
// and the exit code says the run did not complete.
TEST(Program, ARecordingEndedByASignalKeepsItsPoints) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir root;
        const QString folder = root.filePath("probe");
        ASSERT_TRUE(CopyDemoFolder(folder));
        const QString exportFile = root.filePath("run.dat");
        QProcess program;
        program.setProcessEnvironment(Offscreen(root.filePath("lock")));
        program.start(ProgramBinary(), {"--program-dir", folder, "--non-interactive", "--record",
                                        "100000", "--export", exportFile});
        ASSERT_TRUE(program.waitForStarted(10000));
        // the file grows while the run goes on
        ASSERT_TRUE(WaitWhileRunning(program, [&] { return FileLines(exportFile).size() >= 4; }))
            << "no points written while recording";
        EXPECT_EQ(ProcessFlagTexts(folder).value(0), "2") << "the beam on the sample while recording";
        EXPECT_EQ(ProcessFlagTexts(folder).value(1), "1") << "flag 2 during the run";

        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        const QRegularExpressionMatch kept =
            QRegularExpression(QString("Recording interrupted by signal %1: (\\d+) points kept in ")
                                   .arg(signal))
                .match(err);
        ASSERT_TRUE(kept.hasMatch()) << err.toStdString();
        const QStringList lines = FileLines(exportFile);
        EXPECT_EQ(lines.size(), kept.captured(1).toInt() + 1);
        EXPECT_GE(kept.captured(1).toInt(), 3);
        EXPECT_EQ(FirstNumber(lines.last()), kept.captured(1).toDouble())
            << lines.last().toStdString();
        EXPECT_EQ(ProcessFlagTexts(folder).value(0), "1") << "the cup in after the signal";
        EXPECT_EQ(ProcessFlagTexts(folder).value(1), "0") << "flag 2 after the signal";
    }
}

// A copy of the demo folder whose motors a command-line move has taken to
// `list`: a known start for a test.
bool DemoFolderMovedTo(const QString& folder, const QString& list) {
    return CopyDemoFolder(folder) &&
           RunProgram({"--program-dir", folder, "--move", list}, folder + "/test.lock", 60000,
                      NoDisplay())
                   .exitCode == 0;
}

// A signal in the middle of a command-line move stops the motors as Stop
// does: the positions reached are recorded, flag 2 is back to 0, and the exit
// code says the move did not complete.
TEST(Program, AMoveEndedByASignalRecordsWhereTheMotorsStopped) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    // first a move that completes, to a known place at the high end
    ASSERT_TRUE(DemoFolderMovedTo(folder, "1=250"));
    // the simulated motors stop within a ten-thousandth of the target
    ASSERT_NEAR(FirstNumber(FileLines(folder + "/TARNIVEX.COR").value(0)), 250.0, 0.0125);

    // then the whole travel down, a signal on the way
    QProcess program;
    program.setProcessEnvironment(Offscreen(root.filePath("lock")));
    program.start(ProgramBinary(), {"--program-dir", folder, "--non-interactive", "--move", "1=60"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(WaitWhileRunning(program, [&] { return ProcessFlagTexts(folder).value(1) == "1"; }))
        << "the move never started";
    ::kill(pid_t(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(ProcessFlagTexts(folder).value(1), "0") << "flag 2 after the signal";
    const double stopped = FirstNumber(FileLines(folder + "/TARNIVEX.COR").value(0));
    EXPECT_GT(stopped, 60.5) << "the motor went on to its target after the signal";
    EXPECT_LE(stopped, 250.1) << "the first move's place, within the simulator's jitter";
}

// A signal while the program still starts up (here while it puts the cup in,
// its default state): the recording the command line asked for never began,
// so nothing is written and the exit code and a line say so, where the run
// used to end with exit code 0 and no word.
TEST(Program, ARecordingEndedByASignalBeforeItBeganSaysSo) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    // debug mode, for the disk log that shows how far the start-up is
    ASSERT_TRUE(SetDebugMode(folder));
    const QString exportFile = root.filePath("run.dat");
    QProcess program;
    program.setProcessEnvironment(Offscreen(root.filePath("lock")));
    program.start(ProgramBinary(), {"--program-dir", folder, "--non-interactive", "--record", "50",
                                    "--export", exportFile});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto logged = [&](const char* line) {
        QFile log(folder + "/VELLOGRAPH.OUT");
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(line);
    };
    ASSERT_TRUE(WaitWhileRunning(program, [&] { return logged("Inserting faraday"); }))
        << "the start-up never put the cup in";
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(WaitForEnd(program));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(err,
              "vellograph: Recording interrupted by signal 15 before it began: nothing "
              "written to " +
                  exportFile + "\n");
    EXPECT_FALSE(QFileInfo::exists(exportFile));
}

// The program as scripts/run starts it: an interactive start on the demo
// folder (windows shown, no unattended option), ended by a signal as a
// logout or Ctrl-C ends it.
TEST(Program, AnInteractiveStartOnTheDemoFolderRunsUntilASignalEndsIt) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir root;
        const QString folder = root.filePath("demo");
        ASSERT_TRUE(CopyDemoFolder(folder));
        QFile::remove(folder + "/PROCESS.DAT");
        QProcess program;
        program.setProcessEnvironment(Offscreen(root.filePath("lock")));
        program.start(ProgramBinary(), {"--program-dir", folder});
        ASSERT_TRUE(program.waitForStarted(10000));
        // the start-up has run to its end once the default beam state is written
        ASSERT_TRUE(WaitWhileRunning(program, [&] { return ProcessFlagTexts(folder).value(0) == "1"; }))
            << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
        EXPECT_TRUE(QDir(folder + "/UserData").exists()) << "the user data folder made";
        EXPECT_EQ(program.state(), QProcess::Running) << "an interactive start waits for the user";

        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(ProcessFlagTexts(folder).value(1), "0");
    }
}

// --move and --record together: the recording starts once the motors have
// arrived, and both the position file and the export show it.
TEST(Program, AMoveThenARecordingFromOneCommandLine) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    const QString exportFile = root.filePath("run.dat");
    ProgramRun run = RunProgram({"--program-dir", folder, "--move", "1=120,X=15", "--record", "2",
                                 "--export", exportFile},
                                root.filePath("lock"), 60000, NoDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 0) << run.err.toStdString();
    const QStringList positions = FileLines(folder + "/TARNIVEX.COR");
    EXPECT_NEAR(FirstNumber(positions.value(0)), 120.0, 0.01);
    EXPECT_NEAR(FirstNumber(positions.value(5)), 15.0, 0.01) << "X, the sixth motor";
    const QStringList lines = FileLines(exportFile);
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(FirstNumber(lines[1]), 1.0) << lines[1].toStdString();
    EXPECT_EQ(FirstNumber(lines[2]), 2.0) << lines[2].toStdString();
}

TEST(Program, AMissingProgramFolderEndsWithExitCode2) {
    QTemporaryDir parent;
    const QString missing = parent.filePath("no-such-folder");
    ProgramRun run =
        RunProgram({"--program-dir", missing, "--non-interactive"}, parent.filePath("lock"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();
}

TEST(Program, AFailedStartUpEndsWithExitCode1AndItsMessageOnStandardError) {
    QTemporaryDir folder;  // no configuration file, no data files
    ProgramRun run =
        RunProgram({"--program-dir", folder.path(), "--non-interactive"}, folder.filePath("lock"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("InitFiles [critical]: ")) << run.err.toStdString();
}

// Once the program runs, what Qt itself says (here that the session's runtime
// folder, as su or sudo leave it, may be read by others) is no line on the
// terminal: in debug mode it is in the disk log, otherwise nowhere.
TEST(Program, QtsOwnWarningsGoToTheDebugLogNotTheTerminal) {
    QTemporaryDir root;
    const QString runtime = root.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(
        runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    // the lock then goes to the runtime folder Qt makes in the temporary folder
    env.insert("TMPDIR", root.path());
    env.remove("VELLOGRAPH_LOCK_FILE");
    const QString warning = "Qt: QStandardPaths: wrong permissions on runtime directory " +
                            runtime + ", 0755 instead of 0700";
    for (const bool debugMode : {true, false}) {
        SCOPED_TRACE(debugMode);
        const QString folder = root.filePath(debugMode ? "debug" : "plain");
        ASSERT_TRUE(CopyDemoFolder(folder));
        if (debugMode) {
            ASSERT_TRUE(SetDebugMode(folder));
        }
        ProgramRun run =
            RunProgram({"--program-dir", folder, "--record", "2", "--export", folder + "/run.dat"},
                       {}, 60000, env);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, "") << "nothing of Qt's on the terminal";
        QFile log(folder + "/VELLOGRAPH.OUT");
        if (debugMode) {
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(log.readAll());
            EXPECT_TRUE(text.contains(warning + "\r\n")) << text.toStdString();
        } else {
            EXPECT_FALSE(log.exists());
        }
    }
}

TEST(Program, ASecondCopyIsRefusedAndTheFirstGoesOn) {
    QTemporaryDir folder;
    const QString lock = folder.filePath("running.lock");
    const QString programFolder = folder.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(programFolder));

    // the first copy holds the lock while it shows its failure message: use a
    // program folder that makes it stop at its first step, in interactive
    // mode, so that it waits in the message box
    QProcess first;
    first.setProcessEnvironment(Offscreen(lock));
    first.start(ProgramBinary(), {"--program-dir", programFolder});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitWhileRunning(first, [&] { return QFile::exists(lock); }));

    ProgramRun second = RunProgram({"--program-dir", programFolder, "--non-interactive"}, lock);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        second.err.contains("VELLOGRAPH [warning]: VELLOGRAPH is already running (process " +
                            QString::number(first.processId()) + ")"))
        << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// Moves from the command line, as an unattended run starts: the motors arrive
// and the position file records them, or a target the instrument cannot reach
// is refused with no motor moved.
TEST(Program, MovesFromTheCommandLine) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(CopyDemoFolder(folder));
    struct Case {
        QString list;
        int exitCode;
        QString message;  // on standard error; none for a move that succeeds
        double motor1;    // TARNIVEX.COR after the run: the first motor
        double x;         // and X, the sixth (five spectrometers come first)
    };
    const Case cases[] = {
        {"1=150,X=20", 0, "", 150.0, 20.0},
        {"1=300", 1, "\"1=300\": position 300 of motor 1 (WDS 1) is beyond its travel (60 to 260)",
         150.0, 20.0},
        {"2=Xx:Ka,1=100", 1, "\"2=Xx:Ka\": unknown element Xx", 150.0, 20.0},
        // a motor named twice is a wrong command line in every spelling
        {"6=30,X=40", 2, "\"X=40\": motor 6 (X) is named twice", 150.0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        ProgramRun run = RunProgram({"--program-dir", folder, "--move", c.list},
                                    root.filePath("lock"), 60000, NoDisplay());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(MessageCount(run.err), 0) << run.err.toStdString();
        } else {
            EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("MoveCommandLine [warning]: " + c.message))
                << run.err.toStdString();
        }
        EXPECT_EQ(run.out, c.exitCode == 0
                               ? "vellograph: moved " + c.list + "; every motor has arrived\n"
                               : QString());
        const QStringList positions = FileLines(folder + "/TARNIVEX.COR");
        EXPECT_NEAR(FirstNumber(positions.value(0)), c.motor1, 0.01);
        EXPECT_NEAR(FirstNumber(positions.value(5)), c.x, 0.01);
    }
}

// A command-line move while the sibling program acquires: nothing moves, the
// run ends with its message and exit code 1, and the sibling's flag stays.
TEST(Program, ACommandLineMoveIsRefusedWhileTheSiblingAcquiresAndItsFlagStays) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(DemoFolderMovedTo(folder, "1=150"));
    // the sibling program starts an acquisition: flag 2 is 1
    QStringList flags = ProcessFlagTexts(folder);
    ASSERT_EQ(flags.size(), 12);
    flags[1] = "1";
    QFile file(folder + "/PROCESS.DAT");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((flags.join("\r\n") + "\r\n").toLatin1());
    file.close();

    ProgramRun run = RunProgram({"--program-dir", folder, "--move", "1=200"},
                                root.filePath("lock"), 60000, NoDisplay());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("process flag 2 is set")) << run.err.toStdString();
    EXPECT_EQ(ProcessFlagTexts(folder).value(1), "1") << "the sibling's flag is left alone";
    EXPECT_NEAR(FirstNumber(FileLines(folder + "/TARNIVEX.COR").value(0)), 150.0, 0.01);
}
