#include "shell/form_main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "config/settings.h"
#include "shell/form_about.h"
#include "shell/help.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

struct Recorder {
    QStringList calls;
    QString failAt;
    int exitCode = -1;

    std::function<void()> step(const QString& name) {
        return [this, name] {
            calls << name;
            Shell.ErrorFlag = (name == failAt);
        };
    }

    MainWindowLinks links() {
        MainWindowLinks l;
        l.InitFiles = step("InitFiles");
        l.InitINI = step("InitINI");
        l.InitData = step("InitData");
        l.RecalbLoadCrystalMotorPositions = step("RecalbLoadCrystalMotorPositions");
        l.RealTimeInitInterface = [this] {
            calls << (Shell.InterfaceReady ? "RealTimeInitInterface(ready)"
                                           : "RealTimeInitInterface");
            Shell.ErrorFlag = failAt == "RealTimeInitInterface";
        };
        l.RealTimeSetDefaultState = step("RealTimeSetDefaultState");
        l.ChartUpdateForm = step("ChartUpdateForm");
        l.ShowChartWindow = step("ShowChartWindow");
        l.EndProgram = [this](int code) { exitCode = code; };
        return l;
    }
};

class FormMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Log = LogState{};
        ASSERT_TRUE(folder.isValid());
        Settings.ApplicationDirectory = folder.path() + "/";
    }
    QString lockPath() const { return folder.filePath("vellograph.lock"); }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(FormMainTest, StartUpRunsEveryStepInOrderOnceThenStartsTheTimers) {
    Recorder r;
    Settings.LogWindowInterval = 0.5f;
    Settings.RealTimeInterval = 0.25f;
    FormMAIN main(r.links());
    ASSERT_TRUE(main.FormLoad(lockPath()));
    main.FormActivate();
    main.FormActivate();  // a second activation repeats nothing
    EXPECT_EQ(r.calls,
              QStringList({"InitFiles", "InitINI", "InitData", "RecalbLoadCrystalMotorPositions",
                           "RealTimeInitInterface(ready)", "RealTimeSetDefaultState",
                           "ChartUpdateForm", "ShowChartWindow"}));
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(main.StartupDone());
    EXPECT_TRUE(Shell.InterfaceReady);
    EXPECT_EQ(main.TimerLogWindow->interval(), 500);
    EXPECT_EQ(main.TimerPositionCount->interval(), 250);
    EXPECT_EQ(main.TimerProcess->interval(), 250);
    EXPECT_TRUE(main.TimerLogWindow->isActive());
    EXPECT_TRUE(main.TimerPositionCount->isActive());
    EXPECT_TRUE(main.TimerProcess->isActive());
}

TEST_F(FormMainTest, AFailingStepEndsTheProgramBeforeTheNextStep) {
    const QStringList steps = {"InitFiles",
                               "InitINI",
                               "InitData",
                               "RecalbLoadCrystalMotorPositions",
                               "RealTimeInitInterface",
                               "RealTimeSetDefaultState"};
    for (int i = 0; i < steps.size(); ++i) {
        ResetProgramState();
        Recorder r;
        r.failAt = steps[i];
        FormMAIN main(r.links());
        ASSERT_TRUE(main.FormLoad(lockPath()));
        main.FormActivate();
        EXPECT_EQ(r.exitCode, 1) << steps[i].toStdString();
        EXPECT_EQ(r.calls.size(), i + 1) << steps[i].toStdString();
        EXPECT_FALSE(main.TimerPositionCount->isActive());
        EXPECT_FALSE(main.StartupDone());
    }
}

TEST_F(FormMainTest, ASecondCopyIsRefusedWithTheWarning) {
    Recorder r1, r2;
    FormMAIN first(r1.links());
    ASSERT_TRUE(first.FormLoad(lockPath()));
    FormMAIN second(r2.links());
    EXPECT_FALSE(second.FormLoad(lockPath()));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "VELLOGRAPH");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_TRUE(
        Dialogs().shownMessages[0].text.startsWith("VELLOGRAPH for Windows is already running"));
    EXPECT_TRUE(r2.calls.isEmpty());
}

// A lock that cannot be made at all is no sign of a running copy: the
// message names the lock file and why, so the user can mend it.
TEST_F(FormMainTest, ALockFileThatCannotBeMadeIsNamedNotTakenForARunningCopy) {
    Recorder r;
    FormMAIN main(r.links());
    const QString lock = folder.filePath("no-such-folder/vellograph.lock");
    EXPECT_FALSE(main.FormLoad(lock));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Unable to create the lock file " + lock + ": the folder " +
                  folder.filePath("no-such-folder") + " does not exist");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_TRUE(r.calls.isEmpty());
}

TEST_F(FormMainTest, TheRealTimeTickRunsOnlyWhenReadyIdleAndNotPaused) {
    int moves = 0, charts = 0, moveStops = 0, chartStops = 0;
    MainWindowLinks links;
    links.MoveDoMove = [&] {
        ++moves;
        Shell.ErrorFlag = moves == 3;
    };
    links.MoveStop = [&] { ++moveStops; };
    links.ChartDoChart = [&] {
        ++charts;
        Shell.ErrorFlag = false;
    };
    links.ChartStopChart = [&] { ++chartStops; };
    FormMAIN main(links);

    struct Case {
        bool ready, busy, paused, move, chart;
        int movesAfter, chartsAfter;
    };
    const Case cases[] = {
        {true, false, false, false, false, 0, 0},  // nothing running: nothing happens
        {false, false, false, true, true, 0, 0},  {true, true, false, true, true, 0, 0},
        {true, false, true, true, true, 0, 0},    {true, false, false, true, false, 1, 0},
        {true, false, false, false, true, 1, 1},  {true, false, false, true, true, 2, 2},
    };
    for (const Case& c : cases) {
        Shell.InterfaceReady = c.ready;
        Shell.HardwareBusy = c.busy;
        Shell.AutomationPaused = c.paused;
        Shell.MoveInProgress = c.move;
        Shell.ChartAcquisitionRunning = c.chart;
        main.TimerPositionCountTimer();
        EXPECT_EQ(moves, c.movesAfter);
        EXPECT_EQ(charts, c.chartsAfter);
    }
    EXPECT_EQ(moveStops, 0);
    Shell.ChartAcquisitionRunning = false;
    main.TimerPositionCountTimer();  // the third move step fails
    EXPECT_EQ(moveStops, 1);
    EXPECT_EQ(chartStops, 0);
}

TEST_F(FormMainTest, ATickDeliveredInsideAStepDoesNotRunTheStepAgain) {
    int depth = 0, maxDepth = 0;
    FormMAIN* window = nullptr;
    MainWindowLinks links;
    links.ChartDoChart = [&] {
        maxDepth = std::max(maxDepth, ++depth);
        window->TimerPositionCountTimer();  // as a yield inside the step would
        --depth;
    };
    FormMAIN main(links);
    window = &main;
    Shell.InterfaceReady = true;
    Shell.ChartAcquisitionRunning = true;
    main.TimerPositionCountTimer();
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(FormMainTest, TheProcessTickReadsTwoFlagsUnlessADriverCallIsRunning) {
    int flag1 = 1, flag2 = 0;
    MainWindowLinks links;
    links.RealtimeProcessFlagsGet = [&](int flag, int value) {
        return (flag == 1 ? flag1 : flag2) == value;
    };
    FormMAIN main(links);
    Shell.InterfaceReady = true;
    Shell.BeamOnSample = true;
    Shell.ProcessAcquisitionActive = true;
    main.TimerProcessTimer();
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_FALSE(Shell.ProcessAcquisitionActive);

    flag1 = 0;
    flag2 = 1;
    Shell.HardwareBusy = true;
    main.TimerProcessTimer();
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_FALSE(Shell.ProcessAcquisitionActive);
    Shell.HardwareBusy = false;
    main.TimerProcessTimer();
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_TRUE(Shell.ProcessAcquisitionActive);
}

TEST_F(FormMainTest, ClosingClosesTheInterfaceWhileTheTimersStillRun) {
    Recorder r;
    bool timersRanAtClose = false;
    FormMAIN* window = nullptr;
    MainWindowLinks links = r.links();
    links.RealTimeCloseInterface = [&] {
        timersRanAtClose = window->TimerLogWindow->isActive() &&
                           window->TimerPositionCount->isActive() &&
                           window->TimerProcess->isActive();
    };
    FormMAIN main(links);
    window = &main;
    ASSERT_TRUE(main.FormLoad(lockPath()));
    main.FormActivate();
    Shell.ChartAcquisitionRunning = true;
    main.close();
    EXPECT_TRUE(timersRanAtClose);
    EXPECT_FALSE(main.TimerLogWindow->isActive());
    EXPECT_FALSE(main.TimerPositionCount->isActive());
    EXPECT_FALSE(main.TimerProcess->isActive());
}

TEST_F(FormMainTest, TheMenusCarryTheirCaptionsSeparatorsAndCheckMarks) {
    FormMAIN main{MainWindowLinks{}};
    QStringList layout;
    for (QAction* top : main.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : top->menu()->actions())
            items << (item->isSeparator() ? QString("-") : item->text());
        layout << top->text() + ": " + items.join(" | ");
    }
    EXPECT_EQ(layout,
              QStringList({"&File: &Faraday Cup Stage Position | - | &Print Log | Print &Setup | "
                           "- | E&xit",
                           "&Edit: Cu&t | &Copy | &Paste | - | &Select All | Clear &All",
                           "&Window: &Strip Chart | &Rate Meter | - | &Move",
                           "&Output: &Log Window Font | &Debug Mode | &Extended Format | &Save To "
                           "Disk Log | &View Disk Log | - | &Always On Top",
                           "&Help: &About VELLOGRAPH | &Help On VELLOGRAPH"}));
    EXPECT_EQ(main.windowTitle(), "Vellograph (Intensity Recording Utility)");

    main.menuDebugMode->trigger();
    EXPECT_TRUE(Shell.DebugMode);
    main.menuDebugMode->trigger();
    EXPECT_FALSE(Shell.DebugMode);
    main.menuExtendedFormat->trigger();
    EXPECT_TRUE(Shell.ExtendedFormat);
    main.menuAlwaysOnTop->trigger();
    EXPECT_TRUE(Settings.FaradayAlwaysOnTop);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(FormMainTest, TheEditMenuWorksOnTheLog) {
    FormMAIN main{MainWindowLinks{}};
    main.TextLog->setPlainText("alpha beta");
    auto trigger = [&](const char* name) { main.findChild<QAction*>(name)->trigger(); };
    trigger("menuSelectAll");
    trigger("menuCut");
    EXPECT_TRUE(main.TextLog->toPlainText().isEmpty());
    trigger("menuPaste");
    EXPECT_EQ(main.TextLog->toPlainText(), "alpha beta");
    trigger("menuClearAll");
    EXPECT_TRUE(main.TextLog->toPlainText().isEmpty());
}

TEST_F(FormMainTest, EveryWindowTakesTheHelpTopicOfItsName) {
    HelpContextLookup = [](const QString& window) { return window == "FormMAIN" ? 42 : 7; };
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(lockPath()));
    FormABOUT about;
    HelpContextLookup = nullptr;
    EXPECT_EQ(HelpContext(&main), 42);
    EXPECT_EQ(HelpContext(&about), 7);
    EXPECT_EQ(Settings.HelpFileName, Settings.ApplicationDirectory + "TARNIVEX.HLP");
    EXPECT_FALSE(ShowHelp());  // no help file in this folder
}

// Without a help file, F1 and the Help menu say once where it was looked for.
TEST_F(FormMainTest, AMissingHelpFileIsSaidOnceWithWhereItWasLookedFor) {
    HelpProblemReported = false;
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(lockPath()));
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "The help file TARNIVEX.HLP was not found in " + folder.path());
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);

    QTest::keyClick(main.TextLog, Qt::Key_F1);
    main.findChild<QAction*>("menuHelpOn")->trigger();
    EXPECT_EQ(Dialogs().shownMessages.size(), 1) << "once, not at every F1";
    HelpProblemReported = false;
}
