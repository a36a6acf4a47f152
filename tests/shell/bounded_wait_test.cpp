/*
 * Tests the bounded wait helpers against a manual clock. WaitBounded polls a condition while the
 * Qt event loop keeps running and ends as Done, Failed or TimedOut. WaitForInstrument and
 * WaitOrThrow turn a time-out into a titled message or an exception. The fixture starts the clock
 * at 5000.0, so a 60-second deadline falls at 5060.0, and sets an advance of 0.25 per clock read
 * so waits reach their deadline without real sleeping.
 */
#include "shell/bounded_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "shell/clock.h"
#include "test_support.h"

namespace {

class BoundedWaitTest : public ManualClockTest {
  protected:
    BoundedWaitTest() : ManualClockTest(5000.0) {}
    void SetUp() override {
        ManualClockTest::SetUp();
        Clock::setAdvancePerRead(0.25);
    }
};

}  // namespace

TEST_F(BoundedWaitTest, EndsWhenTheConditionHoldsWithTheEventLoopRunningMeanwhile) {
    bool arrived = false;
    bool hourglassDuringWait = false;
    // The zero-delay timer fires only if the wait runs the event loop. It notes whether the
    // hourglass pointer is up mid-wait, and the later check shows the wait takes it down again.
    QTimer::singleShot(0, [&] {
        hourglassDuringWait = HourglassPointerShown();
        arrived = true;  // a link event or timer tick completes the condition
    });
    EXPECT_EQ(WaitBounded([&] { return arrived; }, 60.0), WaitEnd::Done);
    EXPECT_TRUE(hourglassDuringWait);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_LT(Clock::now(), 5060.0);
}

TEST_F(BoundedWaitTest, ADeviceThatNeverAnswersEndsAtTheDeadlineWithAMessageNamingIt) {
    int asks = 0;
    const bool done = WaitForInstrument("RealTimeCheckBacklash", "Motor 3 (WDS 3)", 60.0, [&] {
        ++asks;
        return false;
    });
    EXPECT_FALSE(done);
    EXPECT_TRUE(Shell.ErrorFlag);
    const double after = Clock::now();
    EXPECT_GE(after, 5060.0);
    EXPECT_LT(after, 5062.0);  // the deadline, not much later
    EXPECT_GT(asks, 1);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "RealTimeCheckBacklash");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Motor 3 (WDS 3) did not finish within 60 seconds");
}

TEST_F(BoundedWaitTest, CancelEndsTheWaitWithoutAMessage) {
    // Cancel is requested from the event loop. The wait ends before the 5060.0 deadline with
    // ErrorFlag set and no dialog, unlike the time-out above.
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    EXPECT_FALSE(WaitForInstrument("X", "Motor 1", 60.0, [] { return false; }));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_LT(Clock::now(), 5060.0);
}

TEST_F(BoundedWaitTest, AConditionThatFailsEndsTheWaitAtOnce) {
    int asks = 0;
    EXPECT_EQ(WaitBounded(
                  [&] {
                      ++asks;
                      Shell.ErrorFlag = true;  // e.g. the status read failed and said so
                      return false;
                  },
                  60.0),
              WaitEnd::Failed);
    // A condition that sets ErrorFlag is not asked again: one ask, and the result is Failed.
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(Shell.ErrorFlag);
}

TEST_F(BoundedWaitTest, PollsAtTheGivenIntervalAndAsksOnceMoreAtTheDeadline) {
    // A finer clock step keeps the timing exact. With a 2.0-second limit and a 0.5-second
    // interval, asks fall near 5000.0, 5000.5, 5001.0 and 5001.5, with a last one at 5002.0. That
    // is five in all, inside the 4 to 6 allowed.
    Clock::setAdvancePerRead(0.01);
    std::vector<double> askedAt;
    EXPECT_EQ(WaitBounded(
                  [&] {
                      askedAt.push_back(Clock::now());
                      return false;
                  },
                  2.0, 0.5),
              WaitEnd::TimedOut);
    ASSERT_GE(askedAt.size(), 4u);
    ASSERT_LE(askedAt.size(), 6u);
    for (std::size_t i = 1; i < askedAt.size(); ++i)
        EXPECT_GE(askedAt[i] - askedAt[i - 1], 0.4) << "ask " << i;
    EXPECT_GE(askedAt.back(), 5002.0);
}

TEST_F(BoundedWaitTest, TimeOutInsideAnOperationIsAnExceptionWithTheText) {
    try {
        WaitOrThrow("Spectrometer 2", 90.0, [] { return false; });
        FAIL() << "no time-out";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Spectrometer 2 did not finish within 90 seconds");
    }
    // A limit of exactly 1 is written as "1 second", singular.
    EXPECT_EQ(WaitTimeoutText("Motor 1", 1.0), "Motor 1 did not finish within 1 second");
}
