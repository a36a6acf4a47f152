/*
 * Keeps the one McapiLibrary the program uses in a function-local LibrarySlot named
 * MotionController, which both functions below reach through Slot().
 */
#include "interfaces/dcx/mcapi_library.h"

#include "interfaces/libraries/library_slot.h"

namespace {

LibrarySlot<McapiLibrary>& Slot() {
    static LibrarySlot<McapiLibrary> slot("MotionController");
    return slot;
}

}  // namespace

McapiLibrary& MotionControllerLibrary() { return Slot().get(); }

void UseMotionControllerLibrary(std::unique_ptr<McapiLibrary> library) {
    Slot().use(std::move(library));
}
