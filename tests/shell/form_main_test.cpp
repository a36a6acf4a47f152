/*
 * Tests the main window FormMAIN through MainWindowLinks, the callbacks the window calls for
 * start-up steps, timer work, closing the interface and opening other windows. Each test wires
 * only the links it needs and records the calls. FormLoad takes a lock file and refuses a second
 * copy. FormActivate then runs the start-up steps once and starts the three timers, and the timer
 * handlers act on the global Shell flags. Other tests drive the menus and check the dialogs, log,
 * clipboard, printer and file viewer they reach.
 */
#include "shell/form_main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPrinter>
#include <QLabel>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <optional>

#include "config/settings.h"
#include "shell/form_about.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/output_services.h"
#include "menus.h"
#include "pump.h"
#include "test_support.h"

namespace {

// Records the start-up links in the order they run. The step named in failAt sets ErrorFlag and
// every other step clears it, so a failure can be placed at any single step.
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

    // Wires each start-up link and EndProgram to this recorder.
    MainWindowLinks links() {
        MainWindowLinks l;
        l.InitFiles = step("InitFiles");
        l.InitINI = step("InitINI");
        l.InitData = step("InitData");
        l.RecalbLoadCrystalMotorPositions = step("RecalbLoadCrystalMotorPositions");
        // This link notes whether InterfaceReady was already true when it was called; the start-up
        // test expects that it was.
        l.RealTimeInitInterface = [this] {
            calls << (Shell.InterfaceReady ? "RealTimeInitInterface(ready)"
                                           : "RealTimeInitInterface");
            Shell.ErrorFlag = failAt == "RealTimeInitInterface";
        };
        l.RealTimeSetDefaultState = step("RealTimeSetDefaultState");
        l.ChartUpdateForm = step("ChartUpdateForm");
        l.ShowChartWindow = step("ShowChartWindow");
        // exitCode stays -1 unless the window ends the program.
        l.EndProgram = [this](int code) { exitCode = code; };
        return l;
    }
};

class FormMainTest : public ::testing::Test {
  protected:
    // Each test gets fresh program state and log, and an application directory with a trailing
    // slash inside its own temporary folder.
    void SetUp() override {
        ResetProgramState();
        Log = LogState{};
        ASSERT_TRUE(folder.isValid());
        Settings.ApplicationDirectory = folder.path() + "/";
    }
    // Every lock in a test lives in that test's temporary folder, so one test's lock cannot be
    // seen by another.
    QString lockPath() const { return folder.filePath("vellograph.lock"); }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(FormMainTest, StartUpRunsEveryStepInOrderOnceThenStartsTheTimers) {
    Recorder r;
    // Intervals are in seconds here and in milliseconds on the timers: 0.5 becomes 500 and 0.25
    // becomes 250. The process timer also takes the real-time interval.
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
    // The order matches the start-up order, so index i is the step that fails.
    const QStringList steps = {"InitFiles",
                               "InitINI",
                               "InitData",
                               "RecalbLoadCrystalMotorPositions",
                               "RealTimeInitInterface",
                               "RealTimeSetDefaultState"};
    // A failure at step i must leave exactly i + 1 recorded calls and exit code 1. That is one
    // call for InitFiles and six for RealTimeSetDefaultState.
    for (int i = 0; i < steps.size(); ++i) {
        // This clears the flag left by the previous failure. Each window is destroyed at the end
        // of its iteration, and the next FormLoad on the same lock path is expected to succeed.
        ResetProgramState();
        Recorder r;
        r.failAt = steps[i];
        FormMAIN main(r.links());
        ASSERT_TRUE(main.FormLoad(lockPath()));
        main.FormActivate();
        EXPECT_EQ(r.exitCode, 1) << steps[i].toStdString();
        EXPECT_EQ(r.calls.size(), i + 1) << steps[i].toStdString();
        // The timers start only after every step has succeeded.
        EXPECT_FALSE(main.TimerPositionCount->isActive());
        EXPECT_FALSE(main.StartupDone());
    }
}

TEST_F(FormMainTest, ASecondCopyIsRefusedWithTheWarning) {
    Recorder r1, r2;
    FormMAIN first(r1.links());
    ASSERT_TRUE(first.FormLoad(lockPath()));
    // Both windows are in one process, so the refusal names this test's own process number.
    FormMAIN second(r2.links());
    EXPECT_FALSE(second.FormLoad(lockPath()));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "VELLOGRAPH");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    // the running copy is named by its process number, with no advice for another system
    EXPECT_EQ(Dialogs().shownMessages[0].text, AlreadyRunningText(QCoreApplication::applicationPid()));
    EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(
        "VELLOGRAPH is already running (process " +
        QString::number(QCoreApplication::applicationPid()) + ")"));
    EXPECT_FALSE(Dialogs().shownMessages[0].text.contains("Task Manager"));
    // A refused copy runs none of its start-up steps.
    EXPECT_TRUE(r2.calls.isEmpty());
}

// A lock that cannot be made at all is no sign of a running copy: the
// message names the lock file and why, so the user can mend it.
TEST_F(FormMainTest, ALockFileThatCannotBeMadeIsNamedNotTakenForARunningCopy) {
    Recorder r;
    FormMAIN main(r.links());
    // The lock file's folder does not exist, so making the lock fails for a reason other than a
    // running copy.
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
    // The third move step fails by setting ErrorFlag. The chart step always clears it, so only
    // moves get stopped.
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
    // Counts add up across cases. Both steps run only when the interface is ready, no hardware
    // call is busy and automation is not paused. Then the move step runs if a move is in progress
    // and the chart step if acquisition is running. The last case runs one of each.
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
    // With the chart off, the next tick runs only the move step. It is the third move, which fails
    // and brings one MoveStop but no ChartStopChart.
    Shell.ChartAcquisitionRunning = false;
    main.TimerPositionCountTimer();  // the third move step fails
    EXPECT_EQ(moveStops, 1);
    EXPECT_EQ(chartStops, 0);
}

TEST_F(FormMainTest, ATickDeliveredInsideAStepDoesNotRunTheStepAgain) {
    int depth = 0, maxDepth = 0;
    FormMAIN* window = nullptr;
    MainWindowLinks links;
    // The chart step calls the tick handler from inside itself; a depth above 1 would mean the
    // step ran again nested.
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
    // Answers whether process flag 1 or 2 holds the given value, read from the two local
    // variables.
    links.RealtimeProcessFlagsGet = [&](int flag, int value) {
        return (flag == 1 ? flag1 : flag2) == value;
    };
    FormMAIN main(links);
    Shell.InterfaceReady = true;
    Shell.BeamOnSample = true;
    Shell.ProcessAcquisitionActive = true;
    // With flag 1 at 1 and flag 2 at 0, the tick clears both shell flags.
    main.TimerProcessTimer();
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_FALSE(Shell.ProcessAcquisitionActive);

    flag1 = 0;
    flag2 = 1;
    // The flags now read 0 and 1, but a running driver call makes the tick skip its reads. Both
    // shell flags stay clear until HardwareBusy is lowered.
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
    // Samples the timers from inside the close link, showing the interface is closed before the
    // timers stop.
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
    // Flattens each menu into "caption: item | - | item", with "-" for a separator, so the whole
    // layout is compared at once.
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

    // Debug Mode flips on each trigger. Always On Top also sets the window's stays-on-top flag.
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
    // After Select All, Cut empties the log and Paste brings the text back from the clipboard;
    // Clear All empties it again.
    trigger("menuSelectAll");
    trigger("menuCut");
    EXPECT_TRUE(main.TextLog->toPlainText().isEmpty());
    trigger("menuPaste");
    EXPECT_EQ(main.TextLog->toPlainText(), "alpha beta");
    trigger("menuClearAll");
    EXPECT_TRUE(main.TextLog->toPlainText().isEmpty());
}

// Print Setup and Log Window Font ask their dialogs; a cancel changes nothing
// and says nothing, a chosen font is what the next log lines are written in.
TEST_F(FormMainTest, PrintSetupAndTheLogFontAskTheirDialogsAndTakeTheAnswers) {
    FormMAIN main{MainWindowLinks{}};
    auto trigger = [&](const char* name) {
        Shell.ErrorFlag = false;
        main.findChild<QAction*>(name)->trigger();
    };
    // The first print setup is cancelled and sets ErrorFlag; the second is accepted. Both are
    // recorded with their options and as setup only.
    Dialogs().printerAnswers = {false, true};
    trigger("menuPrintSetup");
    EXPECT_TRUE(Shell.ErrorFlag);
    trigger("menuPrintSetup");
    EXPECT_FALSE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 2);
    EXPECT_EQ(Dialogs().shownPrinterDialogs[0].options, 64);
    EXPECT_TRUE(Dialogs().shownPrinterDialogs[0].setupOnly);

    // Cases run in order on one window. The cancel must keep the font the first case chose. A
    // choice with no name keeps that name but takes the size and styles.
    const struct {
        const char* name;
        std::optional<FontChoice> answer;
        bool cancelled;
        FontChoice expected;  // the log font afterwards
    } cases[] = {
        {"a font chosen", FontChoice{"DejaVu Sans Mono", 14, false, true, true, false}, false,
         FontChoice{"DejaVu Sans Mono", 14, false, true, true, false}},
        {"cancelled", std::nullopt, true,
         FontChoice{"DejaVu Sans Mono", 14, false, true, true, false}},
        {"no name: the name is kept", FontChoice{"", 9, true, false, false, true}, false,
         FontChoice{"DejaVu Sans Mono", 9, true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One font answer per case; an empty optional is answered as a cancel.
        Dialogs().fontAnswers = {c.answer};
        trigger("menuLogWindowFont");
        EXPECT_EQ(Shell.ErrorFlag, c.cancelled);
        const FontChoice now{Log.LogWindowFontName,      Log.LogWindowFontSize,
                             Log.LogWindowFontBold,      Log.LogWindowFontItalic,
                             Log.LogWindowFontUnderline, Log.LogWindowFontStrikethru};
        EXPECT_EQ(now.name, c.expected.name);
        EXPECT_EQ(now.size, c.expected.size);
        EXPECT_EQ(now.bold, c.expected.bold);
        EXPECT_EQ(now.italic, c.expected.italic);
        EXPECT_EQ(now.underline, c.expected.underline);
        EXPECT_EQ(now.strikethru, c.expected.strikethru);

        // A line written and dumped after the choice shows whether the log really writes in that
        // font.
        IOWriteLog(c.name);
        IODumpLog();
        // The dumped line ends with a line break, leaving an empty last block, so the written text
        // is in the block before it.
        QTextCursor last(main.TextLog->document()->lastBlock().previous());
        last.movePosition(QTextCursor::EndOfBlock);
        const QTextCharFormat written = last.charFormat();
        EXPECT_EQ(last.block().text(), c.name);
        EXPECT_EQ(written.fontFamilies().toStringList(), QStringList{c.expected.name});
        EXPECT_EQ(written.fontPointSize(), c.expected.size);
        EXPECT_EQ(written.fontWeight() == QFont::Bold, c.expected.bold);
        EXPECT_EQ(written.fontItalic(), c.expected.italic);
        EXPECT_EQ(written.fontUnderline(), c.expected.underline);
        EXPECT_EQ(written.fontStrikeOut(), c.expected.strikethru);
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(FormMainTest, EveryWindowTakesTheHelpTopicOfItsName) {
    // The lookup is cleared right after the windows are built and loaded, so the topics checked
    // below must have been taken by then.
    HelpContextLookup = [](const QString& window) { return window == "FormMAIN" ? 42 : 7; };
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(lockPath()));
    FormABOUT about;
    HelpContextLookup = nullptr;
    EXPECT_EQ(HelpContext(&main), 42);
    EXPECT_EQ(HelpContext(&about), 7);
    // FormLoad also points the help file setting at the user guide.
    EXPECT_EQ(Settings.HelpFileName, UserGuidePath());
}

// Without a guide, F1 and the Help menu say once where it was looked for.
TEST_F(FormMainTest, AMissingHelpFileIsSaidOnceWithWhereItWasLookedFor) {
    // HelpProblemReported is global, so it is cleared here and again at the end to keep other
    // tests unaffected.
    HelpProblemReported = false;
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(lockPath()));
    Settings.HelpFileName = folder.filePath("guide/index.html");
    main.show();
    main.activateWindow();
    // F1 reaches the window only while it is active, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "The user guide index.html was not found in " + folder.filePath("guide"));
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);

    // A second F1 and the Help menu find the same missing guide but add no message.
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    main.findChild<QAction*>("menuHelpOn")->trigger();
    EXPECT_EQ(Dialogs().shownMessages.size(), 1) << "once, not at every F1";
    HelpProblemReported = false;
}

TEST_F(FormMainTest, FileExitClosesTheInterfaceAndTheWindow) {
    Recorder r;
    MainWindowLinks links = r.links();
    int closes = 0;
    links.RealTimeCloseInterface = [&] { ++closes; };
    FormMAIN main(links);
    ASSERT_TRUE(main.FormLoad(lockPath()));
    main.show();
    main.FormActivate();
    // Exit is chosen through the menu bar as a user would, after the window is shown and has
    // started up.
    ChooseMenuItem(main, "menuFile", "menuExit");
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.TimerProcess->isActive());
}

TEST_F(FormMainTest, EditCopyPutsTheSelectedLogOnTheClipboard) {
    FormMAIN main{MainWindowLinks{}};
    main.show();
    main.TextLog->setPlainText("Moving motor 1\nMotor 1 arrived");
    // The clipboard is filled first, so the check shows that Copy replaced it.
    QApplication::clipboard()->setText("something else");
    ChooseMenuItem(main, "menuEdit", "menuSelectAll");
    ChooseMenuItem(main, "menuEdit", "menuCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), "Moving motor 1\nMotor 1 arrived");
    EXPECT_EQ(main.TextLog->toPlainText(), "Moving motor 1\nMotor 1 arrived") << "copy keeps it";
}

TEST_F(FormMainTest, WindowMoveOpensTheMoveWindow) {
    int shown = 0;
    MainWindowLinks links;
    links.ShowMoveWindow = [&] { ++shown; };
    FormMAIN main(links);
    main.show();
    ChooseMenuItem(main, "menuWindow", "menuMove");
    EXPECT_EQ(shown, 1);
}

// Output > Save To Disk Log asks for the file and ticks the item; the log's
// lines go to the file until the item is chosen again; View Disk Log hands a
// copy of the file to the file viewer.
TEST_F(FormMainTest, SaveToDiskLogTicksTheItemAndViewDiskLogShowsTheFile) {
    // Files without a folder go under the user data folder, here the temporary one.
    Settings.UserDataDirectory = folder.path() + "/";
    FormMAIN main{MainWindowLinks{}};
    main.show();
    QAction* save = main.findChild<QAction*>("menuSaveToDiskLog");
    ASSERT_FALSE(save->isChecked());

    const QString diskLog = folder.filePath("session.OUT");
    // The queued file answer is the path that Save To Disk Log opens.
    Dialogs().fileAnswers.push_back(diskLog);
    ChooseMenuItem(main, "menuOutput", "menuSaveToDiskLog");
    EXPECT_TRUE(save->isChecked());
    EXPECT_TRUE(Log.SaveToDiskLog);
    IOWriteLog("Spectrometer 1 at 160.000");
    IODumpLog();

    // the viewer: a command that keeps what it was given to show
    const QString seen = folder.filePath("seen.txt");
    // The viewer is a shell script that copies the file it is given to seen.txt; it is then made
    // executable for the owner.
    const QString viewer = WriteFile(folder.filePath("viewer"), "#!/bin/sh\ncp \"$1\" \"" +
                                                                    seen.toUtf8() + "\"\n");
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Settings.FileViewer = viewer;
    ChooseMenuItem(main, "menuOutput", "menuViewDiskLog");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    // The viewer runs as its own process, so events are pumped until the copy appears.
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo(seen).size() > 0; }));
    // Each logged line reaches the file with a CR LF ending.
    EXPECT_EQ(ReadFile(seen), QByteArray("Spectrometer 1 at 160.000\r\n"));

    // Choosing the item again unticks it and stops the writing; the file keeps only the first
    // line.
    ChooseMenuItem(main, "menuOutput", "menuSaveToDiskLog");
    EXPECT_FALSE(save->isChecked());
    EXPECT_FALSE(Log.SaveToDiskLog);
    IOWriteLog("not in the file");
    IODumpLog();
    EXPECT_EQ(ReadFile(diskLog), QByteArray("Spectrometer 1 at 160.000\r\n"));
}

// Help > About shows what the program is, on this system.
TEST_F(FormMainTest, HelpAboutShowsTheProgramAndItsSystem) {
    // The About text is expected to name the program by this executable name.
    Settings.ExecutableName = "VELLOGRAPH";
    FormMAIN main{MainWindowLinks{}};
    main.show();
    // what the box shows is read when it appears, and OK is pressed then
    struct AboutReader : QObject {
        QString shown;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* about = qobject_cast<QDialog*>(watched);
            if (event->type() == QEvent::Show && about && about->objectName() == "FormABOUT") {
                shown = about->windowTitle() + "\n" +
                        about->findChild<QLabel*>("LabelText")->text();
                // Return is pressed from the event loop after the Show, closing the modal box so
                // ChooseMenuItem can return.
                QTimer::singleShot(0, about, [about] { QTest::keyClick(about, Qt::Key_Return); });
            }
            return false;
        }
    } reader;
    qApp->installEventFilter(&reader);
    ChooseMenuItem(main, "menuHelp", "menuAbout");
    qApp->removeEventFilter(&reader);
    ASSERT_FALSE(reader.shown.isEmpty()) << "the About box did not open";
    EXPECT_TRUE(reader.shown.startsWith("About VELLOGRAPH\nProgram VELLOGRAPH v.  5.41\n"))
        << reader.shown.toStdString();
    // The system part must describe Linux and never mention Windows.
    EXPECT_TRUE(reader.shown.contains("Bit for Linux")) << reader.shown.toStdString();
    EXPECT_FALSE(reader.shown.contains("Windows")) << reader.shown.toStdString();
}

namespace {

// The text of a printed PDF page, as pdftotext reads it.
QString PdfText(const QString& pdf) {
    // Runs pdftotext with "-" to get the page text on standard output, waiting at most 30 seconds.
    // If it does not finish, a note is returned instead, so the content checks fail and show it.
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    if (!text.waitForFinished(30000)) return "(pdftotext did not run)";
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

// File > Print Log asks the print dialog and prints the log's lines; a page
// printed to a PDF file is read back. A second print goes to the next free
// name and leaves the first page as it was; the log names each file.
TEST_F(FormMainTest, FilePrintLogPrintsTheLogsLinesAndKeepsEarlierPrints) {
    FormMAIN main{MainWindowLinks{}};
    main.show();
    AttachLogWindow(main.TextLog);
    main.TextLog->setPlainText("Strip chart started\nSpectrometer 2 at 134.623");
    const QString pdf = folder.filePath("log.pdf");
    // The program's printer writes to a PDF file, and both queued print dialog answers accept.
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(pdf);
    Dialogs().printerAnswers = {true, true};
    ChooseMenuItem(main, "menuFile", "menuPrintLog");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 1);
    const QString first = PdfText(pdf);
    EXPECT_TRUE(first.contains("Strip chart started")) << first.toStdString();
    EXPECT_TRUE(first.contains("Spectrometer 2 at 134.623")) << first.toStdString();
    // The log reports which file the page went to.
    EXPECT_TRUE(Log.PendingLogText.contains("Log printed to the file " + pdf))
        << Log.PendingLogText.toStdString();

    main.TextLog->setPlainText("Strip chart stopped");
    ChooseMenuItem(main, "menuFile", "menuPrintLog");
    ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 2);
    // The second print finds log.pdf taken, so it writes log-2.pdf and leaves the first file as it
    // was.
    const QString second = folder.filePath("log-2.pdf");
    EXPECT_EQ(PdfText(pdf), first) << "the first page was printed over";
    EXPECT_TRUE(PdfText(second).contains("Strip chart stopped")) << PdfText(second).toStdString();
    EXPECT_TRUE(Log.PendingLogText.contains("Log printed to the file " + second))
        << Log.PendingLogText.toStdString();
    // After printing, the printer's output name is back to log.pdf rather than the name actually
    // used.
    EXPECT_EQ(ProgramPrinter().outputFileName(), pdf) << "the next print proposes log-3.pdf";
    // The log window is detached before this test's window is destroyed.
    AttachLogWindow(nullptr);
}
