#pragma once
// The calendar clock of the program, in seconds with sub-second resolution.
// Tests switch it to a manual clock that they set and advance, so that waits
// of hundreds of seconds run without waiting.

class Clock {
  public:
    // seconds since 1970-01-01 00:00 UTC in the system mode, whatever the time
    // zone; only differences between readings mean anything
    static double now();

    static void useSystem();
    static void useManual(double start);
    static void advance(double seconds);
    // manual mode: each read of now() moves the clock on by this much,
    // so a waiting loop reaches its deadline without a real wait
    static void setAdvancePerRead(double seconds);
    static bool isManual();
};

// Yields once to the event loop: timers and window events run meanwhile.
// ErrorFlag and MessageText come back as they were: what ran meanwhile
// reported its own failures.
void YieldToEventLoop();

// The mouse pointer: the hourglass during waits, the default otherwise.
void SetHourglassPointer();
void SetDefaultPointer();
bool HourglassPointerShown();
