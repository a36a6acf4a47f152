// The program on interface type 2 against the JEOL socket host simulator,
// both started as a lab starts them (README): the simulator prints its port,
// vellograph-make-folder makes the program folder for it, and a command-line
// move records where the host says the axes stand.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "program_runs.h"

namespace {

class JeolSocketProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("jeol");
    }

    // Starts the simulator on a free port; the port it prints, or 0.
    int StartSimulator(const QStringList& arguments) {
        simulator = std::make_unique<SimulatorProcess>(VELLOGRAPH_JEOL_SOCKET_SIM,
                                                       QStringList{"--port", "0"} + arguments);
        const QRegularExpressionMatch m =
            QRegularExpression("^127\\.0\\.0\\.1:(\\d+)$").match(simulator->endpoint());
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    bool MakeFolder(int port) {
        const ProcessResult made = RunToEnd(
            VELLOGRAPH_MAKE_FOLDER, {"--interface", "2", "--port", QString::number(port), folder});
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return made.exitCode == 0;
    }

    ProgramRun Move(const QString& list) {
        return RunProgram({"--program-dir", folder, "--non-interactive", "--move", list},
                          root.filePath("lock"), 60000, Offscreen(root.filePath("lock")));
    }

    QTemporaryDir root;
    QString folder;
    std::unique_ptr<SimulatorProcess> simulator;
};

}  // namespace

TEST_F(JeolSocketProgram, AMoveRecordsTheHostsPositionsInTheCurrentPositionsFile) {
    const int port = StartSimulator({"--position", "1=150", "--position", "X=20"});
    ASSERT_GT(port, 0);
    ASSERT_TRUE(MakeFolder(port));
    QFile ini(folder + "/TARNIVEX.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString settings = QString::fromLatin1(ini.readAll());
    for (const QString& line :
         {QString("InterfaceType=2"), QString("WDS_IPAddress=127.0.0.1"),
          "WDS_ServicePort=" + QString::number(port), QString("NumberOfFixedSpecs=0")})
        EXPECT_TRUE(settings.contains(
            QRegularExpression("(?m)^" + QRegularExpression::escape(line) + "\\r?$")))
            << line.toStdString();

    // the host's own command line moves spectrometer 2 before the program starts
    QProcess& host = simulator->process();
    host.write("place 2 200\n");
    QByteArray said;
    EXPECT_TRUE(WaitWhileRunning(
        host,
        [&] {
            said += host.readAllStandardOutput();
            return said.contains("place 2 to 200\n");
        },
        10000))
        << said.toStdString();

    // the interface moves nothing: what is recorded is where the host says the axes are
    const ProgramRun run = Move("X=10");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 0) << run.err.toStdString();
    const QStringList positions = FileLines(folder + "/TARNIVEX.COR");
    ASSERT_GE(positions.size(), 8);
    // spectrometers 1..5 (the simulator's starts 150, 200, 160, 100, 200), then X, Y, Z
    const double expected[] = {150, 200, 160, 100, 200, 20, 50, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(FirstNumber(positions[i]), expected[i]) << "line " << i + 1;
}

TEST_F(JeolSocketProgram, AStartWhereNothingListensEndsWithItsMessageAndExitCode1) {
    const int port = StartSimulator({});
    ASSERT_GT(port, 0);
    simulator.reset();  // nothing listens on its port any more
    ASSERT_TRUE(MakeFolder(port));
    const ProgramRun run = Move("X=10");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Socket2Error [warning]: Error 10061: Connection refused"))
        << run.err.toStdString();
}
