// Where a program started without --program-dir finds its folder, and a start
// that cannot show its windows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "program_runs.h"

namespace {

using Started = ProcessResult;

// The program started as a user starts it from a terminal: `home` is their
// home folder, with its data folder inside; no display unless `display`.
Started Start(const QStringList& arguments, const QString& home, bool display = false,
              const QString& vellographHome = {}, const QString& xDisplay = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELLOGRAPH_HOME",
                             "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("VELLOGRAPH_LOCK_FILE", home + "/vellograph.lock");
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!vellographHome.isEmpty()) env.insert("VELLOGRAPH_HOME", vellographHome);
    if (!xDisplay.isEmpty()) env.insert("DISPLAY", xDisplay);
    return RunInEnvironment(VELLOGRAPH_BINARY, arguments, 60000, env);
}

// An X display number no server here has: neither its socket nor its lock.
QString AbsentDisplay() {
    for (int number = 90; number < 200; ++number)
        if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
            return QString(":%1").arg(number);
    return {};
}

}  // namespace

// The first start prepares ~/.local/share/vellograph from the demo folder
// beside the program and says so; the next start uses it as it is.
TEST(ProgramFolder, TheFirstStartPreparesTheUsersDataFolder) {
    QTemporaryDir home;
    const QString folder = home.filePath(".local/share/vellograph");
    const Started first = Start({"--move", "X=10"}, home.path());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("vellograph: Prepared the program folder " + folder +
                                     " from the demo folder "))
        << first.out.toStdString();
    for (const char* name : {"TARNIVEX.INI", "MOTORS.DAT", "XLINE.DAT", "POSITION.MDB"})
        EXPECT_TRUE(QFile::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(QDir(folder + "/UserData").exists());
    // the prepared copies are the user's to write
    EXPECT_TRUE(QFileInfo(folder + "/TARNIVEX.INI").isWritable());
    // nothing was left beside the program
    EXPECT_FALSE(QDir(QFileInfo(VELLOGRAPH_BINARY).absolutePath() + "/UserData").exists());

    // a changed file is the user's: the next start keeps it and prepares nothing
    QFile motors(folder + "/GRIDMIN.DAT");
    ASSERT_TRUE(motors.open(QIODevice::WriteOnly | QIODevice::Append));
    motors.write("\r\n");
    motors.close();
    const qint64 size = QFileInfo(folder + "/GRIDMIN.DAT").size();
    const Started second = Start({"--move", "X=20"}, home.path());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains("Prepared")) << second.out.toStdString();
    EXPECT_EQ(QFileInfo(folder + "/GRIDMIN.DAT").size(), size);
}

// $VELLOGRAPH_HOME names the program folder instead.
TEST(ProgramFolder, VellographHomeNamesTheFolder) {
    QTemporaryDir home;
    const QString folder = home.filePath("probe");
    const Started run = Start({"--move", "X=10"}, home.path(), false, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("vellograph: Prepared the program folder " + folder + " "))
        << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/TARNIVEX.INI"));
    EXPECT_FALSE(QDir(home.filePath(".local/share/vellograph")).exists());
}

// With no display and nothing that runs without windows, the program says so
// and ends with exit code 2, a missing --program-dir folder included; it
// prepares no folder for a start that cannot happen.
TEST(ProgramFolder, AStartThatCannotShowWindowsEndsWithExitCode2) {
    QTemporaryDir home;
    const Started plain = Start({}, home.path());
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_TRUE(plain.err.startsWith("vellograph: there is no display to show the windows on"))
        << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains("Reinstalling")) << plain.err.toStdString();
    EXPECT_FALSE(QDir(home.filePath(".local/share/vellograph")).exists());

    // a folder that is not there is named first, with or without a display
    for (bool display : {false, true}) {
        const Started missing =
            Start({"--program-dir", home.filePath("nowhere")}, home.path(), display);
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(missing.err, "vellograph: the program folder " + home.filePath("nowhere") +
                                   " does not exist\n");
    }
}

// A DISPLAY that names a display that does not answer (an ssh login's
// forwarding or a desktop that has gone) is no display either: the same end
// with exit code 2 instead of Qt's abort, and a run that needs no windows
// goes on without them.
TEST(ProgramFolder, ADisplayThatDoesNotAnswerIsNoDisplay) {
    QTemporaryDir home;
    const QString display = AbsentDisplay();
    ASSERT_FALSE(display.isEmpty());
    const Started plain = Start({}, home.path(), false, {}, display);
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_TRUE(plain.err.startsWith("vellograph: the display " + display +
                                     " (DISPLAY) does not answer, so the windows cannot be "
                                     "shown. Start it on the desktop, or run it without windows"))
        << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains("Reinstalling")) << plain.err.toStdString();
    EXPECT_FALSE(QDir(home.filePath(".local/share/vellograph")).exists());

    const Started move = Start({"--move", "X=10"}, home.path(), false, {}, display);
    EXPECT_EQ(move.exitCode, 0) << move.err.toStdString();
    EXPECT_TRUE(move.out.contains("vellograph: moved X=10")) << move.out.toStdString();
}
