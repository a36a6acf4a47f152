#pragma once
// The board libraries the TC and PHA procedures call. Which one serves is
// put in place at start by InitLibraries (interfaces/libraries/
// vendor_libraries.h) from [Libraries] of TARNIVEX.INI: the simulation, or a
// vendor's shared library loaded through the C interface. Until then no
// library is in place, and a call fails with a message naming the key, so
// nothing ever counts on a simulation nobody chose. No driver holds a library
// of its own: the TC and PHA procedures ask here on every call.
//
// Tests put a SimulatedCounterTimer / SimulatedPha of their own in place to
// script failures and read back the calls.

#include <memory>

#include "interfaces/boards/counter_timer_library.h"
#include "interfaces/boards/pha_library.h"

CounterTimerLibrary& CounterTimerBoardLibrary();
PhaLibrary& PhaBoardLibrary();

// Puts `library` in place of the current one (null: none).
void UseCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library);
void UsePhaLibrary(std::unique_ptr<PhaLibrary> library);
