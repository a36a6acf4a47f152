#pragma once
// Where the library behind one vendor library's calls is put in place
// (InitLibraries, or a test's own simulation). Until something is put there a
// call is a run-time failure of the procedure that made it, naming the key
// in [Libraries]: nothing ever drives a simulation nobody chose.
//
//   LibrarySlot<EliwdsLibrary>& Slot() { static LibrarySlot<EliwdsLibrary> s("Elionix"); ... }
//   Slot().get().Winip();

#include <QString>
#include <memory>

#include "interfaces/libraries/vendor_libraries.h"

template <class Library>
class LibrarySlot {
  public:
    explicit LibrarySlot(const char* key) : key_(key) {}

    Library& get() const {
        if (!library_) NoLibraryInPlace(key_);
        return *library_;
    }
    // Puts `library` in place of the current one (null: none).
    void use(std::unique_ptr<Library> library) { library_ = std::move(library); }

  private:
    const char* key_;
    std::unique_ptr<Library> library_;
};
