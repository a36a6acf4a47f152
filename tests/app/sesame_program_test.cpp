// Interface type 3 as a lab runs it: the program and vellograph-sesame-sim as
// separate processes on a pseudo-terminal, a program folder made from the
// demo folder as the simulator's --program-dir makes it; and the simulator's process killed
// while the driver waits for its reply.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "config/settings.h"
#include "config/tables.h"
#include "folder_maker.h"
#include "interfaces/sesame/sesame_interface.h"
#include "program_runs.h"
#include "pump.h"
#include "test_support.h"

namespace {

// A copy of the demo folder, set up for the SESAME interface on `port` when given.
bool MakeSesameFolder(const QString& folder, const QString& port = {}) {
    if (port.isEmpty()) return CopyDemoFolder(folder);
    QString error;
    const bool made = MakeProgramFolder(3, folder, SimulatorEndpoint::Device(port), error);
    EXPECT_TRUE(made) << error.toStdString();
    return made;
}

// The simulator's process; its first line is the terminal to connect to.
struct SesameSimulatorProcess : SimulatorProcess {
    explicit SesameSimulatorProcess(const QStringList& arguments)
        : SimulatorProcess(VELLOGRAPH_SESAME_SIM, arguments) {}
    const QString& path() const { return endpoint(); }
};

// The program as a lab runs it, offscreen, with its own instance lock.
ProgramRun RunVellograph(const QStringList& arguments, const QString& lockFile) {
    return RunProgram(arguments, lockFile, 90000, Offscreen());
}

}  // namespace

TEST(SesameProgram, APortNameThatNamesNoDeviceEndsTheStartWithItsNameAndExitCode1) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    const QString missing = "/dev/ttyUSB-no-such-sesame-adapter";
    ASSERT_TRUE(MakeSesameFolder(folder, missing));
    const ProgramRun run =
        RunVellograph({"--program-dir", folder, "--non-interactive"}, root.filePath("lock"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QRegularExpression("SESAMEInitInterface \\[[a-z]+\\]: .*" +
                                                    QRegularExpression::escape(missing))))
        << run.err.toStdString();
}

TEST(SesameProgram, AnUnattendedRecordingWritesTheAutomationsCounts) {
    QTemporaryDir root;
    const QString folder = root.filePath("probe");
    ASSERT_TRUE(MakeSesameFolder(folder));
    // the simulator sets the folder up for itself
    SesameSimulatorProcess simulator(
        {"--no-noise", "--background-rate", "1000", "--program-dir", folder});
    ASSERT_TRUE(simulator.path().startsWith("/dev/")) << simulator.path().toStdString();
    QFile ini(folder + "/TARNIVEX.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString settings = QString::fromLatin1(ini.readAll());
    for (const QString& line : QStringList{"InterfaceType=3", "NumberOfFixedSpecs=0",
                                           "NumberOfStageMotors=3", "PortName=" + simulator.path()})
        EXPECT_TRUE(settings.contains(
            QRegularExpression("(?m)^" + QRegularExpression::escape(line) + "\\r?$")))
            << line.toStdString();
    const QString exportFile = root.filePath("run.dat");
    const ProgramRun run = RunVellograph(
        {"--program-dir", folder, "--non-interactive", "--record", "3", "--export", exportFile},
        root.filePath("lock"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QFile file(exportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 4);
    // each scaler's points: spectrometer s counts 1000 × s a second, for the
    // chart's interval of a tenth of the on-peak time (1 s in the demo folder)
    for (int point = 1; point <= 3; ++point) {
        const QStringList values =
            lines[point].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        ASSERT_EQ(values.size(), 10) << lines[point].toStdString();
        for (int s = 1; s <= 5; ++s) {
            EXPECT_DOUBLE_EQ(values[2 * s - 2].toDouble(), point) << lines[point].toStdString();
            EXPECT_NEAR(values[2 * s - 1].toDouble(), 100.0 * s, 1.0) << lines[point].toStdString();
        }
    }
}

TEST(SesameProgram, TheSimulatorKilledInTheMiddleOfAnInquiryGivesOneMessage) {
    ResetProgramState();
    Tables = ReferenceTables{};
    SESAME = SesameState{};
    // the inquiry is never answered: the kill always comes first
    SesameSimulatorProcess simulator({"--fail", "silent@1INQ"});
    ASSERT_TRUE(simulator.path().startsWith("/dev/"));
    Settings.InterfaceType = 3;
    Settings.NumberOfTunableSpecs = 1;
    Settings.CounterTimerType = -1;
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = simulator.path();
    Tables.MotorLabels[1] = "1";
    SESAMEInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag);

    // killed while the driver waits (the first event its wait serves); the
    // loss ends the wait, not its deadline, whose message is the exchange's own
    QTimer::singleShot(0, [&] { ::kill(pid_t(simulator.process().processId()), SIGKILL); });
    SESAMEGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    PumpFor(50);
    for (int tick = 0; tick < 5; ++tick) SESAMEGetMotorStatus(1);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.last().title, "CommSerialPort");
    EXPECT_TRUE(Dialogs().shownMessages.last().text.contains(simulator.path()));
    SESAMECloseInterface();
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
}

TEST(SesameProgram, TheSimulatorsCommandLineAsksForErrorStatuses) {
    ResetProgramState();
    Tables = ReferenceTables{};
    SESAME = SesameState{};
    {
        QProcess refused;
        refused.start(VELLOGRAPH_SESAME_SIM, {"--fail", "status@1"});
        ASSERT_TRUE(refused.waitForFinished(10000));
        EXPECT_EQ(refused.exitCode(), 2);
        EXPECT_TRUE(refused.readAllStandardError().contains(
            "--fail \"status@1\": status needs its value, status=N"));
    }
    SesameSimulatorProcess simulator({"--fail", "status@2=-7:always"});
    ASSERT_TRUE(simulator.path().startsWith("/dev/"));
    Settings.InterfaceType = 3;
    Settings.NumberOfTunableSpecs = 2;
    Settings.CounterTimerType = -1;
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = simulator.path();
    Tables.MotorLabels[1] = "1";
    Tables.MotorLabels[2] = "2";
    SESAMEInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(SESAMEGetMotorStatus(2));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.last().text, "Motor status error, SESAME error number = -7");
    Dialogs().shownMessages.clear();
    EXPECT_TRUE(TickUntil([] { return SESAMEGetMotorStatus(1); }, [] { PumpFor(5); }, 200,
                          "spectrometer 1 at rest"));
    EXPECT_EQ(Dialogs().shownMessages.size(), 0);
    SESAMECloseInterface();
}
