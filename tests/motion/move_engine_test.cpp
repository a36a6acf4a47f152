// The move engine on the simulated instrument: the step sequence, the beam
// around stage moves, the end of a move (position files, process flag 2),
// failures, time-outs and Cancel.

#include <QLabel>

#include "move_fixture.h"
#include "realtime/process_flags.h"
#include "shell/status_auto.h"

namespace {

// A request that keeps everything where it is, then `motor` to `target`.
void RequestMotor(int16_t motor, float target) {
    // The ASSERT here returns only from RequestMotor, so a caller whose load failed still carries
    // on to MoveStartMove.
    MoveLoadCurrent();
    ASSERT_FALSE(Shell.ErrorFlag);
    Move.MoveMotorFlags[motor] = true;
    Move.MoveTargetPositions[motor] = target;
}

}  // namespace

TEST_F(MoveTest, AStageOnlyMoveInsertsTheCupFirstAndAsksBeforeUnblankingAfterwards) {
    // With the blanked beam not the default, the end of a stage move asks before unblanking;
    // RealTimeFaraday(2) first puts the beam on the sample.
    Settings.DefaultBlankBeamFlag = false;
    RealTimeFaraday(2);
    ASSERT_TRUE(Shell.BeamOnSample);
    RequestMotor(kX, 30.0f);
    MoveStartMove();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
    EXPECT_TRUE(Shell.MoveInProgress);
    // These are read straight after MoveStartMove, before any tick: the cup is already in, and
    // both process flags and the status window are set.
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    EXPECT_TRUE(StatusAutoWindow().isVisible());

    RunMoveToEnd();
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_NEAR(RealTime.MotorPositions[kX], 30.0f, 1e-3f);
    // The one message is the unblank prompt; once it is answered the beam is back on, flag 1 reads
    // 2 and flag 2 is cleared.
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "RealTimeFaradayDefault");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Click OK or hit <enter> when ready to unblank beam");
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_FALSE(StatusAutoWindow().isVisible());
}

TEST_F(MoveTest, WithTheDefaultBlankedBeamAStageMoveLeavesTheCupInWithoutAsking) {
    // The fixture sets DefaultBlankBeamFlag, so the move ends with no prompt and the beam stays
    // off the sample.
    RequestMotor(kY, 70.0f);
    MoveStartMove();
    RunMoveToEnd();
    EXPECT_NEAR(RealTime.MotorPositions[kY], 70.0f, 1e-3f);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_FALSE(Shell.BeamOnSample);
}

TEST_F(MoveTest, ASpectrometerMoveLeavesTheBeamAlone) {
    // Motor 1 drives a spectrometer, not the stage, so neither the start nor the end of its move
    // touches the beam.
    RealTimeFaraday(2);
    RequestMotor(1, 100.0f);
    MoveStartMove();
    EXPECT_TRUE(Shell.BeamOnSample);
    RunMoveToEnd();
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_NEAR(RealTime.MotorPositions[1], 100.0f, 1e-3f);
}

TEST_F(MoveTest, ACrystalChangeWithTheSameTargetWalksEveryStepAndEndsOnTheNewCrystal) {
    const float start = RealTime.MotorPositions[1];
    ASSERT_EQ(RealTime.CurrentCrystals[1], "TAP");
    // Motor 1's target stays at its present position, so only the crystal differs and the motor
    // must return to start after the flip.
    MoveLoadCurrent();
    Move.MoveTargetCrystals[1] = "LDE1";
    Move.MoveMotorFlags[1] = true;
    MoveStartMove();
    QStringList shown;
    // The 50-tick cap ends the loop if the move never finishes, and the ASSERT below then fails.
    for (int tick = 0; tick < 50 && Shell.MoveInProgress; ++tick) {
        MoveDoMove();
        ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
        const QString text = ReadLabel(StatusAutoWindow().Label1);
        // the tick in which the last motor finishes leaves nothing to list
        if (Shell.MoveInProgress && !text.isEmpty()) shown << text;
    }
    ASSERT_FALSE(Shell.MoveInProgress);
    // steps 1, 3 and 5 are left at once, so each tick shows the step reached
    const QStringList expected = {" 1 Wait Move Crystal Flip, ", " 1 Flip Crystal, ",
                                  " 1 Wait Flip Crystal, ", " 1 Move Motor, ",
                                  " 1 Wait Move Motor, "};
    // Waiting steps fill several ticks with the same text; removing duplicates leaves the steps in
    // the order they were reached.
    shown.removeDuplicates();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "LDE1");
    EXPECT_NEAR(RealTime.MotorPositions[1], start, 1e-3f);
}

TEST_F(MoveTest, TheStatusWindowListsEveryMotorStillMoving) {
    MoveLoadCurrent();
    for (int16_t motor = 1; motor <= 9; ++motor) {
        Move.MoveMotorFlags[motor] = true;
        // Targets half a unit below each high limit give every motor a long way to go, so all nine
        // are still moving after two ticks.
        Move.MoveTargetPositions[motor] = Tables.MotorHighLimits[motor] - 0.5f;
    }
    MoveStartMove();
    MoveDoMove();
    MoveDoMove();
    const QString text = ReadLabel(StatusAutoWindow().Label1);
    for (int motor = 1; motor <= 9; ++motor)
        EXPECT_TRUE(text.contains(" " + QString::number(motor) + " Wait Move Motor, "))
            << qPrintable(text);
    RunMoveToEnd();
}

TEST_F(MoveTest, TheEndOfAMoveRewritesBothPositionFiles) {
    // Seven spectrometer lines, two fixed and then five tunable, plus one further line; tunable
    // spectrometer 2 is the fourth entry (2 fixed + 2).
    WriteFile(ElementSetupFilePath(),
              " 1 \"Si\"\"ka\"\"TAP\"\r\n"
              " 2 \"Fe\"\"ka\"\"LIF\"\r\n"
              " 3 \"O\"\"ka\"\"TAP\"\r\n"
              " 4 \"Fe\"\"ka\"\"LIF\"\r\n"
              " 5 \"Ti\"\"ka\"\"PET\"\r\n"
              " 6 \"C\"\"ka\"\"LDE2\"\r\n"
              " 7 \"Cu\"\"ka\"\"LIFH\"\r\n"
              " 4  2 \"Fe\"\"ka\"\"LIF\" 134.6  133  136 \r\n");
    ASSERT_EQ(RealTime.CurrentCrystals[2], "LIF");
    RequestMotor(2, 120.5f);
    Move.MoveTargetCrystals[2] = "PET";
    MoveStartMove();
    RunMoveToEnd();
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());

    // nine positions, nine offsets, five crystals, one a line
    const QStringList cor = QString::fromLatin1(ReadFile(CurrentPositionsFilePath())).split("\r\n");
    ASSERT_EQ(cor.size(), 9 + 9 + 5 + 1);
    // Positions start at index 0 for motor 1, so index 1 is motor 2. Crystals follow the 18
    // position and offset lines, so index 19 is tunable spectrometer 2 and index 18 is
    // spectrometer 1, still TAP.
    EXPECT_EQ(cor[1], " 120.5 ");
    EXPECT_EQ(cor[18 + 1], "\"PET\"");
    EXPECT_EQ(cor[18 + 0], "\"TAP\"");

    // Only the fourth spectrometer line takes the new crystal; the further line is left exactly as
    // written.
    EXPECT_EQ(ReadFile(ElementSetupFilePath()),
              " 1 \"Si\"\"ka\"\"TAP\"\r\n"
              " 2 \"Fe\"\"ka\"\"LIF\"\r\n"
              " 3 \"O\"\"ka\"\"TAP\"\r\n"
              " 4 \"Fe\"\"ka\"\"PET\"\r\n"
              " 5 \"Ti\"\"ka\"\"PET\"\r\n"
              " 6 \"C\"\"ka\"\"LDE2\"\r\n"
              " 7 \"Cu\"\"ka\"\"LIFH\"\r\n"
              " 4  2 \"Fe\"\"ka\"\"LIF\" 134.6  133  136 \r\n");
}

TEST_F(MoveTest, AMotorThatNeverArrivesTimesOutNamingItAndTheRequestEnds) {
    RequestMotor(1, 200.0f);
    MoveStartMove();
    // The first tick commands the drive; the stall is set afterwards, so the motor is already
    // under way.
    MoveDoMove();  // the move is commanded
    ASSERT_FALSE(Shell.ErrorFlag);
    Demo.DemoSpeeds[1] = 1.0e9f;  // the drive has stalled
    MoveDoMove();
    ASSERT_FALSE(Shell.ErrorFlag);
    // The manual clock gains only 0.05 s per read, so it is pushed past the 60-second wait named
    // in the message.
    Clock::advance(61.0);
    MoveDoMove();
    ASSERT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveDoMotorCrystal");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Timeout waiting for motor 1 (WDS 1) (after 60 seconds)");

    // MoveStop ends the failed request: it clears the error, the move and acquisition flags and
    // process flag 2, and stops the drive.
    MoveStop();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_FALSE(Shell.ProcessAcquisitionActive);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    // stopped where it was: the drive's target is the position re-read
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], RealTime.MotorPositions[1]);
    EXPECT_LT(RealTime.MotorPositions[1], 200.0f);
}

TEST_F(MoveTest, ATypedTargetBeyondTheTravelIsRefusedWhenItsMoveStartsAndNothingMoves) {
    const float start = RealTime.MotorPositions[1];
    // 300 lies beyond motor 1's travel of 60 to 260. MoveStartMove refuses it and never sets
    // MoveInProgress, so RunMoveToEnd returns after zero ticks.
    RequestMotor(1, 300.0f);
    MoveStartMove();
    EXPECT_EQ(RunMoveToEnd(), 0) << "the request never started";
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveStartMove");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Motor position  300 to move to is out of limits for motor WDS 1 (must be between  "
              "60 and  260)");
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], start);
}

TEST_F(MoveTest, ACrystalChangeWithoutAFlipperStopsTheRequestWithItsMessage) {
    // Flip flags are indexed past the fixed spectrometers, so tunable spectrometer 1 is entry 3 (2
    // + 1); 0 removes its flipper.
    Tables.CrystalFlipFlags[Settings.NumberOfFixedSpecs + 1] = 0;
    MoveLoadCurrent();
    Move.MoveTargetCrystals[1] = "LDE1";
    Move.MoveMotorFlags[1] = true;
    MoveStartMove();
    RunMoveToEnd();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    // Unlike the travel check, the missing flipper is found while the request runs, so the title
    // is MoveDoMotorCrystal rather than MoveStartMove.
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveDoMotorCrystal");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Crystal flipping is not available on spectrometer  1. Please flip the crystal "
              "manually, update the current crystal positions and try again.");
    EXPECT_EQ(RealTime.CurrentCrystals[1], "TAP");
    EXPECT_FALSE(Shell.MoveInProgress);
}

TEST_F(MoveTest, CancelEndsTheRequestWithoutAMessageAndStopsTheMotors) {
    RequestMotor(1, 250.0f);
    MoveStartMove();
    MoveDoMove();
    MoveDoMove();
    // After two ticks motor 1 is under way toward 250; the cancel makes the next tick set
    // ErrorFlag as a failure would.
    Shell.CancelRequested = true;
    MoveDoMove();
    ASSERT_TRUE(Shell.ErrorFlag);
    // MoveStop clears the cancel and shows no message for it; the drive is stopped at the position
    // it reached.
    MoveStop();
    EXPECT_FALSE(Shell.CancelRequested);
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_LT(RealTime.MotorPositions[1], 250.0f);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], RealTime.MotorPositions[1]);
}

TEST_F(MoveTest, AFlipPositionOutsideTheTravelIsVisitedWithTheBoundsCheckOff) {
    // flag 2: the spectrometer goes to the flip position before every change
    const int16_t scaler = Settings.NumberOfFixedSpecs + 1;
    Tables.CrystalFlipFlags[scaler] = 2;
    // 59 is one unit below the low limit, so visiting it needs motor 1's bounds check turned off.
    Tables.CrystalFlipPositions[scaler] = 59.0f;  // below the low limit of 60
    MoveLoadCurrent();
    Move.MoveTargetCrystals[1] = "LDE1";
    Move.MoveMotorFlags[1] = true;
    MoveStartMove();
    MoveDoMove();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
    EXPECT_TRUE(Tables.MotorSkipBoundsCheck[1]);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], 59.0f);
    RunMoveToEnd();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    // At the end the check is on again, and the motor is back at its start, 160, the middle of 60
    // to 260.
    EXPECT_FALSE(Tables.MotorSkipBoundsCheck[1]);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "LDE1");
    EXPECT_NEAR(RealTime.MotorPositions[1], 160.0f, 1e-3f);
}

TEST_F(MoveTest, MoveLoadStageFlagsEveryStageMotorAndTheArrayReadsThem) {
    MoveLoadCurrent();
    // Targets are X 10, Y 20, Z 3 and W 2; every stage motor is flagged and spectrometer motor 1
    // is not.
    MoveLoadStage(10, 20, 3, 2);
    for (int16_t motor : {kX, kY, kZ, kW}) EXPECT_TRUE(Move.MoveMotorFlags[motor]);
    EXPECT_FALSE(Move.MoveMotorFlags[1]);
    EXPECT_FLOAT_EQ(Move.MoveTargetPositions[kZ], 3.0f);
    MoveStartMove();
    RunMoveToEnd();
    std::vector<float> positions;
    // The array has five entries, with X to W at indexes 1 to 4; entry 0 is not checked.
    MoveLoadStageArray(positions);
    ASSERT_EQ(positions.size(), 5u);
    EXPECT_NEAR(positions[1], 10.0f, 1e-3f);
    EXPECT_NEAR(positions[2], 20.0f, 1e-3f);
    EXPECT_NEAR(positions[3], 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(positions[4], 2.0f);
}

// While the sibling program acquires (process flag 2 set), no move starts,
// and its flag is left as it set it.
TEST_F(MoveTest, NoMoveStartsWhileTheSiblingProgramAcquiresAndItsFlagStays) {
    const float start = RealTime.MotorPositions[1];
    // Set before the request, as the sibling program would, so MoveStartMove finds flag 2 already
    // taken.
    RealtimeProcessFlagsSet(2, 1);  // the sibling program's acquisition
    RequestMotor(1, 200.0f);
    MoveStartMove();
    EXPECT_EQ(RunMoveToEnd(), 0) << "the request never started";
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveStartMove");
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith(
        "An acquisition or a move is running (process flag 2 is set in "))
        << qPrintable(messagesText());
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1)) << "the sibling's flag is left as it was";
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], start);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], start);

    // once the sibling has finished, the same request runs and clears only its own flag
    RealtimeProcessFlagsSet(2, 0);
    Dialogs().shownMessages.clear();
    RequestMotor(1, 200.0f);
    MoveStartMove();
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    RunMoveToEnd();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_NEAR(RealTime.MotorPositions[1], 200.0f, 0.05f);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
}

// A stage move that fails in an unattended run leaves the beam off the sample:
// the unblank question would be answered by default, by no one. With someone
// at the screen the question is asked as before.
TEST_F(MoveTest, AFailedStageMoveLeavesTheBeamOffWhenNoOneIsAtTheScreen) {
    Settings.DefaultBlankBeamFlag = false;  // the default state is the beam on the sample
    for (const DialogMode mode : {DialogMode::NonInteractive, DialogMode::Scripted}) {
        SCOPED_TRACE(mode == DialogMode::NonInteractive ? "unattended" : "someone there");
        Dialogs().resetScripted();
        Dialogs().mode = mode;
        RealTimeFaraday(2);
        ASSERT_TRUE(Shell.BeamOnSample);
        RequestMotor(kX, 30.0f);
        const float speed = Demo.DemoSpeeds[kX];
        Demo.DemoSpeeds[kX] = 1.0e9f;  // X crawls: its wait runs out
        MoveStartMove();
        ASSERT_TRUE(Shell.MoveInProgress);
        // The time-out sets ErrorFlag, and RunMoveToEnd then calls MoveStop, which ends the
        // request through the failure path.
        RunMoveToEnd();
        EXPECT_FALSE(Shell.MoveInProgress);
        // Unattended, the beam stays off and process flag 1 stays at 1; with someone there, the
        // prompt is answered and the beam returns.
        EXPECT_EQ(Shell.BeamOnSample, mode == DialogMode::Scripted);
        EXPECT_EQ(RealtimeProcessFlagsGet(1, 1), mode == DialogMode::NonInteractive);
        // Restores X's speed so the next pass starts with a working drive.
        Demo.DemoSpeeds[kX] = speed;
    }
    Dialogs().resetScripted();
}
