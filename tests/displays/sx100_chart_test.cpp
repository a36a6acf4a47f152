// The strip chart on the SX100 interface (type 5), whose counts never
// finish: Start ends in the count's bounded wait with its message and the
// beam off, not in a chart that waits for ever, and Stop works.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include "config/settings.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "program_runs.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/status_auto.h"
#include "test_support.h"

namespace {

class SX100ChartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        DestroyChartWindow();
        Chart = ChartState{};
        ASSERT_TRUE(folder.isValid());
        Settings.OnPeakCountTime = 10.0f;
        // the shared files of a program folder, then the SX100 in place of
        // the simulated instrument
        ASSERT_TRUE(OpenSimulatedInstrument(folder.path(), 0, 2));
        RealTimeCloseInterface();
        Settings.InterfaceType = 5;
        Settings.CounterTimerType = -1;
        RealTimeInitInterface();
        ASSERT_FALSE(Shell.ErrorFlag);
        Dialogs().resetScripted();
    }
    void TearDown() override {
        Shell.ChartAcquisitionRunning = false;
        DestroyChartWindow();
        StatusAutoWindow().hide();
        RealTimeCloseInterface();
        Clock::useSystem();
    }
    // one tick of the main window's real-time timer
    void tick() {
        Shell.ErrorFlag = false;
        ChartDoChart();
        if (Shell.ErrorFlag) ChartStopChart();
    }
    int processFlag2() const {
        const QStringList flags = ProcessFlagTexts(QFileInfo(Settings.ProcessFlagsFile).path());
        return flags.size() >= 2 ? flags[1].toInt() : -1;
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(SX100ChartTest, StartEndsInTheCountsBoundWithTheBeamOffAndStopWorks) {
    Settings.DefaultBlankBeamFlag = true;
    FormCHART& form = ChartWindow();
    form.CommandStart->click();
    ASSERT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_TRUE(Shell.BeamOnSample);
    ASSERT_TRUE(TickUntil([] { return !Dialogs().shownMessages.isEmpty(); },
                          [&] {
                              Clock::advance(1.0);
                              tick();
                          },
                          200, "the count's bound"));
    EXPECT_EQ(Dialogs().shownMessages.first().title, "RealTimeGetCounts");
    EXPECT_TRUE(Dialogs().shownMessages.first().text.startsWith("The count on scaler  1 did not "
                                                                "finish within"))
        << Dialogs().shownMessages.first().text.toStdString();
    EXPECT_FALSE(Shell.BeamOnSample);
    // one message for the count, not one a tick
    for (int t = 0; t < 10; ++t) {
        Clock::advance(1.0);
        tick();
    }
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
    form.CommandStop->click();
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 0);
    EXPECT_TRUE(form.CommandStart->isEnabled());
}

TEST_F(SX100ChartTest, StopEndsAChartWhoseCountsNeverFinish) {
    FormCHART& form = ChartWindow();
    form.CommandStart->click();
    ASSERT_TRUE(Shell.ChartAcquisitionRunning);
    for (int t = 0; t < 5; ++t) tick();
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 1);
    form.CommandStop->click();
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 0);
    EXPECT_TRUE(form.CommandStart->isEnabled());
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}
