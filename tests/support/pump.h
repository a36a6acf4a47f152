#pragma once
// Event-loop pumps for tests that wait on a peer (a pseudo-terminal, a socket,
// a child process). A test waits for a condition, never for a time: the bound
// only keeps a broken peer from hanging the suite, so it is generous enough
// for a loaded two-core machine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Runs the event loop until `condition` holds, for at most `milliseconds` of
// real time. Returns whether the condition came true. What arrived during the
// last slice is delivered before the condition is judged a last time.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Runs the event loop for `milliseconds` of real time, then delivers what
// arrived meanwhile. Use it only to let something that must NOT happen have
// its chance; wait for what must happen with PumpUntil.
inline void PumpFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
