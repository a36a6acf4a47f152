#pragma once
// The one way the program waits for an instrument: until a condition holds,
// a deadline passes or the operator presses Cancel. The deadline comes from
// the clock service, so tests run a long wait on the manual clock; the event
// loop runs meanwhile (timers, windows, link events) and the hourglass shows.
//
// A wait is generous by design: it exists so that a device that never answers
// ends in a message instead of a program that waits for ever, not to police a
// slow motor.

#include <QString>
#include <functional>

// How long an instrument wait may last where the configuration gives no
// travel speed to compute it from.
inline constexpr double kDefaultInstrumentWaitSeconds = 60.0;

enum class WaitEnd {
    Done,       // the condition held
    TimedOut,   // the deadline passed first
    Cancelled,  // Cancel was pressed
    Failed,     // the condition itself failed (it set ErrorFlag)
};

// Asks `done` at once and then every `pollSeconds` (0: after every yield)
// until it returns true, sets ErrorFlag, `seconds` have passed or Cancel is
// pressed. `done` is asked once more at the deadline, so a condition met in
// the last moment still counts. ErrorFlag is left as `done` left it.
WaitEnd WaitBounded(const std::function<bool()>& done, double seconds, double pollSeconds = 0.0);

// "<what> did not finish within N seconds" with N as the operator reads it.
QString WaitTimeoutText(const QString& what, double seconds);

// WaitBounded in the program's failure convention: true when done. On a
// time-out a warning titled `operation` names `what`; on Cancel nothing is
// shown. Both set ErrorFlag, as does a failed condition.
bool WaitForInstrument(const QString& operation, const QString& what, double seconds,
                       const std::function<bool()>& done, double pollSeconds = 0.0);

// For code inside an instrument operation, whose failures are exceptions:
// a time-out throws with WaitTimeoutText; Cancel and a failed condition set
// ErrorFlag and return false. True when done.
bool WaitOrThrow(const QString& what, double seconds, const std::function<bool()>& done,
                 double pollSeconds = 0.0);
