// The vendor-library foundation: the time model of the simulations, the
// scripted base, the shared error convention, and choosing each library from
// [Libraries] (simulated, a shared library loaded by path, nothing).

#include "interfaces/libraries/vendor_libraries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/settings.h"
#include "interfaces/boards/board_libraries.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/pha_boards.h"
#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/libraries/library_errors.h"
#include "interfaces/libraries/scripted_library.h"
#include "interfaces/libraries/time_model.h"
#include "interfaces/register_drivers.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "test_support.h"
#include "shown_messages.h"

namespace {

// A settable clock handed to TimeModel and ScriptedLibrary, so each test places time exactly by
// assigning testNow.
double testNow = 0;
double TestTime() { return testNow; }

// --- the time model ---

TEST(TimeModelTest, ACounterCountsAtItsRateUntilItsPresetOrItsStop) {
    // The clock is set before the model is built so that starts are timed from 100.
    testNow = 100;
    TimeModel time(TestTime);
    time.setCountRate(200);
    const TimeModel::Key a{1, 0}, b{1, 3};
    time.startCounter(a, 2.0);
    time.startCounter(b, 10.0);
    testNow = 101.5;
    EXPECT_DOUBLE_EQ(time.elapsed(a), 1.5);
    // 1.5 s at a rate of 200 gives 300 counts.
    EXPECT_EQ(time.counts(a), 300);
    EXPECT_FALSE(time.counterDone(a));
    time.stopCounter(b);
    testNow = 105;
    // Counter a stops at its preset of 2.0 s, so it reaches 400 counts however late it is read.
    EXPECT_DOUBLE_EQ(time.elapsed(a), 2.0) << "never beyond its preset";
    EXPECT_EQ(time.counts(a), 400);
    EXPECT_TRUE(time.counterDone(a));
    EXPECT_DOUBLE_EQ(time.elapsed(b), 1.5) << "frozen where the stop found it";
    EXPECT_TRUE(time.counterDone(b));
    // Counters are cleared by the key's first field; a counter that is gone reports itself as not
    // done.
    time.clearCounters(1);
    EXPECT_FALSE(time.hasCounter(a));
    EXPECT_FALSE(time.counterDone(a));
}

TEST(TimeModelTest, AnAxisTravelsAtItsSpeedAndAStopHaltsItWhereItStands) {
    testNow = 0;
    TimeModel time(TestTime);
    const TimeModel::Key x{0, 1};
    // The axis is placed at position 10 with speed 4, so moving to 2 covers 8 units and takes 2 s.
    time.placeAxis(x, 10.0, 4.0);
    EXPECT_FALSE(time.axisMoving(x));
    time.moveAxis(x, 2.0);
    struct Case {
        double at, position;
        bool moving;
    };
    for (const Case c : {Case{0.5, 8.0, true}, Case{1.0, 6.0, true}, Case{2.0, 2.0, false},
                         Case{9.0, 2.0, false}}) {
        testNow = c.at;
        EXPECT_DOUBLE_EQ(time.axisPosition(x), c.position) << "at " << c.at;
        EXPECT_EQ(time.axisMoving(x), c.moving) << "at " << c.at;
    }
    // From 2 toward 12 at 4 per second, the axis is at 6 when stopped at t = 10, and its target
    // becomes 6 as well.
    time.moveAxis(x, 12.0);  // from 2 at t = 9
    testNow = 10.0;
    time.stopAxis(x);
    testNow = 20.0;
    EXPECT_DOUBLE_EQ(time.axisPosition(x), 6.0);
    EXPECT_FALSE(time.axisMoving(x));
    EXPECT_DOUBLE_EQ(time.axisTarget(x), 6.0);
}

// --- the scripted base, through a small library of its own: a stage that
// reads its location into a record and says its last error ---

struct Location {
    int32_t x = 0, y = 0;
};

// Each method first offers the call to enter: a scripted result returns at once, and otherwise the
// simulation runs over the shared TimeModel.
class ScriptedStage : public ScriptedLibrary {
  public:
    // Axis {0, 0} starts at 5 with speed 1, which the later location checks rely on.
    ScriptedStage() : ScriptedLibrary(TestTime) { time().placeAxis({0, 0}, 5, 1); }
    int32_t ReadLocation(int32_t unit, Location& location) {
        double result;
        if (enter("ReadLocation", result, unit)) return static_cast<int32_t>(result);
        // A queued out record, when there is one, replaces the location the simulation would
        // compute.
        if (!takeOut("ReadLocation", location))
            location = {static_cast<int32_t>(time().axisPosition({0, 0})), 0};
        return 1;
    }
    int32_t Move(int32_t unit, float target) {
        double result;
        if (enter("Move", result, unit, target)) return static_cast<int32_t>(result);
        // A negative target fails with error 9 and leaves the axis where it is.
        if (target < 0) {
            setError(9);
            return 0;
        }
        time().moveAxis({0, 0}, target);
        return 1;
    }
    int32_t LastError() {
        double result;
        if (enter("LastError", result)) return static_cast<int32_t>(result);
        // takeError hands back the stored error and clears it, so a second call gives 0.
        return takeError();
    }
};

TEST(ScriptedLibraryTest, CallsAreLoggedAndScriptedResultsAreUsedInTheOrderQueued) {
    testNow = 0;
    ScriptedStage stage;
    // The third argument is how many calls get this result: -5 is used twice and then -6 once.
    stage.scriptResult("Move", -5, 2);
    stage.scriptResult("Move", -6);
    EXPECT_EQ(stage.Move(0, 1.5f), -5);
    EXPECT_EQ(stage.Move(0, 2.0f), -5);
    EXPECT_EQ(stage.Move(0, 2.5f), -6);
    EXPECT_EQ(stage.Move(0, 3.0f), 1) << "the script is used up";
    // A count of -1 keeps giving 7 for every call made here.
    stage.scriptResult("Move", 7, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stage.Move(1, 4.0f), 7);
    // Scripted calls are logged too; each entry is the name followed by the arguments, with 2.0
    // printed as 2.
    EXPECT_EQ(stage.calls(), (QStringList{"Move 0 1.5", "Move 0 2", "Move 0 2.5", "Move 0 3",
                                          "Move 1 4", "Move 1 4", "Move 1 4"}));
    EXPECT_EQ(stage.callCount("Move"), 7);
    EXPECT_EQ(stage.callCount("LastError"), 0);
}

// A simulation serving a long run (a status poll makes several calls a tick)
// keeps a bounded log: the newest calls, never fewer than MaxLoggedCalls.
TEST(ScriptedLibraryTest, TheCallLogKeepsTheNewestCallsAndStaysBounded) {
    testNow = 0;
    ScriptedStage stage;
    constexpr int kMax = ScriptedLibrary::MaxLoggedCalls;
    // Five times the limit forces the log to be trimmed, so the test can check that it stays
    // between kMax and 2 × kMax.
    for (int i = 0; i < 5 * kMax; ++i) stage.Move(0, float(i));
    EXPECT_GE(stage.calls().size(), kMax);
    EXPECT_LE(stage.calls().size(), 2 * kMax);
    EXPECT_EQ(stage.calls().last(), "Move 0 " + QString::number(float(5 * kMax - 1)));
}

TEST(ScriptedLibraryTest, QueuedOutRecordsReplaceTheCallsOwnOnceEach) {
    testNow = 0;
    ScriptedStage stage;
    // The queued records are used in order, one per call.
    stage.queueOut("ReadLocation", Location{11, 12});
    stage.queueOut("ReadLocation", Location{21, 22});
    Location location;
    stage.ReadLocation(0, location);
    EXPECT_EQ(location.x, 11);
    stage.ReadLocation(0, location);
    EXPECT_EQ(location.y, 22);
    stage.ReadLocation(0, location);
    // With the queue empty, the axis position 5 becomes x.
    EXPECT_EQ(location.x, 5) << "the simulation's own record again";
    EXPECT_EQ(location.y, 0);
}

TEST(ScriptedLibraryTest, AnInjectedErrorFailsTheCallAndTheErrorCallReportsItOnce) {
    testNow = 0;
    ScriptedStage stage;
    // Every later Move call still logs; here the next Move returns 0 and leaves 13 for the error
    // call.
    stage.injectError("Move", 0, 13);
    EXPECT_EQ(stage.Move(0, 3.0f), 0);
    EXPECT_EQ(stage.LastError(), 13);
    EXPECT_EQ(stage.LastError(), 0);
    EXPECT_EQ(stage.Move(0, -1.0f), 0) << "the simulation's own failure";
    EXPECT_EQ(stage.LastError(), 9);
    EXPECT_EQ(stage.Move(0, 3.0f), 1);
    testNow = 1.0;
    Location location;
    stage.ReadLocation(0, location);
    // The move to 3 started at t = 0 from 5 at speed 1, so at t = 1 the axis reads 4.
    EXPECT_EQ(location.x, 4) << "the axis travels in the library's time";
}

// --- the error convention ---

class LibraryErrorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program state, the clock and both counters are reset so that no earlier test's
        // dialogs or beam-offs leak into these counts.
        ResetProgramState();
        testNow = 0;
        beamOffs = 0;
        messagesAtBeamOff = -1;
    }
    // Records how many messages had been shown when it ran, so the tests can prove the beam goes
    // off before any message appears.
    static void BeamOff() {
        ++beamOffs;
        messagesAtBeamOff = Dialogs().shownMessages.size();
        Shell.ErrorFlag = true;  // a cup-in that fails on its own is not this failure's message
    }
    static inline int beamOffs = 0;
    static inline qsizetype messagesAtBeamOff = -1;

    ScriptedStage stage;
    // The table holds known texts, a rule that 0 and 11 are not errors, and a fallback text for
    // any other number.
    LibraryErrorTable table{
        {{1, "Unable to load"}, {4, "Device timeout"}},
        [](int32_t n) { return n != 0 && n != 11; },
        [](int32_t n) { return "Unknown stage error (number=" + QString::number(n) + ")"; }};
    // The convention takes the error number from the stage's error call; its title is left empty
    // here, so the procedure name becomes the title.
    LibraryErrorConvention convention{[this] { return stage.LastError(); }, &table, {}, BeamOff};
};

TEST_F(LibraryErrorsTest, TheTableGivesATextForEveryErrorAndNoneForTheNumbersThatAreNone) {
    struct Case {
        int32_t number;
        const char* text;  // null: no error
    };
    for (const Case c : {Case{0, nullptr}, Case{11, nullptr}, Case{1, "Unable to load"},
                         Case{4, "Device timeout"}, Case{-3, "Unknown stage error (number=-3)"}}) {
        const std::optional<QString> text = table.textOf(c.number);
        EXPECT_EQ(text.has_value(), c.text != nullptr) << c.number;
        if (c.text && text) {
            EXPECT_EQ(*text, c.text);
        }
    }
    // A table given only texts treats 0 as no error and uses "Unknown error" plus the number for
    // anything missing.
    const LibraryErrorTable plain{{{2, "Two"}}};
    EXPECT_FALSE(plain.textOf(0).has_value());
    EXPECT_EQ(plain.textOf(2).value_or(""), "Two");
    EXPECT_EQ(plain.textOf(5).value_or(""), "Unknown error 5");
}

TEST_F(LibraryErrorsTest, AFailedCallTakesTheBeamOffBeforeItsOneMessage) {
    stage.injectError("Move", 0, 4);
    // The result 0 makes the convention ask LastError, get 4, turn the beam off, set ErrorFlag and
    // show one Exclamation message.
    EXPECT_FALSE(LibraryCallSucceeded("StageMove", stage.Move(0, 1.0f), convention));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(beamOffs, 1);
    EXPECT_EQ(messagesAtBeamOff, 0) << "the beam is off before anything is shown";
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    const ShownMessage& shown = Dialogs().shownMessages.first();
    EXPECT_EQ(shown.title, "StageMove");
    EXPECT_EQ(shown.text, "Device timeout");
    EXPECT_EQ(shown.buttons, MsgBox::Exclamation);
}

TEST_F(LibraryErrorsTest, WithoutABeamOffOfItsOwnTheDriversHookRunsBeforeTheMessage) {
    // The global hook stands in for the convention's own beamOff once that is nulled.
    SetBeamOffHook(BeamOff);
    convention.beamOff = nullptr;
    stage.injectError("Move", 0, 1);
    EXPECT_FALSE(LibraryCallSucceeded("StageMove", stage.Move(0, 1.0f), convention));
    // The hook is global, so re-registering the drivers puts the program's hook back before later
    // tests run.
    RegisterInterfaceDrivers();  // the program's own hook again
    EXPECT_EQ(beamOffs, 1);
    EXPECT_EQ(messagesAtBeamOff, 0);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.first().text, "Unable to load");
    EXPECT_TRUE(Shell.ErrorFlag);
}

TEST_F(LibraryErrorsTest, ASucceedingCallOrAZeroWithoutAnErrorNumberShowsNothing) {
    EXPECT_TRUE(LibraryCallSucceeded("StageMove", stage.Move(0, 1.0f), convention));
    // A nonzero result counts as success without asking for an error number.
    EXPECT_EQ(stage.callCount("LastError"), 0) << "a result other than 0 needs no error call";
    // A zero result whose error number the table says is not an error passes after exactly one
    // error call.
    stage.injectError("Move", 0, 11);  // 11 is no error for this library
    EXPECT_TRUE(LibraryCallSucceeded("StageMove", stage.Move(0, 1.0f), convention));
    EXPECT_EQ(stage.callCount("LastError"), 1);
    EXPECT_EQ(beamOffs, 0);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(LibraryErrorsTest, TheTitleCanBeMadeFromTheProcedureAndTheErrorCallAskedWhateverTheResult) {
    convention.title = [](const QString& procedure) {
        return "StageErrorMessage (from " + procedure + ")";
    };
    // The failed move leaves error 9 waiting in the stage.
    stage.Move(0, -1.0f);  // the library keeps its error 9 until asked
    // LibraryNoError takes no call result; it asks for the error number directly and reports it.
    EXPECT_FALSE(LibraryNoError("StageGetStatus", convention));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.first().title, "StageErrorMessage (from StageGetStatus)");
    EXPECT_EQ(Dialogs().shownMessages.first().text, "Unknown stage error (number=9)");
    EXPECT_EQ(beamOffs, 1);
}

// --- choosing the libraries ---

class LibraryChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both board libraries are dropped, so nothing is in place until InitLibraries installs
        // one.
        ResetProgramState();
        Log = LogState{};
        CounterTimer = CounterTimerState{};
        PhaBoards = PhaBoardState{};
        UseCounterTimerLibrary(nullptr);
        UsePhaLibrary(nullptr);
        ASSERT_TRUE(folder.isValid());
        // The temporary folder acts as the program folder and holds the INI path named in
        // messages.
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.IniFileName = folder.filePath("TARNIVEX.INI");
        // a TRACOR installation with two tunable spectrometers on the board
        Settings.InterfaceType = 4;
        Settings.NumberOfTunableSpecs = 2;
        Settings.CounterTimerType = 0;
    }
    // The simulated libraries are put back so that later suites find a board in place.
    void TearDown() override { UseSimulatedLibraries(); }

    QStringList texts() const { return ShownMessageLines(); }

    QTemporaryDir folder;
};

TEST_F(LibraryChoiceTest, EachInterfaceNeedsTheLibrariesItCalls) {
    struct Case {
        int type;
        int16_t counterTimerType;
        bool phaPresent, edaxStage;
        QStringList needed;
    };
    // Type 0 needs nothing even with PHA and an EDAX stage. A counter-timer type of -1 drops
    // CounterTimer, and type 8 adds EdaxStage only when that stage is present.
    const Case cases[] = {
        {0, 0, true, true, {}},
        {4, 0, false, false, {"CounterTimer"}},
        {4, -1, false, false, {}},
        {1, 0, true, false, {"CounterTimer", "PHA", "MotionController"}},
        {1, 1, false, false, {"MotionController"}},
        {6, 0, false, false, {"CounterTimer", "SX50"}},
        {8, -1, false, true, {"Elionix", "EdaxStage"}},
        {8, -1, false, false, {"Elionix"}},
    };
    for (const Case& c : cases) {
        Settings.InterfaceType = static_cast<int16_t>(c.type);
        Settings.CounterTimerType = c.counterTimerType;
        Settings.PHAHardwarePresent = c.phaPresent;
        Settings.EdaxStagePresent = c.edaxStage;
        Settings.NumberOfStageMotors = 3;
        EXPECT_EQ(VendorLibrariesNeeded(), c.needed) << "interface " << c.type;
    }
    Settings.NumberOfTunableSpecs = 0;
    Settings.InterfaceType = 4;
    Settings.CounterTimerType = 0;
    // With no tunable spectrometers, type 4 needs no library at all.
    EXPECT_EQ(VendorLibrariesNeeded(), QStringList()) << "no spectrometer counts on the board";
}

TEST_F(LibraryChoiceTest, ANeededLibraryNobodyConfiguredEndsTheStartUpNamingItsKey) {
    // A key for a library the interface does not need cannot stand in for the missing
    // CounterTimer.
    Settings.PHA = "simulated";  // configured, but not this one
    InitLibraries();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    const ShownMessage& shown = Dialogs().shownMessages.first();
    EXPECT_EQ(shown.title, "InitLibraries");
    EXPECT_TRUE(shown.text.contains("set CounterTimer in [Libraries] of " + Settings.IniFileName))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains("counter-timer board")) << shown.text.toStdString();
}

TEST_F(LibraryChoiceTest, WithoutALibraryInPlaceABoardCallFailsNamingTheKey) {
    // No InitLibraries ran, so the board call finds nothing in place and fails with a Critical
    // message.
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 2);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(texts(), QStringList{"TCOpenTimerCounter: No library is in place for CounterTimer in "
                                   "[Libraries]"});
    EXPECT_EQ(Dialogs().shownMessages.first().buttons, MsgBox::Critical);
}

TEST_F(LibraryChoiceTest, SimulatedPutsTheSimulatedBoardInPlaceAndSaysSoInTheLog) {
    // The value is trimmed and matched regardless of case.
    Settings.CounterTimer = "  Simulated ";
    InitLibraries();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_TRUE(dynamic_cast<SimulatedCounterTimer*>(&CounterTimerBoardLibrary()));
    EXPECT_TRUE(Log.PendingLogText.contains(
        "Library for the counter-timer board (DCC20Z32): simulated (CounterTimer in [Libraries])"));
    OpenInterfaceCounterTimer();
    EXPECT_FALSE(Shell.ErrorFlag);
    // A nonzero handle at index 1 shows that the board opened.
    EXPECT_NE(CounterTimer.TCHandles[1], 0);
}

// The simulated board built as a shared library, loaded through the path
// and run by the TC procedures: open, count, stop, read, close.
TEST_F(LibraryChoiceTest, ASharedLibraryGivenByPathRunsTheBoardThroughItsCInterface) {
    // The build supplies the path of the simulated board compiled as a shared library.
    Settings.CounterTimer = VELLOGRAPH_SIM_DCC20;
    InitLibraries();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_FALSE(dynamic_cast<SimulatedCounterTimer*>(&CounterTimerBoardLibrary()))
        << "the program's own simulation is not the one in place";
    EXPECT_TRUE(Log.PendingLogText.contains("Library for the counter-timer board (DCC20Z32): " +
                                            QDir::cleanPath(VELLOGRAPH_SIM_DCC20)));

    OpenInterfaceCounterTimer();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    // A 1000 s count cannot finish during the test, so the first read must report that it is still
    // running.
    TCStartTimerCounter(2, 1000.0f, 100000000);
    ASSERT_FALSE(Shell.ErrorFlag);
    int32_t counts = -1;
    double elapsed = -1;
    EXPECT_FALSE(TCReadTimerCounter(2, counts, elapsed)) << "a count of 1000 s is running";
    EXPECT_GE(elapsed, 0.0);
    TCStopTimerCounter(2);
    EXPECT_TRUE(TCReadTimerCounter(2, counts, elapsed)) << "a stopped count is over";
    EXPECT_GE(counts, 0);
    // This one failure is the test's only message; it names the library function that refused.
    TCStartTimerCounter(7, 1.0f, 10);  // no such counter on one chip: the library refuses
    EXPECT_EQ(texts().value(0), "TCStartTimerCounter: Error returned from DCC20AX_LoadStart");
    CloseInterfaceCounterTimer();
    EXPECT_EQ(CounterTimer.TCHandles[1], 0);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
}

TEST_F(LibraryChoiceTest, TheSimulatedPhaBoardsLoadByPathToo) {
    Settings.InterfaceType = 1;
    Settings.CounterTimerType = 1;
    Settings.PHAHardwarePresent = true;
    Settings.PHAHardwareNumberofBoards = 1;
    Settings.PHAHardwareNumberofChannels = 8;
    // Interface type 1 also needs MotionController, so it is set to simulated so that only the PHA
    // goes by path.
    Settings.MotionController = "simulated";
    Settings.PHA = VELLOGRAPH_SIM_PHA;
    InitLibraries();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    PHAInitHardware("IOMapper1");
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    PHASetPHAHardware(1, 2.0f, 3.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    PHACloseHardware();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(LibraryChoiceTest, ALibraryThatLacksACallIsRefusedAtStartNamingTheCall) {
    Settings.CounterTimer = VELLOGRAPH_DCC20_WITHOUT_READCOUNT;
    InitLibraries();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    const QString text = Dialogs().shownMessages.first().text;
    EXPECT_TRUE(text.endsWith(" does not export DCC20AX_ReadCount")) << text.toStdString();
    EXPECT_TRUE(text.contains("given for CounterTimer in [Libraries]")) << text.toStdString();
    // A library that fails to bind is not kept in place, so the later call still finds none.
    EXPECT_FALSE(dynamic_cast<SimulatedCounterTimer*>(&CounterTimerBoardLibrary()));
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 2);
    EXPECT_TRUE(Dialogs().shownMessages.last().text.startsWith("No library is in place"))
        << "nothing half-bound is left in place";
}

TEST_F(LibraryChoiceTest, APathWithoutAFolderIsTheProgramFoldersFileNeverASearch) {
    // libc is found by a search of the system's folders, never here
    Settings.CounterTimer = "libc.so.6";
    InitLibraries();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(Dialogs().shownMessages.first().text.startsWith(
        "The library " + folder.filePath("libc.so.6") + " given for CounterTimer"))
        << Dialogs().shownMessages.first().text.toStdString();
    EXPECT_TRUE(Dialogs().shownMessages.first().text.contains(" cannot be loaded: "));

    // the program folder's copy of the simulated board is found
    ASSERT_TRUE(QFile::copy(VELLOGRAPH_SIM_DCC20, folder.filePath("dcc20.so")));
    Settings.CounterTimer = "dcc20.so";
    Dialogs().shownMessages.clear();
    InitLibraries();
    EXPECT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
}

TEST_F(LibraryChoiceTest, ALibraryTheInterfaceDoesNotNeedIsNeverLoaded) {
    Settings.InterfaceType = 0;
    // The path does not exist, yet no error arises because type 0 never asks for CounterTimer.
    Settings.CounterTimer = folder.filePath("missing.so");
    InitLibraries();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

}  // namespace
