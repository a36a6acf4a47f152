/*
 * Keeps the SX50 library in a function-static slot made on first use; UseSX50Library replaces what
 * every later call gets.
 */
#include "interfaces/sx50/sx50_library.h"

#include "interfaces/libraries/library_slot.h"

namespace {

LibrarySlot<SX50Library>& Slot() {
    static LibrarySlot<SX50Library> slot("SX50");
    return slot;
}

}  // namespace

SX50Library& SX50DriverLibrary() { return Slot().get(); }

void UseSX50Library(std::unique_ptr<SX50Library> library) { Slot().use(std::move(library)); }
