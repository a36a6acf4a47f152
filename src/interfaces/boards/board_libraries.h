#pragma once
// The one place that decides which board libraries the program talks to.
//
// The rule: the simulated boards serve unless a vendor library has been
// put in their place. The vendors' libraries exist only on the instrument
// machines they came with; a build for such a machine adds a small class
// over the library (implementing CounterTimerLibrary or PhaLibrary) and
// installs it here from RegisterInterfaceDrivers() before the interface
// opens. Nothing else in the program chooses, and no driver holds a library
// of its own: the TC and PHA procedures ask here on every call.
//
// Tests install a SimulatedCounterTimer / SimulatedPha of their own to
// script failures and read back the calls.

#include <memory>

#include "interfaces/boards/counter_timer_library.h"
#include "interfaces/boards/pha_library.h"

CounterTimerLibrary& CounterTimerBoardLibrary();
PhaLibrary& PhaBoardLibrary();

// Puts `library` in place of the current one (null: the simulated boards).
void UseCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library);
void UsePhaLibrary(std::unique_ptr<PhaLibrary> library);
