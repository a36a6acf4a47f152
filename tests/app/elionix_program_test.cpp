// The program on interface type 8 as a lab tries it without the instrument:
// vellograph-make-folder makes the folder on the simulated eliwds and EDAX
// stage libraries, a command-line move drives the spectrometer (with a
// crystal change) and the stage, and an unattended recording counts.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

class ElionixProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("elionix");
        const ProcessResult made = RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "8", folder});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }

    ProgramRun Run(const QStringList& arguments) {
        return RunProgram(QStringList{"--program-dir", folder, "--non-interactive"} + arguments,
                          root.filePath("lock"), 60000, Offscreen(root.filePath("lock")));
    }

    QTemporaryDir root;
    QString folder;
};

}  // namespace

TEST_F(ElionixProgram, TheFolderHasOneSpectrometerTheEdaxStageAndBothLibrariesSimulated) {
    QFile ini(folder + "/TARNIVEX.INI");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString settings = QString::fromLatin1(ini.readAll());
    for (const char* line : {"InterfaceType=8", "NumberOfFixedSpecs=0", "NumberOfTunableSpecs=1",
                             "NumberOfStageMotors=3", "EdaxStagePresent=1", "Elionix=simulated",
                             "EdaxStage=simulated"})
        EXPECT_TRUE(settings.contains(
            QRegularExpression("(?m)^" + QRegularExpression::escape(line) + "\\r?$")))
            << line;
    const QStringList scalers = FileLines(folder + "/SCALERS.DAT");
    ASSERT_GT(scalers.size(), 8);
    EXPECT_TRUE(scalers[5].trimmed().startsWith("3 ")) << scalers[5].toStdString();
    EXPECT_TRUE(scalers[6].contains("\"LIF\""));
    EXPECT_TRUE(scalers[8].contains("\"TAP\""));
}

TEST_F(ElionixProgram, AMoveChangesTheCrystalAndDrivesTheStage) {
    const ProgramRun run = Run({"--move", "1=Fe:Ka:PET,X=12.25,Y=30,Z=1.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 0) << run.err.toStdString();
    const QStringList positions = FileLines(folder + "/TARNIVEX.COR");
    ASSERT_GE(positions.size(), 5);
    // the spectrometer is parked at 250 when the interface closes; the stage
    // stands where it was driven, read back from the stage's counts
    EXPECT_EQ(FirstNumber(positions[0]), 250);
    EXPECT_EQ(FirstNumber(positions[1]), 12.25);
    EXPECT_EQ(FirstNumber(positions[2]), 30);
    EXPECT_EQ(FirstNumber(positions[3]), 1.5);
    EXPECT_TRUE(positions.contains("\"PET\"")) << positions.join("|").toStdString();
}

TEST_F(ElionixProgram, AnUnattendedRecordingCountsOnTheSpectrometer) {
    const QString exported = root.filePath("run.txt");
    const ProgramRun run = Run({"--record", "3", "--export", exported});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 0) << run.err.toStdString();
    const QStringList lines = FileLines(exported);
    ASSERT_GE(lines.size(), 4);
    for (int point = 1; point <= 3; ++point) {
        const QStringList values = Numbers(lines[point]);
        ASSERT_EQ(values.size(), 2) << lines[point].toStdString();
        EXPECT_EQ(values[0].toDouble(), point);
        EXPECT_GT(values[1].toDouble(), 0) << "point " << point;
    }
}
