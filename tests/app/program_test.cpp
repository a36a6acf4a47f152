// The program as a user starts it: the real binary with its command line.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunProgram(const QStringList& arguments, const QString& lockFile = {}, int timeoutMs = 30000) {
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
    Run version = RunProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "vellograph 5.41\n");

    Run help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--program-dir DIR"));

    Run unknown = RunProgram({"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("unknown argument \"--frobnicate\""));

    Run record = RunProgram({"--record", "ten", "--export", "x.dat"});
    EXPECT_EQ(record.exitCode, 2);
    EXPECT_TRUE(record.err.contains("--record needs a whole number"));
}

TEST(Program, AMissingProgramFolderEndsWithExitCode2) {
    QTemporaryDir parent;
    const QString missing = parent.filePath("no-such-folder");
    Run run = RunProgram({"--program-dir", missing, "--non-interactive"}, parent.filePath("lock"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(missing)) << run.err.toStdString();
}
