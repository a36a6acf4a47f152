/*
 * Tests the waiting helpers against a manual clock that starts at 1000 and moves on by a set step
 * on each reading. MiscDelay waits until a caller's start time plus a span, MiscDelay2 yields a
 * given number of times, and MiscDoEvents runs queued work. Each test queues zero-delay timers
 * that can only fire if the wait pumps the event loop, which is how the hourglass pointer and a
 * cancel request are observed in the middle of a wait. Afterwards the pointer must be gone, and a
 * cancel leaves Shell.ErrorFlag set without any message.
 */
#include "shell/misc_delay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "shell/clock.h"
#include "test_support.h"

namespace {

class MiscDelayTest : public ManualClockTest {
  protected:
    // Every test starts with the manual clock at 1000, so spans passed to MiscDelay are counted
    // from that start.
    MiscDelayTest() : ManualClockTest(1000.0) {}
};

}  // namespace

TEST_F(MiscDelayTest, WaitsOnTheClockUntilTheDeadlineHasPassed) {
    Clock::setAdvancePerRead(0.5);
    bool hourglassDuringWait = false;
    bool timerRan = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        hourglassDuringWait = HourglassPointerShown();
    });
    // A span of 300 from the start of 1000 puts the deadline at 1300, about 600 readings of half a
    // unit away.
    MiscDelay(300.0, 1000.0);
    const double after = Clock::now();
    // The wait ends at the first reading past 1300, so the clock stays within a few half-unit
    // steps of the deadline.
    EXPECT_GT(after, 1300.0);
    EXPECT_LE(after, 1301.5);  // not waiting on past the deadline
    EXPECT_TRUE(timerRan);     // the event loop ran during the wait
    EXPECT_TRUE(hourglassDuringWait);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(MiscDelayTest, CountsFromTheCallersStartNotFromTheCall) {
    Clock::useManual(1100.0);
    Clock::setAdvancePerRead(1.0);
    MiscDelay(60.0, 1000.0);  // the deadline passed already: one clock reading
    // A reading returns the clock and then adds the step: the delay's single reading returns 1100,
    // already past 1060, and leaves 1101 behind for now().
    EXPECT_EQ(Clock::now(), 1101.0);
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(MiscDelayTest, NoTimeReturnsAtOnceWithoutThePointer) {
    Clock::setAdvancePerRead(1.0);
    // The flag is set first to show that even a call that returns at once clears a stale error.
    Shell.ErrorFlag = true;
    MiscDelay(0.0, 1000.0);
    MiscDelay(-5.0, 1000.0);
    EXPECT_EQ(Clock::now(), 1000.0);  // the clock was never read
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(MiscDelayTest, CancelEndsTheWaitWithTheErrorFlagAndNoMessage) {
    // With a step of 0.01 the full 1000-unit wait would take 100000 readings, so ending below 1100
    // proves the cancel cut it short.
    Clock::setAdvancePerRead(0.01);
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    MiscDelay(1000.0, 1000.0);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_LT(Clock::now(), 1100.0);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(MiscDelayTest, Delay2YieldsWithTheHourglassAndStopsOnCancel) {
    bool hourglassDuringWait = false;
    QTimer::singleShot(0, [&] { hourglassDuringWait = HourglassPointerShown(); });
    MiscDelay2(50);
    EXPECT_TRUE(hourglassDuringWait);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_FALSE(Shell.ErrorFlag);

    // The counting timer fires on each event-loop pass after the cancel request, so at most two
    // yields may follow it before MiscDelay2 returns.
    int yieldsAfterCancel = 0;
    QTimer::singleShot(0, [&] { Shell.CancelRequested = true; });
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] {
        if (Shell.CancelRequested) ++yieldsAfterCancel;
    });
    counter.start(0);
    MiscDelay2(1000000);  // would take long without the cancel
    counter.stop();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_LE(yieldsAfterCancel, 2);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(MiscDelayTest, Delay2OfNothingLeavesThePointer) {
    MiscDelay2(0);
    MiscDelay2(-4);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(MiscDelayTest, DoEventsRunsQueuedWorkOnlyWhenAskedTo) {
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    // Counts of zero and below must not touch the queue; only a positive count runs the queued
    // call.
    MiscDoEvents(0);
    MiscDoEvents(-1);
    EXPECT_FALSE(ran);
    MiscDoEvents(1);
    EXPECT_TRUE(ran);
}
