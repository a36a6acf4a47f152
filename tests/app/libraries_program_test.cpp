// The program as a lab starts it on an interface that calls a vendor
// library: the library comes from [Libraries] of TARNIVEX.INI, and a library
// nobody configured, or one that lacks a call, ends the start-up with one
// message saying which, before anything is opened.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

struct StartResult {
    int exitCode = -1;
    QString err;
};

// The demo folder set up for the TRACOR interface (type 4), whose five
// tunable spectrometers count on the counter-timer board, with the
// [Libraries] key CounterTimer as `counterTimer` (null: no such line).
StartResult StartTracorFolder(const char* counterTimer) {
    QTemporaryDir folder;
    if (!CopyDemoFolder(folder.path())) return {};
    QFile ini(folder.filePath("TARNIVEX.INI"));
    if (!ini.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(ini.readAll());
    ini.close();
    text.replace(QRegularExpression("(?m)^InterfaceType=.*$"), "InterfaceType=4");
    text.replace(QRegularExpression("(?m)^CounterTimer=.*\\n"),
                 counterTimer ? QString("CounterTimer=%1\n").arg(counterTimer) : QString());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    ini.write(text.toLatin1());
    ini.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELLOGRAPH_LOCK_FILE", folder.filePath("lock"));
    program.setProcessEnvironment(env);
    program.start(VELLOGRAPH_BINARY, {"--program-dir", folder.path(), "--non-interactive"});
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardError())};
}

}  // namespace

TEST(LibrariesProgram, AStartWithoutTheCounterTimerKeyEndsNamingTheKey) {
    const StartResult run = StartTracorFolder(nullptr);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("InitLibraries [warning]: No library is configured for the "
                         "counter-timer board (DCC20Z32): set CounterTimer in "
                         "[Libraries] of "))
        << run.err.toStdString();
}

TEST(LibrariesProgram, AStartWithALibraryThatLacksACallEndsNamingTheCall) {
    const StartResult run = StartTracorFolder(VELLOGRAPH_DCC20_WITHOUT_READCOUNT);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("does not export DCC20AX_ReadCount")) << run.err.toStdString();
}
