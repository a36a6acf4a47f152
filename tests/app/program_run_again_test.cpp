// The program run twice in one process, as the program tests run it: the
// second run, on another folder, starts as a first run does, with windows
// made for its own configuration, not the ones the first run left behind.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "folder_maker.h"
#include "program_in_process.h"
#include "program_runs.h"
#include "pump.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/form_main.h"
#include "shell/shell_state.h"

namespace {

// The start-up has run and the strip chart is shown.
bool ProgramUp() {
    auto* main = qobject_cast<FormMAIN*>(ShownWindow("FormMAIN"));
    return main && main->StartupDone() && ShownWindow("FormCHART");
}

}  // namespace

// The first run is on an Elionix folder (one scaler), the second on the demo
// folder (seven): the strip chart of the second shows a count time for each
// of its scalers and Start starts it. The chart window the first run made
// used to stay, with one count time, and Start refused scaler 2's empty box.
TEST(ProgramRunAgain, TheSecondRunsStripChartHasACountTimeForEachOfItsScalers) {
    QTemporaryDir home;
    const QString elionix = home.filePath("elionix");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(8, elionix, {}, error)) << error.toStdString();
    const QString demo = home.filePath("demo");
    ASSERT_TRUE(CopyDemoFolder(demo));

    int firstScalers = 0;
    EXPECT_EQ(RunProgramInProcess(elionix,
                                  [&] {
                                      ASSERT_TRUE(PumpUntil(ProgramUp, 30000));
                                      firstScalers = ScalersInUse();
                                  }),
              0);
    ASSERT_EQ(firstScalers, 1);

    int scalers = 0;
    QStringList countTimes;
    bool started = false;
    QStringList messages;
    EXPECT_EQ(
        RunProgramInProcess(
            demo,
            [&] {
                ASSERT_TRUE(PumpUntil(ProgramUp, 30000));
                DialogService::instance().mode = DialogMode::Scripted;
                scalers = ScalersInUse();
                QWidget* chart = ShownWindow("FormCHART");
                for (int row = 0; row < scalers; ++row) {
                    auto* box = chart->findChild<QLineEdit*>("TextCountTime_" + QString::number(row));
                    countTimes << (box ? box->text() : "<no box>");
                }
                QTest::mouseClick(chart->findChild<QPushButton*>("CommandStart"), Qt::LeftButton);
                started = PumpUntil([] { return Shell.ChartAcquisitionRunning; }, 5000);
                for (const ShownMessage& m : DialogService::instance().shownMessages)
                    messages << m.title + ": " + m.text;
                QTest::mouseClick(chart->findChild<QPushButton*>("CommandStop"), Qt::LeftButton);
                PumpUntil([] { return !Shell.ChartAcquisitionRunning; }, 5000);
            }),
        0);
    EXPECT_EQ(scalers, 7);
    ASSERT_EQ(countTimes.size(), 7);
    for (const QString& shown : countTimes)
        EXPECT_FALSE(shown.trimmed().isEmpty()) << countTimes.join(", ").toStdString();
    EXPECT_TRUE(started) << messages.join("\n").toStdString();
}
