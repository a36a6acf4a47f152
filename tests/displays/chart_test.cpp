// The strip chart on the simulated instrument, driven tick by tick as the
// main window's real-time timer drives it.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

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
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/output_services.h"
#include "shell/status_auto.h"
#include "program_runs.h"
#include "shell/window_places.h"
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
        Log = LogState{};
        AttachLogWindow(&logWindow);
    }
    void TearDown() override {
        Shell.ChartAcquisitionRunning = false;
        DestroyChartWindow();
        StatusAutoWindow().hide();
        AttachLogWindow(nullptr);
        Clock::useSystem();
    }

    // one tick of the main window's real-time timer
    void tick() {
        Shell.ErrorFlag = false;
        ChartDoChart();
        if (Shell.ErrorFlag) ChartStopChart();
    }
    // ticks until `done`, failing the test after `maxTicks`
    bool tickUntil(const std::function<bool()>& done, int maxTicks, std::string_view what) {
        return TickUntil(
            done, [this] { tick(); }, maxTicks, what);
    }
    int processFlag(int flag) const {
        const QStringList flags = ProcessFlagTexts(QFileInfo(Settings.ProcessFlagsFile).path());
        return flags.size() >= flag ? flags[flag - 1].toInt() : -1;
    }
    int processFlag2() const { return processFlag(2); }
    // what the log window shows once the pending lines are flushed
    QString logText() {
        IODumpLog();
        return logWindow.toPlainText();
    }

    QTemporaryDir folder;
    QPlainTextEdit logWindow;
};

// The words of a PDF page with their boxes in points (pdftotext -bbox).
QList<QPair<QString, QRectF>> PdfWords(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(30000)) << "pdftotext did not run";
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<QPair<QString, QRectF>> words;
    for (auto m = word.globalMatch(QString::fromUtf8(text.readAllStandardOutput())); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
        const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
        words.append({w.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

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
        ReadLabel(StatusAutoWindow().Label1).startsWith(" 1 Start On Count,  2 Start On Count"));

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
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 25; }, 100, "25 points"));
    EXPECT_EQ(form.leftEdge(0), 6);
    EXPECT_EQ(form.rightEdge(0), 25);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().lower, 6.0);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().upper, 25.0);

    // the recorder keeps every point: past 200 the bar's range grows with the run
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 230; }, 1000, "230 points"));
    EXPECT_EQ(form.HScrollChart[0]->maximum(), 230);
    form.HScrollChart[0]->setValue(40);  // scroll back
    EXPECT_EQ(form.leftEdge(0), 21);
    EXPECT_EQ(form.rightEdge(0), 40);
    EXPECT_EQ(form.GraphChart[0]->graph(0)->dataCount(), 20);
}

TEST_F(ChartTest, TheWidthBarWidensTheRangeFromItsLeftEdgeAndTheNextPointScrollsIt) {
    FormCHART& form = ChartWindow();
    form.show();
    form.TextCountTime[0]->setText(".2");
    ChartStartChart();
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 25; }, 100, "25 points"));
    ASSERT_EQ(form.leftEdge(0), 6);

    QTest::keyClick(form.VScrollChart[0], Qt::Key_PageDown);  // 20 more points wide
    EXPECT_EQ(Chart.ChartVisiblePoints[1], 40);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().lower, 6.0);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().upper, 45.0);
    EXPECT_EQ(form.GraphChart[0]->graph(0)->dataCount(), 20);  // points 6 to 25 so far

    // the newest 40 points now: all 26 there are
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 26; }, 10, "point 26"));
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().lower, 1.0);
    EXPECT_DOUBLE_EQ(form.GraphChart[0]->xAxis->range().upper, 26.0);
    EXPECT_EQ(form.GraphChart[0]->graph(0)->dataCount(), 26);

    // the bar of an unticked scaler changes nothing
    form.CheckEnabled[1]->click();
    QTest::keyClick(form.VScrollChart[1], Qt::Key_PageDown);
    EXPECT_EQ(Chart.ChartVisiblePoints[2], 20);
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

// The next start of the program finds the chart where the user left it, with
// the intervals of the last run that started; TARNIVEX.INI is not touched.
TEST_F(ChartTest, TheNextStartFindsTheWindowAndTheIntervalsAsTheyWere) {
    InstallWindowPlaces();  // as the main window does at start
    ChartUpdateForm();
    FormCHART& form = ChartWindow();
    form.show();
    EXPECT_EQ(form.TextCountTime[0]->text(), "1");  // OnPeakCountTime / 10 the first time
    form.resize(640, 420);
    form.move(60, 70);
    const QRect place(form.frameGeometry().topLeft(), form.size());
    form.TextCountTime[0]->setText("2.5");
    form.TextCountTime[1]->setText(".75");
    form.CommandStart->click();
    ASSERT_TRUE(Shell.ChartAcquisitionRunning);
    form.CommandStop->click();
    form.close();

    // the program ends and starts again: a new window, the chart's state anew
    DestroyChartWindow();
    Chart = ChartState{};
    ChartUpdateForm();
    FormCHART& again = ChartWindow();
    again.show();
    EXPECT_EQ(QRect(again.frameGeometry().topLeft(), again.size()), place);
    EXPECT_EQ(again.TextCountTime[0]->text(), "2.5");
    EXPECT_EQ(again.TextCountTime[1]->text(), ".75");
    // kept in the program's own settings, under the test's XDG config folder
    EXPECT_TRUE(QFile::exists(ProgramSettingsPath()));
    EXPECT_TRUE(ProgramSettingsPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

    // an interval the instrument no longer allows falls back to the default
    const float kept = Settings.OnPeakCountTime;
    OpenProgramSettings()->setValue("chart/intervals", QStringList{"1e9", "x"});
    DestroyChartWindow();
    Chart = ChartState{};
    ChartUpdateForm();
    EXPECT_EQ(ChartWindow().TextCountTime[0]->text(), NumberText(kept / 10.0f).trimmed());
    EXPECT_EQ(ChartWindow().TextCountTime[1]->text(), NumberText(kept / 10.0f).trimmed());
}

// A scaler ticked during a run starts at point 1 like the others, so that its
// time (ordinal x interval) is the time of this run, not of the one before.
TEST_F(ChartTest, AScalerTickedAfterStartBeginsAtPoint1OfTheNewRun) {
    FormCHART& form = ChartWindow();
    form.show();
    form.CommandStart->click();
    ASSERT_TRUE(tickUntil([] { return Chart.Series[2].size() >= 3; }, 30, "3 points"));
    form.CommandStop->click();

    form.CheckEnabled[1]->click();     // scaler 2 out
    Settings.DefaultBeamCurrent *= 2;  // the new run counts twice as much
    form.CommandStart->click();
    ASSERT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(form.GraphChart[1]->graph(0)->dataCount(), 0);  // nothing left of the last run
    for (int t = 0; t < 6; ++t) tick();
    form.CheckEnabled[1]->click();  // scaler 2 back in
    ASSERT_TRUE(tickUntil([] { return Chart.Series[2].size() >= 2; }, 30, "2 points on scaler 2"));
    form.CommandStop->click();
    EXPECT_EQ(Chart.ChartPointCounts[2], 2);
    EXPECT_EQ(form.rightEdge(1), 2);

    Dialogs().fileAnswers.push_back(folder.filePath("run2.DAT"));
    form.CommandExport->click();
    const QList<QByteArray> lines = ReadFile(folder.filePath("run2.DAT")).split('\n');
    ASSERT_EQ(lines.size(), 202);
    EXPECT_TRUE(lines[1].endsWith(" 1.00000  20020.0 \r")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" 2.00000  20020.0 \r")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" .000000  .000000 \r")) << lines[3].toStdString();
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

TEST_F(ChartTest, ClosingWhileRunningIsRefusedAndClosingAfterwardsReleasesTheGraphs) {
    FormCHART& form = ChartWindow();
    form.show();
    form.CommandStart->click();
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 1; }, 10, "a point"));

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"close box", [&] { PressCloseBox(form); }},
        {"Escape", [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        Dialogs().shownMessages.clear();
        StatusAutoWindow().hide();
        close();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(Shell.ChartAcquisitionRunning);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text,
                  "Please cancel the acquisition before closing the chart window");
        EXPECT_EQ(Dialogs().shownMessages[0].title, "Chart");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
        EXPECT_TRUE(StatusAutoWindow().isVisible());
    }

    StatusAutoWindow().Command1->click();  // Cancel
    tick();
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(processFlag2(), 0);
    PressCloseBox(form);
    EXPECT_FALSE(form.isVisible());

    // the window let its graphs go: shown again, it has nothing to export
    form.show();
    Dialogs().shownMessages.clear();
    Dialogs().fileAnswers.push_back(folder.filePath("empty.DAT"));
    form.CommandExport->click();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "No graph data to write to disk");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "ChartWriteData");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("empty.DAT")));
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_EQ(form.GraphChart[0]->graph(0)->dataCount(), 0);
}

// A failed tick stops the counters, puts the beam back to its default state
// and clears process flag 2, but the run goes on from each scaler's state.
TEST_F(ChartTest, AFailedCountStopsTheCountersButTheRunGoesOn) {
    // the run has the beam on the sample; its default state is off
    Settings.DefaultBlankBeamFlag = true;
    Shell.DebugMode = true;
    // the simulated instrument, telling when its counters are stopped
    int counterStops = 0;
    InterfaceDriver driver = InterfaceDriverOf(0);
    driver.StopAllCounters = [&, stop = driver.StopAllCounters] {
        ++counterStops;
        stop();
    };
    ASSERT_TRUE(InstallInterfaceDriver(0, driver));
    ChartWindow();
    ChartStartChart();
    ASSERT_EQ(processFlag2(), 1);
    ASSERT_TRUE(Shell.BeamOnSample);
    ASSERT_EQ(counterStops, 0);
    Demo.DemoNominalBeamCurrent = 0.0f;  // the next count cannot start
    logText();
    logWindow.clear();
    tick();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    EXPECT_EQ(counterStops, 1);
    EXPECT_TRUE(logText().contains("All counters stopped"));
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_EQ(processFlag(1), 1);  // the beam flag the sibling program reads: off the sample
    EXPECT_EQ(processFlag2(), 0);

    // the next tick carries on from the scaler's state (with the beam as it is now)
    Demo.DemoNominalBeamCurrent = Settings.DefaultBeamCurrent;
    for (int t = 0; t < 6; ++t) tick();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Chart.Series[1].size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(counterStops, 1);
}

TEST_F(ChartTest, ExportWritesTheFileAndAnUnwritableFolderGivesTheMessage) {
    FormCHART& form = ChartWindow();
    form.TextCountTime[0]->setText(".2");
    form.TextCountTime[1]->setText(".2");
    ChartStartChart();
    ASSERT_TRUE(tickUntil([] { return Chart.Series[1].size() >= 3; }, 20, "3 points"));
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
    // the system's reason, also when the disk fills part-way through a write
    EXPECT_EQ(Dialogs().shownMessages.last().text,
              "Cannot write " + folder.filePath("full.DAT") + ": " +
                  QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(Dialogs().shownMessages.last().buttons, MsgBox::Critical);
    EXPECT_FALSE(HourglassPointerShown());

    // a full disk: /dev/full refuses every write as a file system with no
    // room left does, and the message gives the system's reason
    ChartWriteData("/dev/full");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.last().text,
              "Cannot write /dev/full: " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

// The printed page is read back as a person would read it: both axes carry
// their numbers at an ordinary print size, and the graph fills the page.
TEST_F(ChartTest, TheEnlargedGraphPrintsAReadablePage) {
    FormCHART& form = ChartWindow();
    form.show();
    ChartStartChart();
    for (float counts : {1000.f, 2500.f, 4000.f, 3000.f}) ChartUpdateGraph(1, counts);
    form.CommandStopClick();

    ChartPrint();  // nothing enlarged: nothing printed, no message
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    form.ChartToggleGraph(true, 0);
    EXPECT_FALSE(form.Row[1]->isVisibleTo(&form));
    const QString pdf = folder.filePath("graph.pdf");
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(pdf);
    form.CommandPrint->click();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());

    QStringList text;
    for (const auto& [word, box] : PdfWords(pdf)) {
        text << word;
        // the size of print, not of a poster (the y title runs upwards)
        EXPECT_GT(std::max(box.width(), box.height()), 5.0) << word.toStdString();
        EXPECT_LT(std::min(box.width(), box.height()), 16.0) << word.toStdString();
    }
    for (const char* expected : {"1", "2", "3", "4", "1000", "2000", "3000", "4000"})
        EXPECT_TRUE(text.contains(expected))
            << expected << " not in: " << text.join(' ').toStdString();
    EXPECT_TRUE(text.contains("Point") && text.contains("Counts")) << text.join(' ').toStdString();

    // the drawing covers most of the page and stays on it
    QProcess render;
    render.start("pdftoppm", {"-r", "30", "-png", "-singlefile", pdf, folder.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000)) << "pdftoppm did not run";
    const QImage page(folder.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    QRect inked;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 160) inked |= QRect(x, y, 1, 1);
    EXPECT_GT(inked.width(), page.width() * 0.8);
    EXPECT_GT(inked.height(), page.height() * 0.8);
    EXPECT_GT(inked.left(), 0);
    EXPECT_LT(inked.right(), page.width() - 1);

    form.ChartToggleGraph(true, 1);  // graph 2 holds no points yet
    form.CommandPrint->click();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "No Chart data to print");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "ChartPrint");
}

// Without a printer the page goes to a PDF file: the log says which, and a
// second print does not overwrite the first.
TEST_F(ChartTest, PrintingToAFileNamesTheFileAndKeepsEarlierPrints) {
    FormCHART& form = ChartWindow();
    ChartStartChart();
    for (float counts : {10.f, 20.f}) ChartUpdateGraph(1, counts);
    form.CommandStopClick();
    form.ChartToggleGraph(true, 0);
    const QString first = folder.filePath("vellograph-print.pdf");
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(first);

    form.CommandPrint->click();
    const QByteArray firstPage = ReadFile(first);
    ASSERT_TRUE(firstPage.startsWith("%PDF"));
    ChartUpdateGraph(1, 30.0f);
    form.CommandPrint->click();
    form.CommandPrint->click();

    const QString second = folder.filePath("vellograph-print-2.pdf");
    const QString third = folder.filePath("vellograph-print-3.pdf");
    EXPECT_EQ(ReadFile(first), firstPage);
    EXPECT_TRUE(ReadFile(second).startsWith("%PDF"));
    EXPECT_TRUE(ReadFile(third).startsWith("%PDF"));
    const QString log = logText();
    for (const QString& file : {first, second, third})
        EXPECT_TRUE(log.contains("Graph printed to the file " + file)) << log.toStdString();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());

    const QString nowhere = folder.filePath("no-such-folder/graph.pdf");
    ProgramPrinter().setOutputFileName(nowhere);
    form.CommandPrint->click();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Cannot write the file " + nowhere);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "ZoomPrintGraph");
    EXPECT_FALSE(logText().contains("Graph printed to the file " + nowhere));
}

// Print asks where to print first: a printer, or the file the dialog proposes
// (the next free name); a cancelled dialog prints nothing and says nothing.
TEST_F(ChartTest, PrintOpensThePrintDialogAndItsCancelPrintsNothing) {
    FormCHART& form = ChartWindow();
    ChartStartChart();
    for (float counts : {10.f, 20.f}) ChartUpdateGraph(1, counts);
    form.CommandStopClick();
    form.ChartToggleGraph(true, 0);
    const QString file = folder.filePath("vellograph-print.pdf");
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(file);

    Dialogs().printerAnswers = {false, true};
    form.CommandPrint->click();
    ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 1);
    EXPECT_EQ(Dialogs().shownPrinterDialogs[0].options & 8, 8);  // one page, no page numbers
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_FALSE(logText().contains("Graph printed"));

    form.CommandPrint->click();
    EXPECT_EQ(Dialogs().shownPrinterDialogs.size(), 2);
    EXPECT_TRUE(ReadFile(file).startsWith("%PDF"));
    EXPECT_TRUE(logText().contains("Graph printed to the file " + file));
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

// A click on a graph enlarges it to the whole window with Print beside it; a
// second click brings every graph back.
TEST_F(ChartTest, AClickOnAGraphEnlargesItAndASecondClickBringsTheOthersBack) {
    FormCHART& form = ChartWindow();
    form.show();
    ASSERT_TRUE(form.Row[0]->isVisibleTo(&form));
    ASSERT_TRUE(form.Row[1]->isVisibleTo(&form));
    QCustomPlot* graph = form.Row[1]->findChild<QCustomPlot*>();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(form.CommandPrint->isVisibleTo(&form));

    QTest::mouseClick(graph, Qt::LeftButton, {}, graph->rect().center());
    EXPECT_FALSE(form.Row[0]->isVisibleTo(&form));
    EXPECT_TRUE(form.Row[1]->isVisibleTo(&form));
    EXPECT_TRUE(form.CommandPrint->isVisibleTo(&form));

    QTest::mouseClick(graph, Qt::LeftButton, {}, graph->rect().center());
    EXPECT_TRUE(form.Row[0]->isVisibleTo(&form));
    EXPECT_TRUE(form.Row[1]->isVisibleTo(&form));
    EXPECT_FALSE(form.CommandPrint->isVisibleTo(&form));
}

// Start while a move runs is refused: the beam is not put on the sample under
// a spectrometer or stage on its way.
TEST_F(ChartTest, StartIsRefusedWhileAMoveRuns) {
    FormCHART& form = ChartWindow();
    form.show();
    RealTimeFaraday(1);
    Shell.MoveInProgress = true;
    QTest::mouseClick(form.CommandStart, Qt::LeftButton);
    EXPECT_FALSE(Shell.ChartAcquisitionRunning);
    EXPECT_FALSE(Shell.BeamOnSample);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "A move is in progress: start the strip chart once it has ended");
    Shell.MoveInProgress = false;
    QTest::mouseClick(form.CommandStart, Qt::LeftButton);
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    form.CommandStopClick();
}
