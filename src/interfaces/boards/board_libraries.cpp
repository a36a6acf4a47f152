#include "interfaces/boards/board_libraries.h"

#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/boards/simulated_pha.h"

namespace {

std::unique_ptr<CounterTimerLibrary>& CounterTimerSlot() {
    static std::unique_ptr<CounterTimerLibrary> library = std::make_unique<SimulatedCounterTimer>();
    return library;
}

std::unique_ptr<PhaLibrary>& PhaSlot() {
    static std::unique_ptr<PhaLibrary> library = std::make_unique<SimulatedPha>();
    return library;
}

}  // namespace

CounterTimerLibrary& CounterTimerBoardLibrary() { return *CounterTimerSlot(); }
PhaLibrary& PhaBoardLibrary() { return *PhaSlot(); }

void UseCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library) {
    CounterTimerSlot() = library ? std::move(library) : std::make_unique<SimulatedCounterTimer>();
}

void UsePhaLibrary(std::unique_ptr<PhaLibrary> library) {
    PhaSlot() = library ? std::move(library) : std::make_unique<SimulatedPha>();
}
