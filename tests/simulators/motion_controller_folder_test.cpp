// A program folder for the DCX motion controllers (interface type 1) on the
// simulated libraries, as a lab tries it: vellograph-make-folder, then the
// program moving from the command line; and the same folder without a
// MotionController library configured.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

// Opening can fail, for instance when the folder was not made, and then the text is empty, so the
// contains() checks below fail instead of reading anything.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    // The file is truncated before writing. toLatin1 gives one byte per character, so the write
    // succeeds only when the byte count equals text.size().
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toLatin1()) == text.size();
}

}  // namespace

TEST(MotionControllerFolder, MovesFromTheCommandLineAndWritesThePositions) {
    QTemporaryDir root;
    const QString folder = root.filePath("dcx");
    const ProcessResult made = RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "1", folder});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString ini = ReadText(folder + "/TARNIVEX.INI");
    // (?m) makes ^ and $ match at every line, and \r? lets a CRLF file match too.
    EXPECT_TRUE(ini.contains(QRegularExpression("(?m)^InterfaceType=1\\r?$")));
    EXPECT_TRUE(ini.contains(QRegularExpression("(?m)^MotionController=simulated\\r?$")));
    EXPECT_TRUE(ReadText(folder + "/README.txt").contains("MotionController"));

    const QString lock = root.filePath("lock");
    const ProcessResult moved = RunProgram(
        {"--program-dir", folder, "--non-interactive", "--move", "1=150,X=20"}, lock, 90000,
        Offscreen(lock));
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(MessageCount(moved.err), 0) << moved.err.toStdString();
    // TARNIVEX.COR: the nine positions, then their offsets, then the crystals
    const QStringList lines = FileLines(folder + "/TARNIVEX.COR");
    // There are at least 18 lines: nine positions, then nine offsets, and the crystals after them.
    ASSERT_GE(lines.size(), 18);
    // The first position is motor 1, which "1=150" sent to 150.
    EXPECT_DOUBLE_EQ(FirstNumber(lines[0]), 150.0);
    // The sixth position holds X, which "X=20" sent to 20.
    EXPECT_DOUBLE_EQ(FirstNumber(lines[5]), 20.0);
}

TEST(MotionControllerFolder, WithoutAMotionControllerLibraryTheStartEndsNamingTheKey) {
    QTemporaryDir root;
    const QString folder = root.filePath("dcx");
    ASSERT_EQ(RunToEnd(VELLOGRAPH_MAKE_FOLDER, {"--interface", "1", folder}).exitCode, 0);
    QString ini = ReadText(folder + "/TARNIVEX.INI");
    // The key is removed with its line ending, so the folder names no MotionController library at
    // all, rather than giving it an empty value.
    ini.remove(QRegularExpression("(?m)^MotionController=simulated\\r?\\n"));
    ASSERT_TRUE(WriteText(folder + "/TARNIVEX.INI", ini));

    const QString lock = root.filePath("lock");
    const ProcessResult run = RunProgram(
        {"--program-dir", folder, "--non-interactive", "--move", "1=150"}, lock, 60000,
        Offscreen(lock));
    // Exit code 1, with exactly one message, and that message names the missing key and its
    // section.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("InitLibraries [warning]: No library is configured for the DCX "
                                 "motion controllers (mcapi32): set MotionController in "
                                 "[Libraries] of"))
        << run.err.toStdString();
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
}
