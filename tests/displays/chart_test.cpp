// The strip chart on the simulated instrument, driven tick by tick as the
// main window's real-time timer drives it.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include "config/settings.h"
#include "config/tables.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_output.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/output_services.h"
#include "shell/status_auto.h"
#include "test_support.h"

namespace {

class ChartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        DestroyChartWindow();
        Chart = ChartState{};
        ASSERT_TRUE(folder.isValid());
        Settings.OnPeakCountTime = 10.0f;
        ASSERT_TRUE(OpenSimulatedInstrument(folder.path(), 1, 1));
        Dialogs().resetScripted();
    }
    void TearDown() override {
        Shell.ChartAcquisitionRunning = false;
        DestroyChartWindow();
        StatusAutoWindow().hide();
        Clock::useSystem();
    }

    // one tick of the main window's real-time timer
    void tick() {
        Shell.ErrorFlag = false;
        ChartDoChart();
        if (Shell.ErrorFlag) ChartStopChart();
    }
    int processFlag2() const {
        const QList<QByteArray> flags = ReadFile(Settings.ProcessFlagsFile).simplified().split(' ');
        return flags.size() > 1 ? flags[1].toInt() : -1;
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(ChartTest, APointEverySixthTickAt1SecondAnd02SecondTicks) {
    FormCHART& form = ChartWindow();
    EXPECT_EQ(form.TextCountTime[0]->text(), "1");  // a tenth of the on-peak time
    ChartStartChart();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_EQ(processFlag2(), 1);
    EXPECT_FALSE(form.CommandStart->isEnabled());
    EXPECT_TRUE(form.CommandStop->isEnabled());

    QList<int> pointTicks;
    for (int t = 1; t <= 18; ++t) {
        const int64_t before = Chart.Series[1].size();
        tick();
        if (Chart.Series[1].size() > before) pointTicks << t;
    }
    EXPECT_EQ(pointTicks, QList<int>({6, 12, 18}));
    EXPECT_EQ(Chart.Series[2].size(), 3);
    // without noise every count is the peak plus the background at the default current
    EXPECT_NEAR(Chart.Series[1].counts(1), 10010.0f, 1.0f);
    EXPECT_TRUE(
        StatusAutoWindow().Label1->text().startsWith(" 1 Start On Count,  2 Start On Count"));

    form.CommandStopClick();
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 0);
    EXPECT_EQ(Shell.BeamOnSample, !Settings.DefaultBlankBeamFlag);
    EXPECT_TRUE(form.CommandStart->isEnabled());
    EXPECT_FALSE(StatusAutoWindow().isVisible());
}

TEST_F(ChartTest, AfterTwentyFivePointsTheAxisShowsPoints6To25AndTheBarReachesBack) {
    FormCHART& form = ChartWindow();
    form.TextCountTime[0]->setText(".2");
    form.TextCountTime[1]->setText(".2");
    ChartStartChart();
    while (Chart.Series[1].size() < 25) tick();
    EXPECT_EQ(form.leftEdge(0), 6);
    EXPECT_EQ(form.rightEdge(0), 25);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().lower, 6.0);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().upper, 25.0);

    // the recorder keeps every point: past 200 the bar's range grows with the run
    while (Chart.Series[1].size() < 230) tick();
    EXPECT_EQ(form.HScrollChart[0]->maximum(), 230);
    form.HScrollChart[0]->setValue(40);  // scroll back
    EXPECT_EQ(form.leftEdge(0), 21);
    EXPECT_EQ(form.rightEdge(0), 40);
    EXPECT_EQ(form.GraphChart[0]->graph(0)->dataCount(), 20);
}

TEST_F(ChartTest, UntickingAfterStartSkipsTheScalerFromTheNextTick) {
    FormCHART& form = ChartWindow();
    ChartStartChart();
    for (int t = 0; t < 6; ++t) tick();
    EXPECT_EQ(Chart.Series[2].size(), 1);
    form.CheckEnabled[1]->setChecked(false);
    for (int t = 0; t < 12; ++t) tick();
    EXPECT_EQ(Chart.Series[2].size(), 1);
    EXPECT_EQ(Chart.Series[1].size(), 3);
}

TEST_F(ChartTest, TheYRangeGrowsWhileRunningAndIsResetAtStart) {
    ChartWindow();
    ChartStartChart();
    for (int t = 0; t < 6; ++t) tick();
    EXPECT_FLOAT_EQ(Chart.ChartYMin[1], Chart.ChartYMax[1]);
    ChartUpdateGraph(1, 50.0f);
    ChartUpdateGraph(1, 20000.0f);
    ChartUpdateGraph(1, 700.0f);
    EXPECT_FLOAT_EQ(Chart.ChartYMin[1], 50.0f);
    EXPECT_FLOAT_EQ(Chart.ChartYMax[1], 20000.0f);

    ChartWindow().CommandStopClick();
    ChartStartChart();
    EXPECT_FLOAT_EQ(Chart.ChartYMin[1], 1e20f);
    EXPECT_FLOAT_EQ(Chart.ChartYMax[1], -1e20f);
    EXPECT_EQ(Chart.Series[1].size(), 0);
}

TEST_F(ChartTest, AnIntervalOutOfRangeRefusesStart) {
    FormCHART& form = ChartWindow();
    form.TextCountTime[1]->setText("0");
    ChartStartChart();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Count time for strip chart is out of range for scaler  2");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "ChartStartChart");
}

TEST_F(ChartTest, ClosingWhileRunningIsRefusedAndCancelStopsTheRun) {
    FormCHART& form = ChartWindow();
    form.show();
    ChartStartChart();
    QCoreApplication::processEvents();  // the status window activates
    form.close();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Please cancel the acquisition before closing the chart window");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "Chart");

    Shell.CancelRequested = true;  // Cancel in the status window
    tick();
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 0);
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ChartTest, AFailedCountStopsTheCountersButTheRunGoesOn) {
    ChartWindow();
    ChartStartChart();
    tick();
    Demo.DemoInitialized = false;  // the next poll fails
    tick();
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_FALSE(Dialogs().shownMessages.isEmpty());
    // the next tick carries on from the scaler's state
    Demo.DemoInitialized = true;
    for (int t = 0; t < 5; ++t) tick();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Chart.Series[1].size(), 1);
}

TEST_F(ChartTest, ExportWritesTheFileAndAnUnwritableFolderGivesTheMessage) {
    FormCHART& form = ChartWindow();
    form.TextCountTime[0]->setText(".2");
    form.TextCountTime[1]->setText(".2");
    ChartStartChart();
    while (Chart.Series[1].size() < 3) tick();
    form.CommandStopClick();

    Dialogs().fileAnswers.push_back(QString("run.DAT"));
    ChartSaveData();
    EXPECT_FALSE(Shell.ErrorFlag);
    const QList<QByteArray> lines = ReadFile(folder.filePath("run.DAT")).split('\n');
    EXPECT_EQ(lines.size(), 202);  // header, 200 lines, nothing after the last break
    EXPECT_TRUE(lines[3].startsWith(" 3.00000 "));

    ChartWriteData(folder.filePath("no-such-folder/run.DAT"));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.last().title, "ChartWriteData");
    EXPECT_FALSE(HourglassPointerShown());

    {
        FileSizeLimit fullDisk(1000);
        ChartWriteData(folder.filePath("full.DAT"));
    }
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.last().title, "ChartWriteData");
    EXPECT_EQ(Dialogs().shownMessages.last().buttons, MsgBox::Critical);
    EXPECT_FALSE(HourglassPointerShown());
}

TEST_F(ChartTest, TheEnlargedGraphPrintsToAPdf) {
    FormCHART& form = ChartWindow();
    form.TextCountTime[0]->setText(".2");
    ChartStartChart();
    while (Chart.Series[1].size() < 4) tick();
    form.CommandStopClick();

    ChartPrint();  // nothing enlarged: nothing printed, no message
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    form.ChartToggleGraph(true, 0);
    EXPECT_FALSE(form.Row[1]->isVisibleTo(&form));
    const QString pdf = folder.filePath("graph.pdf");
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(pdf);
    ChartPrint();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(ReadFile(pdf).startsWith("%PDF"));
    EXPECT_GT(ReadFile(pdf).size(), 1000);

    form.ChartToggleGraph(true, 1);  // graph 2 holds no points yet
    Chart.Series[2].start();
    ChartPrint();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.last().text, "No Chart data to print");
}

TEST_F(ChartTest, WithTwoScalersThreeRowsShowAndTheMouseReadsSeconds) {
    FormCHART& form = ChartWindow();
    form.show();
    EXPECT_TRUE(form.Row[2]->isVisible());
    EXPECT_FALSE(form.Row[3]->isVisible());
    Chart.ChartIntervals[1] = 0.5f;
    form.showPointerPosition(0, 10.0, 1234.0);
    EXPECT_EQ(form.LabelXPos->text(), "5.00000");
    EXPECT_EQ(form.LabelYPos->text(), "1234.00");
}
