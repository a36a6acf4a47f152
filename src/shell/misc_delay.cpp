#include "shell/misc_delay.h"

#include <QThread>

#include "shell/clock.h"
#include "shell/shell_state.h"

namespace {

// A wait on the real clock rests this long between yields instead of spinning
// a processor core for its whole length; timers and input are still served
// within the millisecond.
constexpr unsigned long kRestMilliseconds = 1;

}  // namespace

void MiscDoEvents(int16_t count) {
    for (int i = 0; i < count; ++i) YieldToEventLoop();
}

void MiscDelay(double seconds, double start) {
    Shell.ErrorFlag = false;
    if (seconds <= 0) return;
    const double deadline = start + seconds;
    SetHourglassPointer();
    for (;;) {
        const double now = Clock::now();
        if (now > deadline) break;
        YieldToEventLoop();
        if (Shell.CancelRequested) {
            SetDefaultPointer();
            Shell.ErrorFlag = true;
            return;
        }
        if (!Clock::isManual() && deadline - now > 0.002) QThread::msleep(kRestMilliseconds);
    }
    SetDefaultPointer();
}

void MiscDelay2(int32_t count) {
    Shell.ErrorFlag = false;
    if (count <= 0) return;
    SetHourglassPointer();
    for (int32_t i = 0; i < count; ++i) {
        YieldToEventLoop();
        if (Shell.CancelRequested) {
            SetDefaultPointer();
            Shell.ErrorFlag = true;
            return;
        }
    }
    SetDefaultPointer();
}
