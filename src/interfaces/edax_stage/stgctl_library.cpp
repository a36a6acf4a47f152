/*
 * Keeps the program's current stage library in a slot named EdaxStage and provides a wrapper that
 * passes each StgctlLibrary call to the C function of the same name in a loaded shared library.
 * Stgctl() returns whatever the slot holds and UseStgctlLibrary replaces it. SharedStgctlLibrary
 * builds the wrapper through BoundLibrary; as the header states, the result is null and `missing`
 * names the absent calls when the library lacks any of them.
 */
#include "interfaces/edax_stage/stgctl_library.h"

#include "interfaces/libraries/library_slot.h"
#include "interfaces/libraries/shared_library.h"

namespace {

// A function-local static, so the slot is built on first use whatever order other statics are
// initialized in.
LibrarySlot<StgctlLibrary>& Slot() {
    static LibrarySlot<StgctlLibrary> slot("EdaxStage");
    return slot;
}

// The calls of a shared library through the C interface.
class SharedStgctl : public StgctlLibrary {
  public:
    explicit SharedStgctl(std::shared_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    // Looks up all eight exports by their C names; returns true only when `missing` comes back
    // empty.
    bool bind(QStringList& missing) {
        SymbolTable symbols(*library_);
        symbols.bind("OpenStage", open_);
        symbols.bind("GetStgDef", definition_);
        symbols.bind("MoveStageLoca", move_);
        symbols.bind("ReadStageLoca", read_);
        symbols.bind("ReadStageError", error_);
        symbols.bind("StopStage", stop_);
        symbols.bind("ResetStage", reset_);
        symbols.bind("CloseStage", close_);
        missing = symbols.missing();
        return missing.isEmpty();
    }

    // The records are the C structs themselves (the header's aliases), so each forwarder passes
    // the reference's address with no conversion.
    int32_t OpenStage() override { return open_(); }
    int32_t GetStgDef(StageDefinition& definition) override { return definition_(&definition); }
    int32_t MoveStageLoca(int32_t unit, const StageLocation& location) override {
        return move_(unit, &location);
    }
    int32_t ReadStageLoca(int32_t unit, StageLocation& location) override {
        return read_(unit, &location);
    }
    int32_t ReadStageError(int32_t unit, StageErrorRecord& error) override {
        return error_(unit, &error);
    }
    int32_t StopStage(int32_t unit) override { return stop_(unit); }
    int32_t ResetStage(int32_t unit) override { return reset_(unit); }
    int32_t CloseStage() override { return close_(); }

  private:
    // Holds a share of the loaded library for as long as this wrapper, and so its function
    // pointers, exist.
    std::shared_ptr<SharedLibrary> library_;
    // Each pointer is typed from its C declaration, so a signature change in stgctl_c_api.h
    // carries over to these pointers.
    decltype(&::OpenStage) open_ = nullptr;
    decltype(&::GetStgDef) definition_ = nullptr;
    decltype(&::MoveStageLoca) move_ = nullptr;
    decltype(&::ReadStageLoca) read_ = nullptr;
    decltype(&::ReadStageError) error_ = nullptr;
    decltype(&::StopStage) stop_ = nullptr;
    decltype(&::ResetStage) reset_ = nullptr;
    decltype(&::CloseStage) close_ = nullptr;
};

}  // namespace

StgctlLibrary& Stgctl() { return Slot().get(); }

void UseStgctlLibrary(std::unique_ptr<StgctlLibrary> library) { Slot().use(std::move(library)); }

std::unique_ptr<StgctlLibrary> SharedStgctlLibrary(std::shared_ptr<SharedLibrary> library,
                                                   QStringList& missing) {
    return BoundLibrary<SharedStgctl, StgctlLibrary>(std::move(library), missing);
}
