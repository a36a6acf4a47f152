/*
 * Keeps one process-wide slot for each board kind: the counter-timer and the PHA. Each slot is a
 * function-local static unique_ptr that starts out holding a placeholder, and every call on the
 * placeholder goes to NoLibraryInPlace with the key "CounterTimer" or "PHA". The accessors return
 * the object that is currently in place. UseCounterTimerLibrary and UsePhaLibrary destroy that
 * object when they replace it, so a reference fetched before a replacement must not be kept. The
 * TC and PHA procedures fetch the library anew on every call for this reason.
 */
#include "interfaces/boards/board_libraries.h"

#include "interfaces/libraries/vendor_libraries.h"

namespace {

// No library in place: every call is a run-time failure of the procedure
// that made it, naming what is missing (NoLibraryInPlace).

class NoCounterTimer : public CounterTimerLibrary {
  public:
    int32_t DCC20AX_Open(const QString&, int16_t) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_MasterReset(int32_t) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_LoadStart(int32_t, int16_t, float) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_Status(int32_t, int16_t) override { NoLibraryInPlace("CounterTimer"); }
    double DCC20AX_ReadElapsedTime(int32_t, int16_t) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_ReadCount(int32_t, int16_t) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_StopCounter(int32_t, int16_t) override { NoLibraryInPlace("CounterTimer"); }
    int32_t DCC20AX_Close(int32_t) override { NoLibraryInPlace("CounterTimer"); }
};

class NoPha : public PhaLibrary {
  public:
    int32_t PHA_Open(const QString&, int16_t, int16_t) override { NoLibraryInPlace("PHA"); }
    int32_t PHA_Output(int32_t, int16_t, float, float, float, float) override { NoLibraryInPlace("PHA"); }
    int32_t PHA_Close(int32_t) override { NoLibraryInPlace("PHA"); }
};

std::unique_ptr<CounterTimerLibrary>& CounterTimerSlot() {
    // The static is created on the first call, so the placeholder is in place before any Use call
    // or accessor can see the slot.
    static std::unique_ptr<CounterTimerLibrary> library = std::make_unique<NoCounterTimer>();
    return library;
}

std::unique_ptr<PhaLibrary>& PhaSlot() {
    static std::unique_ptr<PhaLibrary> library = std::make_unique<NoPha>();
    return library;
}

}  // namespace

CounterTimerLibrary& CounterTimerBoardLibrary() { return *CounterTimerSlot(); }
PhaLibrary& PhaBoardLibrary() { return *PhaSlot(); }

void UseCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library) {
    // A null argument puts a new placeholder in place, so the slot is never empty.
    CounterTimerSlot() = library ? std::move(library) : std::make_unique<NoCounterTimer>();
}

void UsePhaLibrary(std::unique_ptr<PhaLibrary> library) {
    PhaSlot() = library ? std::move(library) : std::make_unique<NoPha>();
}
