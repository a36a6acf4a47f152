// The SX50 driver over its simulated library: opening by the interface
// board's handle rule, the library's error convention, moves with their
// rounding and deadline, voted positions and counts, crystals, PHA codes,
// the command channels and the recovery of a position read beyond the travel.

#include <gtest/gtest.h>

#include <QStringList>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "interfaces/sx50/simulated_sx50.h"
#include "interfaces/sx50/sx50_interface.h"
#include "interfaces/sx50/sx50_library.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

// Each test installs a SimulatedSX50 that tells time by ProgramClockSeconds, so advancing the
// manual clock drives its moves, counts and crystal flips.
class SX50DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        SX50 = SX50State{};
        Log.PendingLogText.clear();
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
        Clock::useManual(1000.0);
        Configure();
        // Position vectors are indexed from 1, with slot 0 unused: spectrometers start at 100 and
        // 200, and stage axes at 10, 20 and 5.
        auto library = std::make_unique<SimulatedSX50>(ProgramClockSeconds, TwoSpectrometers());
        // The raw pointer is taken before the move, because the unique_ptr is empty once the
        // library owns the simulator.
        sim = library.get();
        UseSX50Library(std::move(library));
    }
    // The interface is closed before the library is removed, so the close still has a library to
    // call, and CancelRequested is cleared for the next test.
    void TearDown() override {
        SX50CloseInterface();
        UseSX50Library(nullptr);
        SX50 = SX50State{};
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Shell.CancelRequested = false;
        Clock::useSystem();
    }

    // Two spectrometers (TAP/LDE1, LIF/PETH) and the stage axes X, Y, Z; the Null board.
    void Configure() {
        Settings.InterfaceType = 6;
        Settings.SX50InterfaceBoardType = 0;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.CounterTimerType = -1;
        // Row 0 is empty so that rows can be indexed by spectrometer number.
        const char* crystals[3][2] = {{}, {"TAP", "LDE1"}, {"LIF", "PETH"}};
        for (int s = 1; s <= 2; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.ScalerCrystalNames[s][1] = crystals[s][0];
            Tables.ScalerCrystalNames[s][2] = crystals[s][1];
            // These factors scale the PHA values: baseline ×2, window ×0.5, gain and bias ×1.
            Tables.BaselineFactors[s] = 2.0f;
            Tables.WindowFactors[s] = 0.5f;
            Tables.GainFactors[s] = 1.0f;
            Tables.BiasFactors[s] = 1.0f;
            Tables.SX50DeadtimeCodes[s] = 3;
            RealTime.CurrentCrystals[s] = crystals[s][0];
        }
        for (int m = 1; m <= 5; ++m) {
            // Gives the labels "WDS 1", "WDS 2", "X", "Y" and "Z".
            Tables.MotorLabels[m] = m <= 2 ? QString("WDS %1").arg(m) : QString("XYZ").mid(m - 3, 1);
            Tables.MotorLowLimits[m] = m <= 2 ? 60.0f : 0.0f;
            Tables.MotorHighLimits[m] = m <= 2 ? 260.0f : 100.0f;
            Tables.MotorBacklashes[m] = 1000.0f;
            Tables.MotorTolerances[m] = 0.0002f;
        }
    }
    static SimulatedSX50Setup TwoSpectrometers() {
        SimulatedSX50Setup setup;
        setup.spectrometers = 2;
        setup.spectrometerPositions = {0, 100, 200};
        setup.stagePositions = {0, 10, 20, 5};
        setup.crystals = {"", "TAP", "LIF"};
        return setup;
    }
    // An open counts as good only if it raised no error flag and showed no message.
    bool Open() {
        SX50InitInterface();
        return !Shell.ErrorFlag && Dialogs().shownMessages.isEmpty();
    }
    int messages() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& last() const { return Dialogs().shownMessages.last(); }
    // Counts the simulator's logged calls of one library function, ignoring their arguments.
    int reads(const char* call) const { return sim->callCount(call); }

    SimulatedSX50* sim = nullptr;
};

}  // namespace

// SX_Initialize must be the first library call, with the pacing value and both device names at the
// end of its argument line.
TEST_F(SX50DriverTest, TheOpenPassesTheConfigurationRecordAndTheDeviceNames) {
    Settings.SX50nPacing = 7;
    Settings.SX50SEMDeviceName = "SEMDEV";
    Settings.SX50WDSDeviceName = "WDSDEV";
    ASSERT_TRUE(Open());
    EXPECT_EQ(sim->calls().first(),
              "SX_Initialize 40 0 0 0 20000 30000 60000 100000 5 7 SEMDEV WDSDEV");
}

// On the Null board (0) a zero handle is good, while on boards 1 and 2 it is refused. A negative
// result is refused on any board, and a nonzero last error after the call is refused even on the
// Null board.
TEST_F(SX50DriverTest, TheOpenFollowsTheHandleRuleOfTheInterfaceBoard) {
    struct Case {
        int16_t board;
        std::optional<double> result;  // the library's answer; none: its own
        int32_t error;                 // the last error number it then reports
        const char* message;           // null: the interface opens
    };
    const Case cases[] = {
        {0, 0.0, 0, nullptr},  // the Null board's handle is 0
        {0, std::nullopt, 0, nullptr},
        {1, std::nullopt, 0, nullptr},
        {1, 0.0, 0, "No handle (zero) returned from SX50 driver"},
        {2, 0.0, 0, "No handle (zero) returned from SX50 driver"},
        {1, -1.0, 0, "Bad handle returned from SX50 driver"},
        {1, -7.0, 0, "Bad return from SX50 driver, error number -7"},
        {0, 0.0, 1, "Unable to load/link to low level driver"},
    };
    for (const Case& c : cases) {
        // 99 in the trace marks a case with no scripted result.
        SCOPED_TRACE(QString("board %1, result %2, error %3")
                         .arg(c.board)
                         .arg(c.result.value_or(99))
                         .arg(c.error)
                         .toStdString());
        // Each case closes the interface and clears the messages first, so every case opens fresh
        // and counts only its own messages.
        SX50CloseInterface();
        Dialogs().shownMessages.clear();
        Settings.SX50InterfaceBoardType = c.board;
        // scriptResult sets only the return value, while injectError also sets the last error
        // number the library then reports.
        if (c.result) {
            if (c.error)
                sim->injectError("SX_Initialize", *c.result, c.error);
            else
                sim->scriptResult("SX_Initialize", *c.result);
        }
        SX50InitInterface();
        if (!c.message) {
            EXPECT_FALSE(Shell.ErrorFlag);
            EXPECT_EQ(messages(), 0);
            EXPECT_TRUE(SX50.SX50HandleInitialized);
            if (c.result) continue;  // a scripted answer opened nothing in the library
            // the interface works on the handle it was given
            SX50Faraday(2);
            EXPECT_FALSE(Shell.ErrorFlag);
            EXPECT_EQ(messages(), 0);
            continue;
        }
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, "SX50InitInterface");
        EXPECT_EQ(last().text, c.message);
        EXPECT_FALSE(SX50.SX50HandleInitialized);
    }
}

// The handle check comes before any library call, so no load reaches the simulator.
TEST_F(SX50DriverTest, NothingRunsBeforeTheInterfaceIsOpen) {
    SX50MoveMotor(1, 100.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "SX50MoveMotor");
    EXPECT_EQ(last().text, "SX50 interface handle is not initialized");
    EXPECT_EQ(reads("SX_LoadSpectroAbs"), 0);
}

// A zero return counts as an error only when the library's last error is nonzero; error 5 appears
// with its text, and the Faraday cup is inserted first.
TEST_F(SX50DriverTest, AZeroResultWithLastErrorZeroIsNoErrorAndAPositiveOneIsShownWithTheCupIn) {
    ASSERT_TRUE(Open());
    SX50Faraday(2);
    ASSERT_FALSE(sim->faradayInserted());
    sim->scriptResult("SX_StartSpectro", 0.0);
    SX50MoveMotor(1, 150.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messages(), 0);
    EXPECT_FALSE(sim->faradayInserted());

    sim->injectError("SX_StartSpectro", 0.0, 5);
    SX50MoveMotor(1, 150.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "SX50MoveMotor");
    EXPECT_EQ(last().text, "Function level time out");
    EXPECT_TRUE(sim->faradayInserted()) << "the cup goes in before the message";
}

TEST_F(SX50DriverTest, AMoveLoadsTheRoundedTargetAndStartsTheAxis) {
    ASSERT_TRUE(Open());
    struct Case {
        int16_t motor;
        float target;
        const char* load;
        const char* start;
    };
    for (const Case c : {Case{1, 123.4f, "SX_LoadSpectroAbs 1 123", "SX_StartSpectro 0 1"},
                         Case{2, 123.5f, "SX_LoadSpectroAbs 2 124", "SX_StartSpectro 0 2"},
                         Case{3, 12.5f, "SX_LoadStageAbs 1 13", "SX_StartStage 0 1"},
                         Case{5, 7.2f, "SX_LoadStageAbs 3 7", "SX_StartStage 0 3"}}) {
        SCOPED_TRACE(c.load);
        sim->clearCalls();
        SX50MoveMotor(c.motor, c.target);
        ASSERT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(sim->calls(), (QStringList{c.load, c.start}));
    }
}

TEST_F(SX50DriverTest, AMoveAndItsPositionGoThroughTheInstrumentLayer) {
    ASSERT_TRUE(Open());
    RealTimeMoveMotor(1, 123.4f);
    ASSERT_FALSE(Shell.ErrorFlag);
    bool done = false;
    // Polls every half second for up to 100 ticks until the move reports done.
    ASSERT_TRUE(TickUntil([&] { return done; },
                          [&] {
                              Clock::advance(0.5);
                              RealTimeGetMotorStatus(1, done);
                              ASSERT_FALSE(Shell.ErrorFlag);
                          },
                          100, "the move to 123"));
    // The position read back is the rounded target 123, not the 123.4 that was asked for.
    EXPECT_EQ(RealTime.MotorPositions[1], 123.0f);
}

// With the status held at moving, a poll 99 s after the move is still quiet, but one at 101 s
// raises the timeout and inserts the cup.
TEST_F(SX50DriverTest, AMoveNotDoneWithinOneHundredSecondsTimesOutWithTheCupIn) {
    ASSERT_TRUE(Open());
    SX50Faraday(2);
    SX50MoveMotor(2, 150.0f);
    sim->holdStatus(false, 2, SX50MotionStatus, 1);
    Clock::advance(99.0);
    EXPECT_FALSE(SX50GetMotorStatus(2));
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messages(), 0);
    Clock::advance(2.0);
    EXPECT_FALSE(SX50GetMotorStatus(2));
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "SX50GetMotorStatus");
    EXPECT_EQ(last().text, "Motor move on motor  2 timed out");
    EXPECT_TRUE(sim->faradayInserted());

    // a move that finishes clears its deadline
    Dialogs().shownMessages.clear();
    // Releasing the hold lets motor 3 finish within 30 s; after that even 200 more seconds raise
    // nothing, because the finished move's deadline was reset to 0.
    sim->holdStatus(false, 2, SX50MotionStatus, std::nullopt);
    SX50MoveMotor(3, 50.0f);
    Clock::advance(30.0);
    EXPECT_TRUE(SX50GetMotorStatus(3));
    Clock::advance(200.0);
    EXPECT_TRUE(SX50GetMotorStatus(3));
    EXPECT_EQ(messages(), 0);
    EXPECT_EQ(SX50.SX50MotionDeadlines[3], 0.0);
}

// Without voting a position is one read and no status read. With voting, an idle motor gets two
// position reads and two status reads, and a moving motor one of each.
TEST_F(SX50DriverTest, WithoutVotingAPositionIsReadOnceWithVotingAFinishedStatusIsReadTwice) {
    ASSERT_TRUE(Open());
    sim->clearCalls();
    EXPECT_EQ(SX50GetMotorPosition(1), 100.0f);
    EXPECT_EQ(reads("SX_ReadSpectroPos"), 1);
    EXPECT_EQ(reads("SX_ReadSpectroStatus"), 0);

    Settings.SX50UseTripleRedundancyMotor = true;
    sim->clearCalls();
    EXPECT_EQ(SX50GetMotorPosition(1), 100.0f);
    EXPECT_EQ(reads("SX_ReadSpectroPos"), 2);
    EXPECT_EQ(reads("SX_ReadSpectroStatus"), 2) << "a finished status is confirmed";

    // a motor still moving: one reading is the result
    SX50MoveMotor(1, 200.0f);
    Clock::advance(0.5);
    sim->clearCalls();
    SX50GetMotorPosition(1);
    EXPECT_EQ(reads("SX_ReadSpectroPos"), 1);
    EXPECT_EQ(reads("SX_ReadSpectroStatus"), 1);

    // a second status read that says "moving" makes the motor not done
    Clock::advance(100.0);
    // Two queued status answers that disagree, the second meaning moving, make the motor not done.
    sim->queueOut("SX_ReadSpectroStatus", int32_t(0));
    sim->queueOut("SX_ReadSpectroStatus", int32_t(1));
    EXPECT_FALSE(SX50GetMotorStatus(1));
}

// When two readings differ (100 and 100.001) a third settles the vote and 100.001 is stored; in
// debug mode the log shows both readings.
TEST_F(SX50DriverTest, ADisagreementIsSettledByAThirdOpinionAndLoggedInDebugMode) {
    ASSERT_TRUE(Open());
    Settings.SX50UseTripleRedundancyMotor = true;
    Shell.DebugMode = true;
    for (double p : {100.0, 100.001, 100.001}) sim->queueOut("SX_ReadSpectroPos", p);
    RealTimeGetMotorPosition(1);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(RealTime.MotorPositions[1], 100.001f);
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetMotorPosition- get position for spectrometer  1 requires a third "
        "opinion (dpos1=  100 dpos2=  100.001)"))
        << Log.PendingLogText.toStdString();

    // three different opinions on a stage axis: the fourth reading
    Log.PendingLogText.clear();
    // Ten, eleven and twelve all differ, so a fourth reading, 13, is used and both warnings are
    // logged.
    for (double p : {10.0, 11.0, 12.0, 13.0}) sim->queueOut("SX_ReadStagePos", p);
    RealTimeGetMotorPosition(3);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(RealTime.MotorPositions[3], 13.0f);
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetMotorPosition- get position for motor  3 requires a third opinion\r\n"));
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetMotorPosition- get position for motor  3 received three different "
        "opinions\r\n"));

    // nothing is logged outside debug mode
    Shell.DebugMode = false;
    Log.PendingLogText.clear();
    for (double p : {100.0, 100.001, 100.001}) sim->queueOut("SX_ReadSpectroPos", p);
    RealTimeGetMotorPosition(1);
    // Outside debug mode the same disagreement is still settled, but nothing is logged.
    EXPECT_FALSE(Log.PendingLogText.contains("WARNING"));
}

TEST_F(SX50DriverTest, ACountReportsItsTimeAndCountsAndAnElapsedTimeOfZeroAsOneTenThousandth) {
    ASSERT_TRUE(Open());
    float preset = 2.0f;
    SX50StartCounts(1, preset, 100000, 0, SampleSetup{});
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(sim->calls().contains("SX_LoadCounter 0 1 2 100000"));
    EXPECT_TRUE(sim->calls().contains("SX_StartTimer 0 1"));
    float counts = -1, time = -1;
    Clock::advance(1.0);
    EXPECT_FALSE(SX50GetCounts(1, counts, time, 0));
    EXPECT_EQ(time, 1.0f);
    EXPECT_EQ(counts, 1000.0f);
    Clock::advance(1.5);
    EXPECT_TRUE(SX50GetCounts(1, counts, time, 0));
    EXPECT_EQ(time, 2.0f);
    EXPECT_EQ(counts, 2000.0f);

    // A timer reading of zero is reported as 0.0001.
    sim->queueOut("SX_ReadTimer", 0.0f);
    SX50GetCounts(1, counts, time, 0);
    EXPECT_EQ(time, 0.0001f);
}

// Times 1.0, 1.5, 1.5 settle on 1.5, and two agreeing counts give 1000; voting also reads the
// spectrometer status twice.
TEST_F(SX50DriverTest, VotedCountsTakeTheThirdOpinionOfTimeAndCounts) {
    ASSERT_TRUE(Open());
    Settings.SX50UseTripleRedundancyCounter = true;
    Shell.DebugMode = true;
    float preset = 1.0f;
    SX50StartCounts(2, preset, 100000, 0, SampleSetup{});
    Clock::advance(2.0);
    for (float t : {1.0f, 1.5f, 1.5f}) sim->queueOut("SX_ReadTimer", t);
    for (int32_t c : {1000, 1000}) sim->queueOut("SX_ReadCounter", c);
    float counts = 0, time = 0;
    EXPECT_TRUE(SX50GetCounts(2, counts, time, 0));
    EXPECT_EQ(time, 1.5f);
    EXPECT_EQ(counts, 1000.0f);
    EXPECT_EQ(reads("SX_ReadSpectroStatus"), 2);
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetCounts- get time for scaler  2 requires a third opinion (counttime1=  1 "
        "counttime2=  1.5)"));

    // Four queued counts that all differ give 40, the fourth reading; the timer reads here are not
    // queued, so they come from the simulator.
    for (int32_t c : {10, 20, 30, 40}) sim->queueOut("SX_ReadCounter", c);
    EXPECT_TRUE(SX50GetCounts(2, counts, time, 0));
    EXPECT_EQ(counts, 40.0f);
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetCounts: get count for scaler  2 requires a third opinion (ncount1=  10 "
        "ncount2=  20)"));
    // The count warnings use "-" in one place and ":" in the other, and the test pins both texts
    // exactly.
    EXPECT_TRUE(Log.PendingLogText.contains(
        "WARNING in SX50GetCounts- get count for scaler  2 received three different opinions "
        "(ncount1=  10 ncount2=  20 ncount3=  30)"));
}

// Both scalers' timers stop, the post-acquire string goes out trimmed on the SEM channel and its
// reply is read once; with ColumnConditionMethod 1 the string is not sent.
TEST_F(SX50DriverTest, StoppingTheCountersSendsThePostAcquireStringOnTheSEMChannel) {
    Settings.SX50PostAcquireString = "  beam off ";
    ASSERT_TRUE(Open());
    SX50StopAllCounters();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(sim->calls().contains("SX_StopTimer 0 1"));
    EXPECT_TRUE(sim->calls().contains("SX_StopTimer 0 2"));
    EXPECT_EQ(sim->semCommands(), QStringList{"beam off"});
    EXPECT_EQ(reads("SX_ReadSEM"), 1);

    Settings.ColumnConditionMethod = 1;
    SX50StopAllCounters();
    EXPECT_EQ(sim->semCommands().size(), 1) << "not with the other column condition method";
}

TEST_F(SX50DriverTest, TheScanRotationIsSetWhenTheInterfaceOpens) {
    Settings.ScanRotationPresent = true;
    Settings.ScanRotation = 12.5f;
    ASSERT_TRUE(Open());
    // The rotation command carries two spaces before 12.5.
    EXPECT_EQ(sim->semCommands(), QStringList{"ROTA  12.5"});
}

// With locking on, one write-read is wrapped in SX_Lock and SX_Unlock; the command gets a CR, the
// reply is read twice in 128-byte chunks, and it is returned with its quotes.
TEST_F(SX50DriverTest, CommandsAreLockedWhenDriverLockingIsOn) {
    Settings.SX50UseDriverLocking = true;
    ASSERT_TRUE(Open());
    sim->clearCalls();
    EXPECT_EQ(SX50StringWriteRead(SX50ChannelWDS, 2, "PRIN 1 XNAM$[1]"), "\"TAP \"");
    EXPECT_EQ(sim->calls(),
              (QStringList{"SX_Lock 100000", "SX_WriteWDS 0 0 PRIN 1 XNAM$[1]\r",
                           "SX_ReadWDS 0 128", "SX_ReadWDS 0 128", "SX_Unlock"}));
}

// The name is sent upper-cased ("peth" becomes PETH), the flip is done after 5 s, and the crystal
// is read back with a PRIN command on the WDS channel.
TEST_F(SX50DriverTest, ACrystalChangeHasThreeHundredSecondsAndIsReadBackOnFourCharacters) {
    ASSERT_TRUE(Open());
    SX50ChangeCrystal(2, "peth");
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(sim->calls().contains("SX_SetXtal 0 2 PETH"));
    EXPECT_FALSE(SX50GetCrystalStatus(2));
    Clock::advance(5.0);
    EXPECT_TRUE(SX50GetCrystalStatus(2));
    QString crystal = "unchanged";
    SX50GetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "PETH");
    EXPECT_EQ(sim->wdsCommands().last(), "PRIN 1 XNAM$[2]");

    // the instrument names a crystal the table does not have: the name stays
    SX50ChangeCrystal(1, "PET");
    Clock::advance(5.0);
    crystal = "unchanged";
    SX50GetCrystalPosition(1, crystal);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(crystal, "unchanged");

    // a change that never ends
    SX50Faraday(2);
    SX50ChangeCrystal(1, "LDE1");
    // Held at flipping, the crystal change is quiet at 299 s, times out by 301 s and inserts the
    // cup.
    sim->holdStatus(false, 1, SX50CrystalStatus, 1);
    Clock::advance(299.0);
    EXPECT_FALSE(SX50GetCrystalStatus(1));
    EXPECT_EQ(messages(), 0);
    Clock::advance(2.0);
    EXPECT_FALSE(SX50GetCrystalStatus(1));
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "SX50GetCrystalStatus");
    EXPECT_EQ(last().text, "Crystal flip on spectrometer  1 timed out");
    EXPECT_TRUE(sim->faradayInserted());
}

// Scaled by the factors, baseline 1.6 and window 9 go out as 3 and 4 (3.2 and 4.5 before dropping
// the fraction), while gain 32 and bias 1700 go out unchanged, one SX_SetPHA call each with the
// current crystal LIF.
TEST_F(SX50DriverTest, PHAParametersGoOutAsCodesWithTheirFactors) {
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    Settings.PHAInteDiffPresent = true;
    Settings.PHADeadtimePresent = true;
    ASSERT_TRUE(Open());
    sim->clearCalls();
    SX50SetPHAParameters(2, 1.6f, 9.0f, 32.0f, 1700.0f, -1, 3.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(sim->calls(),
              (QStringList{"SX_SetPHA 0 2 LIF 3 3", "SX_SetPHA 0 2 LIF 4 4",
                           "SX_SetPHA 0 2 LIF 1 32", "SX_SetPHA 0 2 LIF 0 1700",
                           "SX_SetPHA 0 2 LIF 5 1", "SX_SetPHA 0 2 LIF 2 3"}));
}

// Only spectrometer 2 and stage motor 4 (stage axis 2) are moving, so exactly one stop goes to
// each.
TEST_F(SX50DriverTest, ClearingTheBuffersStopsOnlyTheMotorsStillMoving) {
    ASSERT_TRUE(Open());
    SX50MoveMotor(2, 250.0f);
    SX50MoveMotor(4, 90.0f);
    Clock::advance(0.5);
    sim->clearCalls();
    SX50ClearBuffers();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(reads("SX_StopSpectro"), 1);
    EXPECT_TRUE(sim->calls().contains("SX_StopSpectro 0 2"));
    EXPECT_EQ(reads("SX_StopStage"), 1);
    EXPECT_TRUE(sim->calls().contains("SX_StopStage 0 2"));
}

// A reading of 500 lies outside 60 to 260, so the driver sends "mov stag" and then "rmov 1 0" on
// the WDS channel between reads; four bad reads end in the limits message.
TEST_F(SX50DriverTest, APositionBeyondTheTravelIsRecoveredByCommandsThenRefused) {
    ASSERT_TRUE(Open());
    // Each clock read moves 0.25 s so the pauses between attempts pass; it is reset to 0
    // afterwards.
    Clock::setAdvancePerRead(0.25);  // the pauses between attempts pass
    for (int i = 0; i < 4; ++i) sim->queueOut("SX_ReadSpectroPos", 500.0);
    RealTimeGetMotorPosition(1);
    Clock::setAdvancePerRead(0.0);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(sim->wdsCommands(), (QStringList{"mov stag", "rmov 1 0"}));
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "RealTimeGetMotorPosition");
    EXPECT_EQ(last().text,
              "Motor position  500 is out of limits for motor WDS 1 (must be between  60 and  260)");

    // a controller brought round by the first command
    Dialogs().shownMessages.clear();
    sim->clearCalls();
    Clock::setAdvancePerRead(0.25);
    // After two bad reads the simulator's own 100 comes back, so the position is accepted and no
    // message is shown.
    for (double p : {500.0, 500.0}) sim->queueOut("SX_ReadSpectroPos", p);
    RealTimeGetMotorPosition(1);
    Clock::setAdvancePerRead(0.0);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(RealTime.MotorPositions[1], 100.0f);
    EXPECT_EQ(messages(), 0);
}
