/*
 * Supplies the program's time in seconds, either the system time or a manual test clock that moves
 * only by advance or by a fixed step per read. It also yields to the event loop without letting
 * handlers overwrite ErrorFlag or MessageText. The hourglass pointer is tracked by one flag.
 */
#include "shell/clock.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>

#include "shell/shell_state.h"

namespace {
bool manual = false;
double manualNow = 0.0;
double advancePerRead = 0.0;
bool hourglass = false;
}  // namespace

// Each manual read returns the current time and then adds the per-read step. Example: start 0 with
// step 0.5 reads 0, 0.5, 1.0, so wait loops reach their deadlines without any real time passing.
double Clock::now() {
    if (manual) {
        const double t = manualNow;
        manualNow += advancePerRead;
        return t;
    }
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void Clock::useSystem() {
    manual = false;
    advancePerRead = 0.0;
}

void Clock::useManual(double start) {
    manual = true;
    manualNow = start;
    advancePerRead = 0.0;
}

void Clock::advance(double seconds) { manualNow += seconds; }
void Clock::setAdvancePerRead(double seconds) { advancePerRead = seconds; }
bool Clock::isManual() { return manual; }

void YieldToEventLoop() {
    // Without an application object there is no event loop to serve.
    if (!QCoreApplication::instance()) return;
    // A timer tick or handler that runs meanwhile reports its own failures;
    // its ErrorFlag must not become the failure of the operation that yielded.
    const bool errorFlag = Shell.ErrorFlag;
    const QString messageText = Shell.MessageText;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Shell.ErrorFlag = errorFlag;
    Shell.MessageText = messageText;
}

void SetHourglassPointer() {
    // The flag keeps Qt's stacked override cursor to a single push, so one SetDefaultPointer
    // always balances it.
    if (hourglass) return;
    hourglass = true;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void SetDefaultPointer() {
    if (!hourglass) return;
    hourglass = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

bool HourglassPointerShown() { return hourglass; }
