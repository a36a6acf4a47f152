// Counting: a count runs from its start to the poll that reports it done, and a
// finished count keeps its values until the next start on that scaler.

#include "instrument_fixture.h"

// While a count runs, each poll copies the counts so far and reports not done. Only the poll the
// interface reports as done marks the scaler done and stores counts and time.
TEST_F(InstrumentTest, ACountRunsUntilThePollThatReportsItDone) {
    SampleSetup sample;
    // Starting a count clears ScalerCountDone for scaler 2.
    RealTimeStartCounts(2, 2.5f, 5000, 2, sample);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(RealTime.ScalerCountDone[2]);

    // done starts true so the test can see the poll write false.
    bool done = true;
    fake->countsDone = false;
    fake->counts = 400;
    fake->countTime = 0.2f;
    RealTimeGetCounts(2, 2, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(RealTime.ScalerCounts[2], 400.0f) << "counts so far are shown while counting";

    fake->countsDone = true;
    fake->counts = 5000;
    fake->countTime = 2.5f;
    RealTimeGetCounts(2, 2, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(RealTime.ScalerCountDone[2]);
    EXPECT_EQ(RealTime.ScalerCounts[2], 5000.0f);
    EXPECT_EQ(RealTime.ScalerCountTimes[2], 2.5f);
}

// Once a count is done, later polls answer from the stored values without a driver call. This
// holds even after StopAllCounters.
TEST_F(InstrumentTest, AFinishedCountAnswersWithoutAskingTheInterface) {
    SampleSetup sample;
    bool done = false;
    RealTimeStartCounts(1, 1, 1000, 1, sample);
    RealTimeGetCounts(1, 1, done);
    ASSERT_TRUE(done);
    RealTimeStopAllCounters();
    fake->calls.clear();
    // The fake's counts change to 99, so any driver call would show up as a different value. 1234
    // is what the first poll stored.
    fake->counts = 99;

    RealTimeGetCounts(1, 1, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_EQ(RealTime.ScalerCounts[1], 1234.0f);
}

// A zero count time from the interface fails the poll: the beam goes off and done is false. The
// scaler is not marked done, so the next poll asks again.
TEST_F(InstrumentTest, AZeroCountTimeFromTheInterfaceFailsThePoll) {
    SampleSetup sample;
    RealTimeStartCounts(3, 1, 1000, 3, sample);
    fake->countTime = 0;
    Shell.BeamOnSample = true;
    bool done = true;
    RealTimeGetCounts(3, 3, done);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_FALSE(RealTime.ScalerCountDone[3]) << "the next poll asks the interface again";
    EXPECT_EQ(lastMessage().title, "RealTimeGetCounts");
    EXPECT_EQ(lastMessage().text, "Zero count time returned from interface on scaler  3");
}

// A failed start keeps ScalerCountDone true, the state before the start.
TEST_F(InstrumentTest, AFailedStartLeavesTheScalerAsItWas) {
    SampleSetup sample;
    fake->failing = {"StartCounts"};
    RealTimeStartCounts(1, 1, 1000, 1, sample);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(RealTime.ScalerCountDone[1]);
}

// Each line ends in \r\n, and positive numbers are printed with a leading space, as in " 3" and "
// 100000".
TEST_F(InstrumentTest, CountingWritesItsDebugLines) {
    Shell.DebugMode = true;
    Log.PendingLogText.clear();
    SampleSetup sample;
    bool done = false;
    RealTimeStartCounts(3, 1, 100000, 1, sample);
    RealTimeGetCounts(3, 1, done);
    RealTimeStopAllCounters();
    EXPECT_EQ(Log.PendingLogText,
              "Start count scaler  3, counttime  1, maxcounts  100000\r\n"
              "Finished count on scaler  3 with  1234 counts and  1 seconds\r\n"
              "All counters stopped\r\n");
}

// When the interface never reports done, the first poll past the count time plus
// kCountOverdueMarginSeconds turns the beam off and shows one exclamation message. Later polls
// still fail but show nothing new.
TEST_F(InstrumentTest, ACountTheInterfaceNeverReportsDoneEndsOnceWithTheBeamOff) {
    // the manual clock: each reading moves it on a little
    Clock::setAdvancePerRead(0.5);
    SampleSetup sample;
    RealTimeStartCounts(2, 10.0f, 100000, 2, sample);
    ASSERT_FALSE(Shell.ErrorFlag);
    const double start = Clock::now();
    fake->countsDone = false;
    fake->counts = 10;
    fake->countTime = 1.0f;
    Shell.BeamOnSample = true;
    bool done = true;
    int polls = 0;
    // the timers keep polling, well past the bound
    while (Clock::now() < start + 200.0) {
        RealTimeGetCounts(2, 2, done);
        EXPECT_FALSE(done);
        ++polls;
        // The check runs only on the poll that first raised the error and its single message.
        if (Shell.ErrorFlag && messageCount() == 1) {
            EXPECT_GE(Clock::now() - start, 10.0 + kCountOverdueMarginSeconds);
            EXPECT_FALSE(Shell.BeamOnSample) << "the beam went off before the message";
        }
    }
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "RealTimeGetCounts");
    EXPECT_EQ(lastMessage().text, "The count on scaler  2 did not finish within 70 seconds");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
    EXPECT_TRUE(Shell.ErrorFlag) << "a poll after the report still fails";
    EXPECT_FALSE(RealTime.ScalerCountDone[2]);

    // the next count starts afresh
    fake->countsDone = true;
    // A new start clears the overdue state, so this poll succeeds and no second message appears.
    RealTimeStartCounts(2, 10.0f, 100000, 2, sample);
    RealTimeGetCounts(2, 2, done);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(done);
    EXPECT_EQ(messageCount(), 1);
}
