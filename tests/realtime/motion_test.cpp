// Motion: moves and their limits, the rotating holder's index positions and
// wrap, position reads beyond the limits, the backlash approach and crystal
// changes.

#include "instrument_fixture.h"

#include <cmath>

#include "realtime/detector_exchange.h"

// With type 1, a move reads the operating mode, sets mode 0 and then moves. MotorMoveDone stays
// false until a status poll reports done, and that poll also stores the position the replaced
// position answer gives.
TEST_F(InstrumentTest, AMoveIsCommandedInPositionModeAndAwaited) {
    UseInterface(1);  // a type with operating modes
    RealTimeMoveMotor(1, 123.5f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(fake->calls,
              (QStringList{"GetOperatingMode 1", "SetOperatingMode 1 0", "MoveMotor 1 123.5"}));
    EXPECT_FALSE(RealTime.MotorMoveDone[1]);

    bool done = false;
    fake->position = [](int16_t) { return 123.5f; };
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(RealTime.MotorMoveDone[1]);
    EXPECT_EQ(RealTime.MotorPositions[1], 123.5f);
}

// An operating mode of 1 with velocity -1500 makes the move be skipped. It only logs a warning,
// with no shown message and no error.
TEST_F(InstrumentTest, AMotorStillTurningInVelocityModeIsLeftAlone) {
    UseInterface(1);  // a type with operating modes
    fake->operatingMode = 1;
    fake->velocity = -1500;
    Log.PendingLogText.clear();
    RealTimeMoveMotor(1, 100);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_TRUE(fake->callsTo("MoveMotor").isEmpty());
    EXPECT_EQ(Log.PendingLogText,
              "Warning in RealTimeMoveMotor: cannot move motor  1 to a new position because it is "
              "still moving in velocity mode (Velocity=-1500)\r\n");
}

// By the cases, 4.4 and 4.6 are commanded as 4 and 0.2 as 1, while 2.5 and 3.5 go up to 3 and 4.
// The combined stage move treats W the same way, sending 4.6 as 4 while X, Y and Z pass through
// unchanged.
TEST_F(InstrumentTest, TheRotationAxisMovesToWholeIndexPositions) {
    UseInterface(0);  // a type with a combined stage move
    struct Case {
        float target;
        float commanded;
    };
    for (const Case c :
         {Case{4.4f, 4}, Case{4.6f, 4}, Case{0.2f, 1}, Case{2.5f, 3}, Case{3.5f, 4}}) {
        SCOPED_TRACE(c.target);
        fake->calls.clear();
        // The limits are widened to -10..10 on each pass so the limit check does not decide any
        // case.
        Tables.MotorLowLimits[kW] = -10;
        Tables.MotorHighLimits[kW] = 10;
        RealTimeMoveMotor(kW, c.target);
        EXPECT_EQ(fake->callsTo("MoveMotor"),
                  QStringList{"MoveMotor 6 " + QString::number(c.commanded)});
    }
    fake->calls.clear();
    RealTimeMoveStageMotors(0, 10, 20, 5, 4.6f);
    EXPECT_EQ(fake->callsTo("MoveStageMotors"), QStringList{"MoveStageMotors 0 10 20 5 4"});
}

// W travels 0.5..4.5 over 4 index positions, so one turn is 4. With direction type 0, a read of
// 5.2 is stored as 5.2 - 4 = 1.2 and the offset drops from 10 to 6, while 4.4 is kept. With type
// 1, a read of 0.3 becomes 4.3 and the offset rises to 14, while 5.2 is kept.
TEST_F(InstrumentTest, ARotationReadPastTheTravelWrapsBackByOneTurn) {
    UseInterface(0);  // a type with a combined stage read
    struct Case {
        int16_t direction;
        float read;
        float stored;
        float offsetChange;
    };
    // W travels 0.5 .. 4.5 with 4 index positions
    for (const Case c : {Case{0, 5.2f, 1.2f, -4}, Case{0, 4.4f, 4.4f, 0}, Case{1, 0.3f, 4.3f, 4},
                         Case{1, 5.2f, 5.2f, 0}}) {
        SCOPED_TRACE(c.read);
        Settings.RotationMotorDirectionType = c.direction;
        // The offset is reset on each pass so every change is measured from 10.
        RealTime.MotorPositionOffsets[kW] = 10;
        fake->position = [&](int16_t) { return c.read; };
        RealTimeGetMotorPosition(kW);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], c.stored);
        EXPECT_FLOAT_EQ(RealTime.MotorPositionOffsets[kW], 10 + c.offsetChange);
    }
    // The combined stage read wraps W the same way, 5.2 to 1.2, while X takes its read of 1.0
    // unchanged.
    fake->position = [](int16_t motor) { return motor == kW ? 5.2f : 1.0f; };
    Settings.RotationMotorDirectionType = 0;
    RealTimeGetStageMotorPositions();
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], 1.2f);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kX], 1.0f);
}

// Two reads of 300, outside spectrometer 1's 60..260, are followed by 150, which is accepted after
// three reads with no error.
TEST_F(InstrumentTest, APositionBeyondTheLimitsIsReadAgainBeforeItFails) {
    UseInterface(6);  // the type whose controller is brought round
    int reads = 0;
    fake->position = [&](int16_t) { return ++reads < 3 ? 300.0f : 150.0f; };
    RealTimeGetMotorPosition(1);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(RealTime.MotorPositions[1], 150.0f);

    reads = 0;
    fake->calls.clear();
    const float before = RealTime.MotorPositions[1];
    // A read that stays out of range is made four times, with four RecoverPositionRead calls. It
    // then fails with a message and leaves the stored position unchanged.
    fake->position = [&](int16_t) {
        ++reads;
        return 300.0f;
    };
    RealTimeGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(reads, 4) << "the first read and three more";
    EXPECT_EQ(fake->callsTo("RecoverPositionRead").size(), 4);
    EXPECT_EQ(RealTime.MotorPositions[1], before);
    EXPECT_EQ(lastMessage().text,
              "Motor position  300 is out of limits for motor WDS 1 (must be between  60 and  "
              "260)");

    // the simulated and motion-controller interfaces take what they read
    UseInterface(0);
    RealTimeGetMotorPosition(1);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(RealTime.MotorPositions[1], 300.0f);
}

TEST_F(InstrumentTest, BacklashIsSatisfiedByAMoveFromTheBacklashSideFarEnough) {
    // spectrometer 1 travels 60 .. 260 with divisor 1000: one backlash step is 0.2
    struct Case {
        float backlash;
        float current;
        float target;
        bool before;
        bool after;
    };
    // One step is (260 - 60) / 1000 = 0.2. A move down from 200 to 199.8 is exactly one step and
    // satisfies backlash, while 199.9 is only 0.1 away and clears it. A negative divisor makes the
    // move from below the satisfying one, and the last case keeps an already satisfied flag on a
    // move of about 0.001.
    const Case cases[] = {
        {1000, 200, 100, false, true},      // from above, far
        {1000, 200, 199.8f, false, true},   // from above, exactly one step
        {1000, 200, 199.9f, false, false},  // from above, too close
        {1000, 100, 200, true, false},      // from below
        {-1000, 100, 200, false, true},     // negative divisor: from below
        {1000, 200, 200.001f, true, true},  // a move within a tenth of the tolerance keeps it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Tables.MotorBacklashes[1] = c.backlash;
        RealTime.MotorPositions[1] = c.current;
        RealTime.BacklashSatisfied[1] = c.before;
        RealTimeCheckBacklash(1, c.target);
        EXPECT_EQ(RealTime.BacklashSatisfied[1], c.after);
    }
}

// With travel 0..1000 and divisor 100, one step is 10, so the approach from 400 to 500 goes out to
// 510 and back to 500.
TEST_F(InstrumentTest, TheBacklashApproachOvershootsThenComesBack) {
    Tables.MotorLowLimits[1] = 0;
    Tables.MotorHighLimits[1] = 1000;
    Tables.MotorBacklashes[1] = 100;
    RealTime.MotorPositions[1] = 400;
    RealTime.BacklashSatisfied[1] = false;
    int polls = 0;
    fake->position = [&](int16_t) { return RealTime.MotorPositions[1]; };
    fake->motorDone = false;
    // each move is reported done on the third poll
    InterfaceDriver table = fake->tableFor(2);
    table.GetMotorStatus = [&](int16_t) { return ++polls % 3 == 0; };
    InstallInterfaceDriver(2, table);

    RealTimeBacklash(1, 500);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("MoveMotor"), (QStringList{"MoveMotor 1 510", "MoveMotor 1 500"}));
    EXPECT_EQ(polls, 6);

    fake->calls.clear();
    RealTime.BacklashSatisfied[1] = true;
    RealTimeBacklash(1, 500);
    EXPECT_TRUE(fake->calls.isEmpty());

    RealTime.BacklashSatisfied[1] = false;
    Settings.SpecBacklashType = 2;
    RealTimeBacklash(1, 500);
    EXPECT_TRUE(fake->calls.isEmpty()) << "software backlash turned off for spectrometers";

    RealTime.BacklashSatisfied[kW] = false;
    RealTimeBacklash(kW, 2);
    EXPECT_TRUE(fake->calls.isEmpty()) << "the rotating holder takes no backlash";
}

// With the default 60..260 and divisor 1000, the overshoot would be 259.9 + 0.2 = 260.1. It is
// held at the high limit 260 before the return to 259.9.
TEST_F(InstrumentTest, TheOvershootIsHeldWithinTheTravel) {
    RealTime.MotorPositions[1] = 100;
    RealTimeBacklash(1, 259.9f);
    EXPECT_EQ(fake->callsTo("MoveMotor"), (QStringList{"MoveMotor 1 260", "MoveMotor 1 259.9"}));
}

// With combined-move hardware present, argument 2 jogs the stage as one combined move out and one
// back. Argument 1 jogs both spectrometers from their starting 160 by one step of 0.2, sending
// both out before either comes back.
TEST_F(InstrumentTest, TheStageJogMovesTheAxesTogetherWhenTheHardwareCan) {
    UseInterface(7);  // a type with a combined stage move
    Settings.MoveAllStageMotorsHardwarePresent = true;
    RealTime.MotorPositions[kX] = 40;
    RealTime.MotorPositions[kY] = 60;
    RealTime.MotorPositions[kZ] = 5;
    RealTime.MotorPositions[kW] = 3;
    RealTimeBacklashSpecStage(2);
    EXPECT_FALSE(Shell.ErrorFlag);
    // X, Y travel 100 with divisor 500: 0.2 beyond; Z travels 10: 0.02 beyond; W stays
    EXPECT_EQ(fake->callsTo("MoveStageMotors"),
              (QStringList{"MoveStageMotors 1 40.2 60.2 5.02 3", "MoveStageMotors 1 40 60 5 3"}));

    fake->calls.clear();
    RealTimeBacklashSpecStage(1);
    EXPECT_EQ(fake->callsTo("MoveMotor"), (QStringList{"MoveMotor 1 160.2", "MoveMotor 2 160.2",
                                                       "MoveMotor 1 160", "MoveMotor 2 160"}));
}

// Without a flip flag, no ChangeCrystal is sent and the target is kept exactly as given, case and
// trailing space included. CurrentCrystals takes it only when a status poll reports done.
TEST_F(InstrumentTest, ACrystalChangeWithoutFlipperOnlyRecordsTheTarget) {
    RealTime.CurrentCrystals[1] = "PET";
    RealTimeChangeCrystal(1, "lif ");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(fake->callsTo("ChangeCrystal").isEmpty());
    EXPECT_EQ(RealTime.TargetCrystals[1], "lif ");
    EXPECT_EQ(RealTime.CurrentCrystals[1], "PET");

    fake->crystalDone = false;
    bool done = true;
    RealTimeGetCrystalStatus(1, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "PET");
    fake->crystalDone = true;
    RealTimeGetCrystalStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "lif ");
}

// Index 2 is spectrometer 1's scaler. By the cases, flag 2 accepts 100.01 but not 100.03 around
// flip position 100, flag 3 accepts 99.99 but not 99.9, flag 4 accepts 100.01 but not 150, and
// flag 1 accepts 250. A rejection sends only Faraday 1 and sets ErrorFlag.
TEST_F(InstrumentTest, ACrystalFlipperTurnsOnlyInItsFlipPosition) {
    Tables.CrystalFlipFlags[2] = 2;  // spectrometer 1
    Tables.CrystalFlipPositions[2] = 100;
    struct Case {
        int16_t flag;
        float position;
        bool accepted;
    };
    const Case cases[] = {{2, 100.01f, true}, {2, 100.03f, false}, {3, 99.99f, true},
                          {3, 99.9f, false},  {4, 100.01f, true},  {4, 150, false},
                          {1, 250, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        fake->calls.clear();
        Tables.CrystalFlipFlags[2] = c.flag;
        RealTime.MotorPositions[1] = c.position;
        RealTimeChangeCrystal(1, "LIF");
        EXPECT_EQ(Shell.ErrorFlag, !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(fake->callsTo("ChangeCrystal"), QStringList{"ChangeCrystal 1 LIF"});
        } else {
            EXPECT_EQ(fake->calls, QStringList{"Faraday 1"});
            EXPECT_EQ(lastMessage().text,
                      "Spectrometer  1 is not in a valid crystal flip position");
        }
    }
}

// Without the combined-move flag, all six motors are read one by one: 1 and 2 as 101 and 102, Z as
// 5, W as 2. Once the flag is set, the spectrometers are still read singly but the stage comes
// from one combined read.
TEST_F(InstrumentTest, ReadingAllPositionsReadsEveryMotorAndEveryCrystal) {
    UseInterface(7);  // a type with a combined stage read
    fake->position = [](int16_t motor) {
        return motor <= 2 ? 100.0f + motor : motor == kW ? 2.0f : float(motor);
    };
    fake->crystalInPlace = "TAP";
    RealTimeGetAllPositions();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("GetMotorPosition").size(), 6);
    EXPECT_EQ(RealTime.MotorPositions[2], 102.0f);
    EXPECT_EQ(RealTime.MotorPositions[kZ], 5.0f);
    EXPECT_EQ(RealTime.CurrentCrystals[2], "TAP");

    fake->calls.clear();
    Settings.MoveAllStageMotorsHardwarePresent = true;
    RealTimeGetAllPositions();
    EXPECT_EQ(fake->callsTo("Get").mid(0, 3),
              (QStringList{"GetMotorPosition 1", "GetMotorPosition 2", "GetStageMotorPositions"}));
}

// Stopping clears both skip flags for motor 3, and StopAllMotors is the only driver call.
TEST_F(InstrumentTest, StoppingClearsTheLimitOverrides) {
    Tables.MotorSkipBoundsCheck[3] = true;
    RealTime.MotorSkipLimitCheck[3] = true;
    RealTimeStopAllMotors();
    EXPECT_FALSE(Tables.MotorSkipBoundsCheck[3]);
    EXPECT_FALSE(RealTime.MotorSkipLimitCheck[3]);
    EXPECT_EQ(fake->calls, QStringList{"StopAllMotors"});
}

// With cancel already requested and the motor never done, the wait ends after one status poll with
// ErrorFlag set and no return move.
TEST_F(InstrumentTest, TheBacklashWaitStopsOnCancel) {
    fake->motorDone = false;
    Shell.CancelRequested = true;
    RealTimeBacklash(1, 100);
    Shell.CancelRequested = false;
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("MoveMotor").size(), 1) << "no return move after the cancel";
    EXPECT_EQ(fake->callsTo("GetMotorStatus").size(), 1);
}

// A motor that never reports arriving ends every wait of the instrument layer
// at its bound, with the motors stopped, the beam off the sample and a message
// naming the motor; the bound is the motor's whole travel at its speed, at
// least a minute.
TEST_F(InstrumentTest, AMotorThatNeverArrivesTimesOutInEveryWait) {
    struct Case {
        const char* what;
        double speed;  // steps per second; 0: none in the motor table; -1: the whole
                       // travel takes boundSeconds
        std::function<void()> operation;
        const char* title;
        double boundSeconds;
    };
    const Case cases[] = {
        {"backlash, no speed", 0.0, [] { RealTimeBacklash(1, 100); }, "RealTimeBacklash", 60.0},
        {"backlash, slow motor", -1.0, [] { RealTimeBacklash(1, 100); }, "RealTimeBacklash",
         150.0},
        {"exchange position", 0.0, [] { DetectorExchangeMove(1, 100, 140); },
         "DetectorExchangeMove", 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs().shownMessages.clear();
        fake->calls.clear();
        fake->motorDone = false;
        Tables.MotorBacklashes[1] = 100;
        RealTime.BacklashSatisfied[1] = false;
        Tables.MotorStepsPerUnit[1] = 1000;
        const double travelSteps = (Tables.MotorHighLimits[1] - Tables.MotorLowLimits[1]) * 1000.0;
        // A speed of 0 leaves the bound at its one-minute floor. The -1 case picks a speed at
        // which the whole travel takes boundSeconds: 200 × 1000 steps / 150 s ≈ 1333 steps per
        // second gives a 150-second bound.
        Tables.DcxMotionParameters6[1] = c.speed >= 0 ? c.speed : travelSteps / c.boundSeconds;
        const double bound = c.boundSeconds;
        const double start = Clock::now();
        c.operation();
        const double waited = Clock::now() - start;
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_GE(waited, bound);
        // The manual clock moves 0.05 s per read, so the wait lands just past the bound; 5 seconds
        // leaves room for reads outside the wait.
        EXPECT_LT(waited, bound + 5.0);
        ASSERT_FALSE(Dialogs().shownMessages.isEmpty());
        const ShownMessage& shown = Dialogs().shownMessages.last();
        EXPECT_EQ(shown.title, c.title);
        // The bound is rounded up to whole seconds and the motor label is trimmed, so the first
        // case reads "(WDS 1) (after 60 seconds)".
        EXPECT_EQ(shown.text, "Timeout waiting for motor 1 (" + Tables.MotorLabels[1].trimmed() +
                                  ") (after " + QString::number(std::ceil(bound)) + " seconds)")
            << qPrintable(shown.text);
        EXPECT_FALSE(fake->callsTo("StopAllMotors").isEmpty());
        // "Faraday 1" is matched as a prefix of the logged calls, and the full call list is
        // printed if it is missing.
        EXPECT_FALSE(fake->callsTo("Faraday 1").isEmpty()) << qPrintable(fake->calls.join("; "));
    }
}
