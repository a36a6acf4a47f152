/*
 * Keeps the program's current Elionix spectrometer library in a slot named Elionix and provides a
 * wrapper that passes each EliwdsLibrary call to the C function of the same name in a loaded
 * shared library. Eliwds() returns whatever the slot holds, UseEliwdsLibrary replaces it, and
 * SharedEliwdsLibrary builds the wrapper through BoundLibrary, which binds its sixteen exports.
 */
#include "interfaces/elionix/eliwds_library.h"

#include "interfaces/elionix/eliwds_c_api.h"
#include "interfaces/libraries/library_slot.h"
#include "interfaces/libraries/shared_library.h"

namespace {

// A function-local static, so the slot is built on first use whatever order other statics are
// initialized in.
LibrarySlot<EliwdsLibrary>& Slot() {
    static LibrarySlot<EliwdsLibrary> slot("Elionix");
    return slot;
}

// The calls of a shared library through the C interface.
class SharedEliwds : public EliwdsLibrary {
  public:
    explicit SharedEliwds(std::shared_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    // Looks up all sixteen exports by their C names; the two measurement calls keep the Wmsr_
    // names. Returns true only when `missing` comes back empty.
    bool bind(QStringList& missing) {
        SymbolTable symbols(*library_);
        symbols.bind("Winip", winip_);
        symbols.bind("Winix", winix_);
        symbols.bind("Winic", winic_);
        symbols.bind("Wislit", wislit_);
        symbols.bind("Wvacuum", wvacuum_);
        symbols.bind("Wssp", wssp_);
        symbols.bind("Wccr", wccr_);
        symbols.bind("Wccrs", wccrs_);
        symbols.bind("Wrowl", wrowl_);
        symbols.bind("Wslit", wslit_);
        symbols.bind("Whvof", whvof_);
        symbols.bind("Wsph", wsph_);
        symbols.bind("Wshv", wshv_);
        symbols.bind("Wsag", wsag_);
        symbols.bind("Wmsr_Start", start_);
        symbols.bind("Wmsr_Read", read_);
        missing = symbols.missing();
        return missing.isEmpty();
    }

    int32_t Winip() override { return winip_(); }
    int32_t Winix() override { return winix_(); }
    int32_t Winic() override { return winic_(); }
    int32_t Wislit() override { return wislit_(); }
    int32_t Wvacuum() override { return wvacuum_(); }
    int32_t Wssp(int32_t position) override { return wssp_(position); }
    int32_t Wccr(int32_t slot) override { return wccr_(slot); }
    // The C calls write their outputs through pointers, so the references are passed by address
    // and filled during the call.
    int32_t Wccrs(int32_t& slot, int32_t& complete) override { return wccrs_(&slot, &complete); }
    int32_t Wrowl(int32_t rowland) override { return wrowl_(rowland); }
    int32_t Wslit(int32_t size) override { return wslit_(size); }
    int32_t Whvof(int32_t mode) override { return whvof_(mode); }
    int32_t Wsph(int32_t baseline, int32_t window) override { return wsph_(baseline, window); }
    int32_t Wshv(int32_t bias) override { return wshv_(bias); }
    int32_t Wsag(int32_t gain) override { return wsag_(gain); }
    // The count time goes out as a float in seconds, unconverted.
    int32_t Wmsr_Start(float seconds) override { return start_(seconds); }
    int32_t Wmsr_Read(int32_t& counts) override { return read_(&counts); }

  private:
    // Holds a share of the loaded library for as long as this wrapper, and so its function
    // pointers, exist.
    std::shared_ptr<SharedLibrary> library_;
    // Each pointer is typed from its C declaration in eliwds_c_api.h, so a signature change there
    // carries over to these pointers.
    decltype(&::Winip) winip_ = nullptr;
    decltype(&::Winix) winix_ = nullptr;
    decltype(&::Winic) winic_ = nullptr;
    decltype(&::Wislit) wislit_ = nullptr;
    decltype(&::Wvacuum) wvacuum_ = nullptr;
    decltype(&::Wssp) wssp_ = nullptr;
    decltype(&::Wccr) wccr_ = nullptr;
    decltype(&::Wccrs) wccrs_ = nullptr;
    decltype(&::Wrowl) wrowl_ = nullptr;
    decltype(&::Wslit) wslit_ = nullptr;
    decltype(&::Whvof) whvof_ = nullptr;
    decltype(&::Wsph) wsph_ = nullptr;
    decltype(&::Wshv) wshv_ = nullptr;
    decltype(&::Wsag) wsag_ = nullptr;
    decltype(&::Wmsr_Start) start_ = nullptr;
    decltype(&::Wmsr_Read) read_ = nullptr;
};

}  // namespace

EliwdsLibrary& Eliwds() { return Slot().get(); }

void UseEliwdsLibrary(std::unique_ptr<EliwdsLibrary> library) { Slot().use(std::move(library)); }

// Builds the wrapper for a loaded library, reporting through `missing` which of the sixteen calls
// it lacks.
std::unique_ptr<EliwdsLibrary> SharedEliwdsLibrary(std::shared_ptr<SharedLibrary> library,
                                                   QStringList& missing) {
    return BoundLibrary<SharedEliwds, EliwdsLibrary>(std::move(library), missing);
}
