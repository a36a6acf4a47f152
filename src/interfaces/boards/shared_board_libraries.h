#pragma once
// The counter-timer and PHA board calls over a shared library that exports
// them through the C interface (dcc20_c_api.h, pha_c_api.h). Made only when
// every call is there; otherwise `missing` names the absent ones.

#include <QStringList>
#include <memory>

#include "interfaces/boards/counter_timer_library.h"
#include "interfaces/boards/pha_library.h"

class SharedLibrary;

std::unique_ptr<CounterTimerLibrary> SharedCounterTimerLibrary(
    std::shared_ptr<SharedLibrary> library, QStringList& missing);
std::unique_ptr<PhaLibrary> SharedPhaLibrary(std::shared_ptr<SharedLibrary> library,
                                             QStringList& missing);
