/*
 * Waits on a condition until it holds, a deadline from Clock passes, Cancel is pressed or the
 * condition sets ErrorFlag, yielding to the event loop between polls with the hourglass shown.
 * WaitBounded is the core. WaitForInstrument and WaitOrThrow turn its outcome into a warning plus
 * ErrorFlag, or into an exception.
 */
#include "shell/bounded_wait.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/shell_state.h"

namespace {

// On the real clock a wait rests between yields rather than spinning a core;
// events are still served within the millisecond.
constexpr unsigned long kRestMilliseconds = 1;

// Yields until `until` or Cancel; false on Cancel.
bool YieldUntil(double until) {
    for (;;) {
        YieldToEventLoop();
        if (Shell.CancelRequested) return false;
        const double now = Clock::now();
        if (now >= until) return true;
        // The loop sleeps only on the real clock and only while more than 2 ms remain, so the last
        // stretch is yielded without sleeping. The manual clock never sleeps, because its time
        // moves only through reads and advance.
        if (!Clock::isManual() && until - now > 0.002) QThread::msleep(kRestMilliseconds);
    }
}

// The default pointer is restored only if no hourglass was showing before, so a nested wait leaves
// the outer wait's hourglass in place.
class HourglassWhileWaiting {
  public:
    HourglassWhileWaiting() : alreadyShown_(HourglassPointerShown()) { SetHourglassPointer(); }
    ~HourglassWhileWaiting() {
        if (!alreadyShown_) SetDefaultPointer();
    }

  private:
    bool alreadyShown_;
};

}  // namespace

WaitEnd WaitBounded(const std::function<bool()>& done, double seconds, double pollSeconds) {
    HourglassWhileWaiting hourglass;
    // A negative time counts as 0: done is asked once and the wait then ends TimedOut.
    const double deadline = Clock::now() + std::max(0.0, seconds);
    for (;;) {
        // This flag is cleared before each call, so Failed means that this call of done set it.
        Shell.ErrorFlag = false;
        if (done()) return WaitEnd::Done;
        if (Shell.ErrorFlag) return WaitEnd::Failed;
        const double now = Clock::now();
        if (now >= deadline) return WaitEnd::TimedOut;
        // The yield is capped at the deadline, so done is asked again exactly there. Example:
        // deadline 10, now 3, poll 0.5 yields until 3.5. A poll of 0 returns after a single yield.
        if (!YieldUntil(std::min(deadline, now + std::max(0.0, pollSeconds))))
            return WaitEnd::Cancelled;
    }
}

QString WaitTimeoutText(const QString& what, double seconds) {
    // Example: 59.6 seconds reads "60 seconds", and 1 reads "1 second".
    const long rounded = std::lround(seconds);
    return QStringLiteral("%1 did not finish within %2 second%3")
        .arg(what)
        .arg(rounded)
        .arg(rounded == 1 ? QString() : QStringLiteral("s"));
}

bool WaitForInstrument(const QString& operation, const QString& what, double seconds,
                       const std::function<bool()>& done, double pollSeconds) {
    switch (WaitBounded(done, seconds, pollSeconds)) {
        case WaitEnd::Done:
            return true;
        case WaitEnd::TimedOut:
            Shell.MessageText = WaitTimeoutText(what, seconds);
            ReportMessageText(operation);
            break;
        case WaitEnd::Cancelled:
        case WaitEnd::Failed:
            break;
    }
    Shell.ErrorFlag = true;
    return false;
}

bool WaitOrThrow(const QString& what, double seconds, const std::function<bool()>& done,
                 double pollSeconds) {
    switch (WaitBounded(done, seconds, pollSeconds)) {
        case WaitEnd::Done:
            return true;
        case WaitEnd::TimedOut:
            throw RuntimeFailure(WaitTimeoutText(what, seconds));
        case WaitEnd::Cancelled:
        case WaitEnd::Failed:
            break;
    }
    Shell.ErrorFlag = true;
    return false;
}
