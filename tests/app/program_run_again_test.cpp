// The program run twice in one process, as the program tests run it: the
// second run, on another folder, starts as a first run does, with windows
// made for its own configuration, not the ones the first run left behind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/command_line.h"
#include "app/startup_wiring.h"
#include "folder_maker.h"
#include "program_runs.h"
#include "pump.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/form_main.h"
#include "shell/shell_state.h"

namespace {

QWidget* Shown(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// The start-up has run and the strip chart is shown.
bool ProgramUp() {
    auto* main = qobject_cast<FormMAIN*>(Shown("FormMAIN"));
    return main && main->StartupDone() && Shown("FormCHART");
}

// Runs the program on `folder` with no one at the screen (a refusal is a
// line on standard error, not a box that waits); `whileUp` runs once the
// main window and the strip chart are shown, then the main window closes.
int RunOn(const QString& folder, const std::function<void()>& whileUp) {
    QTimer::singleShot(0, [&] {
        if (PumpUntil(ProgramUp, 30000))
            whileUp();
        else
            ADD_FAILURE() << "the program did not come up on " << folder.toStdString();
        if (QWidget* main = Shown("FormMAIN")) main->close();
    });
    CommandLine commandLine;
    commandLine.programDirectory = folder;
    commandLine.nonInteractive = true;
    return RunProgram(commandLine);
}

}  // namespace

// The first run is on an Elionix folder (one scaler), the second on the demo
// folder (seven): the strip chart of the second shows a count time for each
// of its scalers and Start starts it. The chart window the first run made
// used to stay, with one count time, and Start refused scaler 2's empty box.
TEST(ProgramRunAgain, TheSecondRunsStripChartHasACountTimeForEachOfItsScalers) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("VELLOGRAPH_LOCK_FILE", home.filePath("vellograph.lock").toLocal8Bit());
    const QString elionix = home.filePath("elionix");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(8, elionix, {}, error)) << error.toStdString();
    const QString demo = home.filePath("demo");
    ASSERT_TRUE(CopyDemoFolder(demo));

    int firstScalers = 0;
    EXPECT_EQ(RunOn(elionix, [&] { firstScalers = ScalersInUse(); }), 0);
    ASSERT_EQ(firstScalers, 1);

    int scalers = 0;
    QStringList countTimes;
    bool started = false;
    EXPECT_EQ(RunOn(demo,
                    [&] {
                        scalers = ScalersInUse();
                        QWidget* chart = Shown("FormCHART");
                        for (int scaler = 1; scaler <= scalers; ++scaler) {
                            auto* box = chart->findChild<QLineEdit*>("TextCountTime_" +
                                                                     QString::number(scaler - 1));
                            countTimes << (box ? box->text() : "<no box>");
                        }
                        QTest::mouseClick(chart->findChild<QPushButton*>("CommandStart"),
                                          Qt::LeftButton);
                        started = PumpUntil([] { return Shell.ChartAcquisitionRunning; }, 5000);
                    }),
              0);
    DialogService::instance().resetScripted();
    EXPECT_EQ(scalers, 7);
    ASSERT_EQ(countTimes.size(), 7);
    for (const QString& shown : countTimes)
        EXPECT_FALSE(shown.trimmed().isEmpty()) << countTimes.join(", ").toStdString();
    EXPECT_TRUE(started);
}
