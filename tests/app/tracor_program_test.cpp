// The program on interface type 4 against the TRACOR controller's simulator
// program, both started as a lab starts them: the simulator prints its
// terminal, the program folder's PortName names it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <memory>

#include "folder_maker.h"
#include "program_runs.h"
#include "tracor_sim.h"

namespace {

// The demo folder (with its generated files), made a TRACOR folder on `device`.
bool MakeTracorFolder(const QString& folder, const QString& device) {
    QString error;
    const bool made = MakeProgramFolder(4, folder, SimulatorEndpoint::Device(device), error);
    EXPECT_TRUE(made) << error.toStdString();
    return made;
}

class TracorProgram : public ProgramWithSimulatorTest {
  protected:
    TracorProgram() : ProgramWithSimulatorTest("probe") {}

    // Starts the simulator program; the terminal it prints, or empty.
    QString StartSimulator(const QStringList& arguments = {}) {
        simulator = std::make_unique<SimulatorProcess>(VELLOGRAPH_TRACOR_SIM, arguments);
        return simulator->endpoint();
    }
};

TEST_F(TracorProgram, APortNameThatNamesNoDeviceEndsTheStartUpNamingIt) {
    const QString missing = root.filePath("ttyUSB-not-plugged-in");
    ASSERT_TRUE(MakeTracorFolder(folder, missing));
    StartProgram(3);
    ASSERT_TRUE(WaitForEnd(program));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
    EXPECT_EQ(MessageCount(err), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("TRACORInitInterface [")) << err.toStdString();
    EXPECT_TRUE(err.contains(missing)) << err.toStdString();
}

TEST_F(TracorProgram, ARecordingWritesTheSimulatorsCountsAndEndsOnceWhenItGoesAway) {
    const QString device = StartSimulator({"--no-noise"});
    ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();
    ASSERT_TRUE(MakeTracorFolder(folder, device));

    StartProgram(3);
    ASSERT_TRUE(WaitForEnd(program));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_EQ(program.exitCode(), 0) << err.toStdString();
    // each spectrometer stands on its peak: the peak and the background
    // rate over the chart's interval (a tenth of the on-peak count time, 1 s)
    const TracorSimulator::Options rates;
    const QString expected =
        QString::number(std::round((rates.peakRate + rates.backgroundRate) * 0.1));
    const QStringList lines = FileLines(exportFile);
    ASSERT_GE(lines.size(), 4);
    for (int point = 1; point <= 3; ++point) {
        const QStringList values = Numbers(lines[point]);
        ASSERT_EQ(values.size(), 6) << lines[point].toStdString();
        for (int scaler = 0; scaler < 3; ++scaler)
            EXPECT_EQ(values[2 * scaler + 1].toDouble(), expected.toDouble())
                << lines[point].toStdString();
    }

    // the controller goes away in the middle of a long run
    exportFile = root.filePath("long.dat");
    StartProgram(100000);
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(WaitWhileRunning(
        program, [&] { return Numbers(FileLines(exportFile).value(2)).value(0) == "2.00000"; }))
        << "the run never reached its second point";
    ::kill(pid_t(simulator->process().processId()), SIGKILL);
    ASSERT_TRUE(WaitForEnd(program)) << "the program hung on a vanished port";
    const QString gone = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(MessageCount(gone), 1) << gone.toStdString();
    EXPECT_TRUE(gone.contains(device)) << gone.toStdString();
}

// A count the controller answers with an error status ends the run with the
// driver's one message and the beam off, after the interface has done its part.
TEST_F(TracorProgram, AnErrorStatusEndsTheRunWithItsOneMessage) {
    const QString device = StartSimulator({"--fail", "status@26=133"});
    ASSERT_TRUE(device.startsWith("/dev/")) << device.toStdString();
    ASSERT_TRUE(MakeTracorFolder(folder, device));
    StartProgram(100);
    ASSERT_TRUE(WaitForEnd(program));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(MessageCount(err), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains("TRACORGetCounts [warning]: Bad status returned for scaler  3 (Current "
                     "command was aborted from the TN-5600 keyboard STOP button)"))
        << err.toStdString();
    const QStringList flags = ProcessFlagTexts(folder);
    EXPECT_EQ(flags.value(0), "1") << "the beam off the sample";
    EXPECT_EQ(flags.value(1), "0") << "process flag 2 after the run";
}

}  // namespace
