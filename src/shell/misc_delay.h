#pragma once
// The cooperative waits: every waiting loop of the program yields to the event
// loop through these, so that timers, windows and the Cancel button keep
// working meanwhile. Time comes from the clock service (shell/clock.h), so
// tests run long waits on the manual clock without waiting.
//
// A wait that ends on CancelRequested sets ErrorFlag without a message; the
// caller stops what it was doing.

#include <cstdint>

// Yields to the event loop `count` times (nothing for 0 or less).
void MiscDoEvents(int16_t count);

// Waits, yielding, until `seconds` after `start` (a Clock::now() reading taken
// when the caller's wait began), with the hourglass pointer shown. Nothing
// happens for 0 seconds or less.
void MiscDelay(double seconds, double start);

// Yields `count` times with the hourglass pointer, stopping early on
// CancelRequested.
void MiscDelay2(int32_t count);
