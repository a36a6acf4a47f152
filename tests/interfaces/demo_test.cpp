// The simulated instrument through the instrument operations: its count model
// (rates, beam current, deadtime, blanked beam, noise), its motion model (a
// fixed fraction of the range per read, the rotating holder turning one way,
// jitter) and its refusals before it is opened.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <cmath>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/demo/demo_interface.h"
#include "interfaces/demo/demo_random.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "shell/status_auto.h"
#include "test_support.h"

namespace {

// Index of the motor that SetUp makes WMotor; the tests treat it as the rotating holder, giving it
// no backlash and a tolerance of 0.1 where the other motors get 0.0002.
constexpr int16_t kW = 6;

// Each test starts from freshly reset global state (program, realtime, tables, demo) with the
// simulated instrument already opened, so the order of tests does not matter.
class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        RealTime = RealTimeState{};
        Tables = ReferenceTables{};
        Demo = DemoState{};
        RegisterInterfaceDrivers();
        // The manual clock advances by 0.05 on every read, so waits and timer intervals pass
        // without real time going by.
        Clock::useManual(1.0e9);
        Clock::setAdvancePerRead(0.05);
        ConfigSettings& s = Settings;
        s.ApplicationDirectory = folder.path() + "/";
        s.ProcessFlagsFile = folder.filePath("PROCESS.DAT");
        s.InterfaceType = 0;
        s.NumberOfFixedSpecs = 1;
        s.NumberOfTunableSpecs = 2;
        s.NumberOfStageMotors = 4;
        s.XMotor = 3;
        s.YMotor = 4;
        s.ZMotor = 5;
        s.WMotor = kW;
        s.RealTimeInterval = 0.2f;
        s.DefaultBeamCurrent = 20;
        // Indexed by motor number, so entry 0 is unused. Motor 1 spans 0 to 1000, motor 2 spans 60
        // to 260, the stage axes 3 and 4 span -500 to 500, axis 5 spans 0 to 10, and the holder
        // spans 0.5 to 4.5.
        const float low[] = {0, 0, 60, -500, -500, 0, 0.5f};
        const float high[] = {0, 1000, 260, 500, 500, 10, 4.5f};
        for (int m = 1; m <= 6; ++m) {
            Tables.MotorLabels[m] = QString("M%1").arg(m);
            Tables.MotorLowLimits[m] = low[m];
            Tables.MotorHighLimits[m] = high[m];
            Tables.MotorBacklashes[m] = m == kW ? 0 : 1000;
            Tables.MotorTolerances[m] = m == kW ? 0.1f : 0.0002f;
            // Every motor starts at its low limit except the holder, which is set to 1 below;
            // these positions have to be in place before DemoInitInterface, because the simulator
            // takes its starting targets from them.
            RealTime.MotorPositions[m] = low[m];
        }
        RealTime.MotorPositions[kW] = 1;
        // Noise is switched off after opening, so counts and move targets are exact unless a test
        // turns it back on.
        DemoInitInterface();
        Demo.DemoNoiseEnabled = false;
        Shell.BeamOnSample = true;
        for (int c = 1; c <= 3; ++c) {
            // With the beam current of 20 these two rates give 10010 counts per second, as the
            // count tests expect: 1 s gives 10010 and 2 s gives 20020.
            DemoCounter().setRates(c, 10000, 10);
            sample.Channels[c].BeamCurrent = 20;
        }
    }
    void TearDown() override {
        ResetInterfaceDrivers();
        Clock::useSystem();
    }

    // Polls the count on `scaler` until done; the number of polls it took.
    int CountUntilDone(int16_t scaler, int16_t channel) {
        bool done = false;
        int polls = 0;
        while (!done && polls < 10000) {
            RealTimeGetCounts(scaler, channel, done);
            ++polls;
            if (Shell.ErrorFlag) break;
        }
        return polls;
    }

    // Polls the motor's status until it reports done; the number of polls.
    int MoveUntilDone(int16_t motor) {
        bool done = false;
        int polls = 0;
        while (!done && polls < 10000) {
            RealTimeGetMotorStatus(motor, done);
            ++polls;
            if (Shell.ErrorFlag) break;
        }
        return polls;
    }

    // Holds the application directory and PROCESS.DAT for the test and is removed when the fixture
    // is destroyed.
    QTemporaryDir folder;
    SampleSetup sample;
};

}  // namespace

TEST_F(DemoTest, ACountIsDoneWhenItsPresetTimeHasPassedInTimerIntervals) {
    RealTimeStartCounts(1, 1.0f, 1000000, 1, sample);
    ASSERT_FALSE(Shell.ErrorFlag);
    // A 1.0 s preset read at the 0.2 s RealTimeInterval finishes on the fifth poll, and with noise
    // off the count is exactly 10010.
    EXPECT_EQ(CountUntilDone(1, 1), 5);
    EXPECT_EQ(RealTime.ScalerCounts[1], 10010.0f);
    EXPECT_EQ(RealTime.ScalerCountTimes[1], 1.0f);
}

TEST_F(DemoTest, CountsFollowTheRateBeamCurrentDeadtimeAndBeamState) {
    struct Case {
        const char* name;
        float beamCurrent;
        float deadtime;
        bool beamOn;
        float expected;
    };
    const Case cases[] = {
        {"nominal", 20, 0, true, 20020},
        {"half the current", 10, 0, true, 10010},
        {"deadtime", 20, 0.00001f, true, 20020 / (1 + 10010 * 0.00001f)},
        {"beam blanked", 20, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample.Channels[2].BeamCurrent = c.beamCurrent;
        sample.Channels[2].Deadtime = c.deadtime;
        // Each case sets the beam state itself, so no case depends on the one before it.
        Shell.BeamOnSample = c.beamOn;
        RealTimeStartCounts(2, 2.0f, 10000000, 2, sample);
        CountUntilDone(2, 2);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_NEAR(RealTime.ScalerCounts[2], c.expected, 0.01);
        EXPECT_FLOAT_EQ(RealTime.ScalerCountTimes[2], 2.0f);
    }
}

TEST_F(DemoTest, ACountEndsEarlyAtItsMaximumCounts) {
    // After the first 0.2 s poll there are already 10010 × 0.2 = 2002 counts, well past the
    // maximum of 100. The count stops there and reports that total rather than cutting it to 100.
    RealTimeStartCounts(1, 10.0f, 100, 1, sample);
    EXPECT_EQ(CountUntilDone(1, 1), 1);
    EXPECT_FLOAT_EQ(RealTime.ScalerCountTimes[1], 0.2f);
    EXPECT_FLOAT_EQ(RealTime.ScalerCounts[1], 100100 * 0.2f / 10);
}

TEST_F(DemoTest, NoiseIsRepeatableWithASeedAndStaysWithinItsSpread) {
    Demo.DemoNoiseEnabled = true;
    auto countWithSeed = [&](uint32_t seed) {
        DemoSeedRandom(seed);
        RealTimeStartCounts(1, 1.0f, 1000000, 1, sample);
        CountUntilDone(1, 1);
        return RealTime.ScalerCounts[1];
    };
    // Both calls reseed before counting, so the order in which they are evaluated cannot change
    // the result.
    EXPECT_EQ(countWithSeed(7), countWithSeed(7));
    float lowest = 1e9f, highest = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        const float counts = countWithSeed(seed);
        lowest = std::min(lowest, counts);
        highest = std::max(highest, counts);
    }
    // sqrt(10010) ≈ 100, so every noisy count must fall within about 150 of 10010. Over 200 seeds
    // the counts must also spread by more than 150.
    const float spread = 1.5f * std::sqrt(10010.0f);
    EXPECT_GE(lowest, 10010 - spread);
    EXPECT_LE(highest, 10010 + spread);
    EXPECT_GT(highest - lowest, spread) << "the counts do vary";
}

TEST_F(DemoTest, AMotorCrossesItsRangeIn25SecondsOfTimerIntervals) {
    RealTimeMoveMotor(1, 1000);
    ASSERT_FALSE(Shell.ErrorFlag);
    // 25 s at 0.2 s per read is 125 reads, so each read moves 1000 / 125 = 8. After 124 reads the
    // motor stands at 992.
    for (int read = 1; read <= 124; ++read) RealTimeGetMotorPosition(1);
    EXPECT_LT(RealTime.MotorPositions[1], 1000.0f);
    RealTimeGetMotorPosition(1);
    EXPECT_EQ(RealTime.MotorPositions[1], 1000.0f) << "after 25 / 0.2 reads";
    EXPECT_EQ(MoveUntilDone(1), 1);

    // and back, polled by status
    RealTimeMoveMotor(1, 0);
    // Going back takes 126 status polls, one more than the 125 position reads that cross the
    // range.
    EXPECT_EQ(MoveUntilDone(1), 126);
    EXPECT_EQ(RealTime.MotorPositions[1], 0.0f);
    EXPECT_TRUE(RealTime.MotorMoveDone[1]);
}

TEST_F(DemoTest, MovesJitterExceptOnTheRotatingHolder) {
    Demo.DemoNoiseEnabled = true;
    DemoSeedRandom(3);
    bool varied = false;
    for (int i = 0; i < 20; ++i) {
        DemoMoveMotor(1, 500);
        // Jitter moves motor 1's target by at most 0.025 from 500, while the holder's target is
        // never jittered.
        EXPECT_NEAR(Demo.DemoTargets[1], 500, 0.025);
        varied = varied || Demo.DemoTargets[1] != 500;
        DemoMoveMotor(kW, 3);
        EXPECT_EQ(Demo.DemoTargets[kW], 3);
    }
    EXPECT_TRUE(varied);
}

// A move to a travel limit jitters inward only, so the simulated motor never
// stands beyond its limit; the stage axes the same, at either end.
TEST_F(DemoTest, JitterKeepsTargetsWithinTheTravelLimits) {
    Demo.DemoNoiseEnabled = true;
    DemoSeedRandom(5);
    bool below = false, above = false;
    for (int i = 0; i < 40; ++i) {
        DemoMoveMotor(1, 1000);  // the high limit
        EXPECT_LE(Demo.DemoTargets[1], 1000.0f);
        EXPECT_NEAR(Demo.DemoTargets[1], 1000, 0.05);
        below = below || Demo.DemoTargets[1] < 1000;
        DemoMoveMotor(2, 260);  // the high limit of the second
        EXPECT_LE(Demo.DemoTargets[2], 260.0f);
        // A nonzero low limit shows that the jitter is kept inward relative to the limit itself,
        // not by clamping at zero.
        DemoMoveMotor(2, 60);  // its low limit, away from zero
        EXPECT_GE(Demo.DemoTargets[2], 60.0f);
        DemoMoveMotor(1, 500);
        above = above || Demo.DemoTargets[1] > 500;

        // Mode 0 sends the x axis to its high limit, y to its low limit and z to its high limit,
        // so each axis has its jitter checked against the limit it sits on.
        DemoMoveStageMotors(0, 500, -500, 10, 1);
        EXPECT_LE(Demo.DemoTargets[3], 500.0f);
        EXPECT_GE(Demo.DemoTargets[4], -500.0f);
        EXPECT_LE(Demo.DemoTargets[5], 10.0f);
    }
    EXPECT_TRUE(below) << "the jitter still works at a limit, inward";
    EXPECT_TRUE(above) << "away from the limits it goes either way";
}

TEST_F(DemoTest, TheRotatingHolderTurnsOneWayAndWrapsByWholeTurns) {
    struct Case {
        int16_t direction;
        float from;
        float to;
        float offsetChange;
    };
    // A whole turn here is 4, the span between the holder's limits of 0.5 and 4.5. Worked case:
    // turning forward from 4 to 1 passes through an unwrapped 5 and leaves an offset of -4, since
    // 1 - (-4) = 5. Turning backward from 1 to 4 ends at an unwrapped 0 with an offset of +4.
    for (const Case c : {Case{0, 4, 1, -4}, Case{0, 1, 3, 0}, Case{1, 1, 4, 4}, Case{1, 3, 2, 0}}) {
        SCOPED_TRACE(QString("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        Settings.RotationMotorDirectionType = c.direction;
        RealTime.MotorPositions[kW] = c.from;
        RealTime.MotorPositionOffsets[kW] = 0;
        // The simulator keeps its own rotation position apart from MotorPositions, so both are set
        // to the starting point.
        Demo.DemoRotationPosition = c.from;
        RealTimeMoveMotor(kW, c.to);
        float previous = c.from;
        bool done = false;
        for (int poll = 0; poll < 200 && !done; ++poll) {
            RealTimeGetMotorStatus(kW, done);
            ASSERT_FALSE(Shell.ErrorFlag);
            const float now = RealTime.MotorPositions[kW];
            // Position minus offset gives the unwrapped angle. Direction 0 must never decrease it
            // and direction 1 must never increase it, with 1e-4 allowed for float rounding.
            const float unwrapped = now - RealTime.MotorPositionOffsets[kW];
            const float before = previous;
            previous = unwrapped;
            if (c.direction == 0)
                EXPECT_GE(unwrapped, before - 1e-4f);
            else
                EXPECT_LE(unwrapped, before + 1e-4f);
        }
        EXPECT_TRUE(done);
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], c.to);
        EXPECT_FLOAT_EQ(RealTime.MotorPositionOffsets[kW], c.offsetChange);
    }
}

TEST_F(DemoTest, StoppingLeavesEveryMotorWhereItIs) {
    RealTimeMoveMotor(2, 260);
    for (int i = 0; i < 10; ++i) RealTimeGetMotorPosition(2);
    const float stoppedAt = RealTime.MotorPositions[2];
    RealTimeStopAllMotors();
    // After a stop, the very first status poll reports done and the position has not moved.
    EXPECT_EQ(MoveUntilDone(2), 1);
    EXPECT_EQ(RealTime.MotorPositions[2], stoppedAt);
}

TEST_F(DemoTest, AStageMoveInMode1LeavesTheHolderAlone) {
    Settings.MoveAllStageMotorsHardwarePresent = true;
    Demo.DemoTargets[kW] = 1;
    // Mode 1 with MoveAllStageMotorsHardwarePresent sets only the x, y and z targets; the holder
    // keeps its target of 1 even though 3 is passed.
    RealTimeMoveStageMotors(1, 100, -100, 5, 3);
    EXPECT_EQ(Demo.DemoTargets[3], 100);
    EXPECT_EQ(Demo.DemoTargets[4], -100);
    EXPECT_EQ(Demo.DemoTargets[5], 5);
    EXPECT_EQ(Demo.DemoTargets[kW], 1);
    RealTimeGetStageMotorPositions();
    // One read moves each axis by 1/125 of its range: 1000 / 125 = 8 for axis 3 and 10 / 125 =
    // 0.08 for axis 5.
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[3], -500 + 8);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[5], 0.08f);
}

TEST_F(DemoTest, TheCrystalInPlaceIsTheCurrentOneAndAChangeTakesOneInterval) {
    RealTime.CurrentCrystals[2] = "TAP";
    QString crystal;
    RealTimeGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "TAP");
    const double start = Clock::now();
    // The crystal status wait lets at least one RealTimeInterval of 0.2 pass on the manual clock
    // before it returns true.
    EXPECT_TRUE(DemoGetCrystalStatus(2));
    EXPECT_GE(Clock::now() - start, 0.2);
}

TEST_F(DemoTest, NothingWorksBeforeTheInterfaceIsOpened) {
    DemoCloseInterface();
    struct Case {
        std::function<void()> call;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {[] { RealTimeMoveMotor(1, 10); }, "DemoGetOperatingMode",
         "Demonstration interface not initialized"},
        {[] { RealTimeGetMotorPosition(1); }, "DemoGetMotorPosition",
         "Demonstration interface not initialized"},
        {[this] { RealTimeStartCounts(1, 1, 1000, 1, sample); }, "DemoStartCounts",
         "Demonstration interface not initialized"},
        {[] { DemoSetDetector(1, 1, 1, 1, 1); }, "DemoSetDetector",
         "Demonstration interface is not initialized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The messages are cleared before each call so that first() is the message from that call
        // alone.
        Dialogs().shownMessages.clear();
        c.call();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_FALSE(Dialogs().shownMessages.isEmpty());
        // The titles come from the demo routine that refused the call: a motor move is refused
        // under DemoGetOperatingMode. The detector call's text also differs, with an extra "is".
        EXPECT_EQ(Dialogs().shownMessages.first().title, c.title);
        EXPECT_EQ(Dialogs().shownMessages.first().text, c.text);
    }

    // open, but a motor it was never told about
    DemoInitInterface();
    // A speed of zero makes the simulator treat motor 1 as never set up, even though the interface
    // is open. The messages were not cleared, so last() is the one to check.
    Demo.DemoSpeeds[1] = 0;
    RealTimeGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.last().title, "DemoGetMotorPosition1");
    EXPECT_EQ(Dialogs().shownMessages.last().text, "Demo interface is not initialized yet");
}

TEST_F(DemoTest, TheProgramOpensTheSimulatedInstrumentAndSetsItsDefaults) {
    DemoCloseInterface();
    // Debug mode is on and the pending log is cleared, so the expected text below is the whole log
    // of opening and setting the defaults.
    Shell.DebugMode = true;
    Log.PendingLogText.clear();
    Settings.DefaultBlankBeamFlag = true;
    // This position is set before opening, so the simulator's target and the position read back
    // later both stay at 400.
    RealTime.MotorPositions[1] = 400;

    RealTimeInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(StatusAutoWindow().Label1->text(),
              "Please wait while Demonstration (Internal) interface is initialized...");
    EXPECT_TRUE(Demo.DemoInitialized);
    EXPECT_EQ(Demo.DemoTargets[1], 400) << "the motors start where the positions file left them";

    RealTimeSetDefaultState();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.BeamOnSample);
    // With DefaultBlankBeamFlag set, the default state blanks the beam, which clears BeamOnSample
    // and sets process flag (1, 1).
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
    EXPECT_EQ(RealTime.MotorPositions[1], 400);
    EXPECT_EQ(Log.PendingLogText,
              "Initializing Demonstration Interface\r\n"
              "Demonstration Interface Initialized\r\n"
              "Reading current motor positions...\r\n"
              "Setting PHA defaults...\r\n"
              "Setting Detector defaults...\r\n"
              "Detector set (SPM): , , \r\n"
              "Detector set (SPM): , , \r\n"
              "Detector set (SPM): , , \r\n"
              "Setting default faraday cup or beam blank state...\r\n"
              "Inserting faraday or blanking beam\r\n");

    RealTimeCloseInterface();
    // Closing clears DemoInitialized, and the calls in NothingWorksBeforeTheInterfaceIsOpened show
    // that later calls are then refused.
    EXPECT_FALSE(Demo.DemoInitialized);
    EXPECT_TRUE(Log.PendingLogText.endsWith("Demonstration Interface Closed\r\n"));
}
