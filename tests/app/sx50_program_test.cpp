// The program on interface type 6 (the Cameca SX50/SX51) as a lab tries it
// without the instrument: vellograph-make-folder makes the folder on the
// simulated driver library, a command-line move records the rounded target in
// the current-positions file and a recording exports its counts; the
// simulated library built as a shared library serves the same way through
// its C interface.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

// Each test gets its own temporary root holding a folder made by the make-folder tool for
// interface 6; the test methods run the program on that folder and read or edit its TARNIVEX.INI.
class SX50Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal assertion here stops the test before its body runs, so no test works on a
        // missing folder.
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("sx50");
        const ProcessResult made = RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "6", folder});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    ProgramRun Run(const QStringList& arguments) {
        // Every run gets the folder and non-interactive options prepended, so a test passes only
        // its own options; the lock file sits inside the test's own root.
        return RunProgram(QStringList{"--program-dir", folder, "--non-interactive"} + arguments,
                          root.filePath("lock"), 60000, Offscreen(root.filePath("lock")));
    }
    QString Ini() {
        QFile ini(folder + "/TARNIVEX.INI");
        // An unreadable file gives an empty string, so the settings checks then fail instead of
        // crashing.
        return ini.open(QIODevice::ReadOnly) ? QString::fromLatin1(ini.readAll()) : QString();
    }
    void SetIni(const QString& key, const QString& value) {
        QString text = Ini();
        // With (?m), the anchors match at each line, so the whole "key=..." line is replaced; a
        // key absent from the file leaves the text unchanged.
        text.replace(QRegularExpression("(?m)^" + key + "=.*$"), key + "=" + value);
        QFile ini(folder + "/TARNIVEX.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text.toLatin1());
    }

    QTemporaryDir root;
    QString folder;
};

}  // namespace

TEST_F(SX50Program, AMoveOnTheNullBoardLeavesTheRoundedTargetInTheCurrentPositionsFile) {
    const QString settings = Ini();
    // Each expected line must stand alone on its line, with an optional carriage return before the
    // line end.
    for (const char* line : {"InterfaceType=6", "SX50InterfaceBoardType=0", "SX50=simulated",
                             "NumberOfFixedSpecs=0", "NumberOfStageMotors=3"})
        EXPECT_TRUE(settings.contains(QRegularExpression(QString("(?m)^") +
                                                         QRegularExpression::escape(line) +
                                                         "\\r?$")))
            << line;
    const ProgramRun run = Run({"--move", "1=123.4"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = FileLines(folder + "/TARNIVEX.COR");
    ASSERT_FALSE(lines.isEmpty());
    // Motor 1's target of 123.4 is written rounded, as 123 between single spaces, on the file's
    // first line.
    EXPECT_EQ(lines.first(), " 123 ");
}

TEST_F(SX50Program, ARecordingExportsTheCountsOfEverySpectrometer) {
    const QString exported = root.filePath("run.dat");
    const ProgramRun run = Run({"--record", "3", "--export", exported});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = FileLines(exported);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("Time 5")) << lines[0].toStdString();
    for (int point = 1; point <= 3; ++point) {
        const QStringList items = Numbers(lines[point]);
        ASSERT_EQ(items.size(), 10) << lines[point].toStdString();
        // The first column is the point number, then five count columns at positions 1, 3, 5, 7
        // and 9.
        EXPECT_EQ(items[0].toDouble(), point);
        for (int column = 1; column < 10; column += 2)
            EXPECT_GT(items[column].toDouble(), 0.0) << lines[point].toStdString();
    }
}

TEST_F(SX50Program, TheSimulatedLibraryAsASharedLibraryServesTheSameMove) {
    SetIni("SX50", VELLOGRAPH_SIM_SX50);
    const ProgramRun run = Run({"--move", "2=150.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = FileLines(folder + "/TARNIVEX.COR");
    ASSERT_GE(lines.size(), 2);
    // Motor 2 is on the second line, and 150.5 rounds up to 151.
    EXPECT_EQ(lines[1], " 151 ");
}
