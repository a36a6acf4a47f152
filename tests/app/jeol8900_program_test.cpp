// The program on interface type 7 against the JEOL 8900 host simulator
// program, both started as a lab starts them (README): the simulator prints
// its port, vellograph-make-folder makes the program folder for it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "program_runs.h"

namespace {

// Uses the base fixture's simulator, env, folder, program and exportFile; StartSimulator has to
// run before MakeFolder, because the folder is made for the port the simulator printed.
class Jeol8900Program : public ProgramWithSimulatorTest {
  protected:
    Jeol8900Program() : ProgramWithSimulatorTest("jeol") {}

    // Starts the simulator on a free port; the port it prints, or 0.
    int StartSimulator() {
        simulator = std::make_unique<SimulatorProcess>(
            VELLOGRAPH_JEOL8900_SIM,
            QStringList{"--port", "0", "--password", "lab-pw", "--verbose"});
        const QRegularExpressionMatch m =
            QRegularExpression("^127\\.0\\.0\\.1:(\\d+)$").match(simulator->endpoint());
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    bool MakeFolder(int port, const QString& password) {
        QProcess make;
        make.setProcessEnvironment(env);
        make.start(VELLOGRAPH_MAKE_FOLDER, {"--interface", "7", "--port", QString::number(port),
                                            "--password", password, folder});
        // A run still going after 30 s fails the same way as a nonzero exit.
        return make.waitForFinished(30000) && make.exitCode() == 0;
    }
};

}  // namespace

TEST_F(Jeol8900Program, ARecordingWritesTheCountsTheHostSent) {
    const int port = StartSimulator();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(MakeFolder(port, "lab-pw"));
    StartProgram(3);
    ASSERT_TRUE(WaitForEnd(program));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_EQ(program.exitCode(), 0) << err.toStdString();

    // the host's count replies, in order per spectrometer
    QProcess& host = simulator->process();
    // Gives the host up to 200 ms to print its last replies before everything it wrote so far is
    // read.
    host.waitForReadyRead(200);
    const QString sent = QString::fromLocal8Bit(host.readAllStandardOutput());
    std::map<int, std::vector<double>> hostCounts;
    // For a line "> spc_xrcnt READ 3 2 A 1234<CR><LF>", 1234 is appended to hostCounts[2], so each
    // spectrometer's list keeps the host's order.
    const QRegularExpression reply("> spc_xrcnt READ 3 (\\d) \\S+ (\\d+)<CR><LF>");
    for (auto it = reply.globalMatch(sent); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        hostCounts[m.captured(1).toInt()].push_back(m.captured(2).toDouble());
    }
    ASSERT_EQ(hostCounts.size(), 5u) << sent.toStdString();

    QFile file(exportFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 4);
    for (int point = 1; point <= 3; ++point) {
        const QStringList values = Numbers(lines[point]);
        ASSERT_EQ(values.size(), 10) << lines[point].toStdString();
        for (int s = 1; s <= 5; ++s) {
            ASSERT_GE(hostCounts[s].size(), size_t(point));
            // Spectrometer s's count sits at index 2s-1 (s=1 gives 1, s=5 gives 9), and point p
            // must equal the host's p-th reply to that spectrometer.
            EXPECT_EQ(values[2 * s - 1].toDouble(), hostCounts[s][point - 1])
                << "spectrometer " << s << ", point " << point;
        }
    }
    EXPECT_FALSE(sent.contains("lab-pw")) << "the password is never echoed";
}

TEST_F(Jeol8900Program, AStartWhereNothingListensEndsWithItsMessageAndExitCode1) {
    const int port = StartSimulator();
    ASSERT_GT(port, 0);
    // The folder below is still made for this port, so the program's connection is refused.
    simulator.reset();  // nothing listens on its port any more
    ASSERT_TRUE(MakeFolder(port, "lab-pw"));
    StartProgram(3);
    ASSERT_TRUE(WaitForEnd(program));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(MessageCount(err), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains("JeolRloginOpenConnection [warning]: Jeol Rlogin [0]: Connection refused"))
        << err.toStdString();
}
