// The program as a user starts it: the real binary with its command line.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList& arguments, const QString& lockFile = {},
                      int timeoutMs = 30000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!lockFile.isEmpty()) env.insert("VELLOGRAPH_LOCK_FILE", lockFile);
    process.setProcessEnvironment(env);
    process.start(VELLOGRAPH_BINARY, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace

TEST(Program, CommandLineAnswersAndRefusals) {
    ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vellograph 5.41\n");

    ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--program-dir DIR"));

    ProgramRun unknown = RunProgram({"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown argument \"--frobnicate\""));

    ProgramRun record = RunProgram({"--record", "ten", "--export", "x.dat"});
    EXPECT_EQ(record.exitCode, 2);
    EXPECT_TRUE(record.err.contains("--record needs a whole number"));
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

TEST(Program, ASecondCopyIsRefusedAndTheFirstGoesOn) {
    QTemporaryDir folder;
    const QString lock = folder.filePath("running.lock");
    const QString programFolder = folder.filePath("prog");
    ASSERT_TRUE(QDir().mkpath(programFolder));

    // the first copy holds the lock while it shows its failure message: use a
    // program folder that makes it stop at its first step, in interactive
    // mode, so that it waits in the message box
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELLOGRAPH_LOCK_FILE", lock);
    first.setProcessEnvironment(env);
    first.start(VELLOGRAPH_BINARY, {"--program-dir", programFolder});
    ASSERT_TRUE(first.waitForStarted(10000));
    for (int i = 0; i < 200 && !QFile::exists(lock); ++i) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(lock));

    ProgramRun second = RunProgram({"--program-dir", programFolder, "--non-interactive"}, lock);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(
        second.err.contains("VELLOGRAPH [warning]: VELLOGRAPH for Windows is already running"))
        << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}
