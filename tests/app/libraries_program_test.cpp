// The program as a lab starts it on an interface that calls a vendor
// library: the library comes from [Libraries] of TARNIVEX.INI, and a library
// nobody configured, or one that lacks a call, ends the start-up with one
// message saying which, before anything is opened.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

// The demo folder set up for the TRACOR interface (type 4), whose five
// tunable spectrometers count on the counter-timer board, with the
// [Libraries] key CounterTimer as `counterTimer` (null: no such line), and
// the program started on it.
ProgramRun StartTracorFolder(const char* counterTimer) {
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
    return RunProgram({"--program-dir", folder.path(), "--non-interactive"},
                      folder.filePath("lock"));
}

}  // namespace

TEST(LibrariesProgram, AStartWithoutTheCounterTimerKeyEndsNamingTheKey) {
    const ProgramRun run = StartTracorFolder(nullptr);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("InitLibraries [warning]: No library is configured for the "
                         "counter-timer board (DCC20Z32): set CounterTimer in "
                         "[Libraries] of "))
        << run.err.toStdString();
}

TEST(LibrariesProgram, AStartWithALibraryThatLacksACallEndsNamingTheCall) {
    const ProgramRun run = StartTracorFolder(VELLOGRAPH_DCC20_WITHOUT_READCOUNT);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(MessageCount(run.err), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("does not export DCC20AX_ReadCount")) << run.err.toStdString();
}
