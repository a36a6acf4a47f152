/*
 * Adapts a loaded shared library to the SX50Library interface. SharedSX50 looks up each SX_ entry
 * point by name into a function pointer typed from the C declaration. Each override forwards its
 * arguments to that pointer, turning references into pointers and byte arrays into their character
 * data. SharedSX50Library builds the adapter, binds the symbols and hands the adapter out only
 * when none is missing; the missing names come back in `missing`. The adapter holds a shared
 * pointer to the library, so the library stays loaded for as long as the adapter lives.
 */
#include "interfaces/sx50/shared_sx50_library.h"

#include <cstring>

#include "interfaces/libraries/shared_library.h"
#include "interfaces/sx50/sx50_c_api.h"

namespace {

class SharedSX50 : public SX50Library {
  public:
    explicit SharedSX50(std::shared_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    // Every name is asked for in turn; only after the last does missing() give the names not
    // found, so the caller learns all of them at once.
    bool bind(QStringList& missing) {
        SymbolTable s(*library_);
        s.bind("SX_Initialize", initialize_);
        s.bind("SX_Close", close_);
        s.bind("SX_GetError", getError_);
        s.bind("SX_WriteSEM", writeSEM_);
        s.bind("SX_WriteWDS", writeWDS_);
        s.bind("SX_ReadSEM", readSEM_);
        s.bind("SX_ReadWDS", readWDS_);
        s.bind("SX_Lock", lock_);
        s.bind("SX_Unlock", unlock_);
        s.bind("SX_SetFaraday", setFaraday_);
        s.bind("SX_LoadCounter", loadCounter_);
        s.bind("SX_StartTimer", startTimer_);
        s.bind("SX_StopTimer", stopTimer_);
        s.bind("SX_ReadTimer", readTimer_);
        s.bind("SX_ReadCounter", readCounter_);
        s.bind("SX_ReadSpectroStatus", readSpectroStatus_);
        s.bind("SX_ReadStageStatus", readStageStatus_);
        s.bind("SX_ReadSpectroPos", readSpectroPos_);
        s.bind("SX_ReadStagePos", readStagePos_);
        s.bind("SX_LoadSpectroAbs", loadSpectroAbs_);
        s.bind("SX_LoadStageAbs", loadStageAbs_);
        s.bind("SX_StartSpectro", startSpectro_);
        s.bind("SX_StartStage", startStage_);
        s.bind("SX_StopSpectro", stopSpectro_);
        s.bind("SX_StopStage", stopStage_);
        s.bind("SX_SetXtal", setXtal_);
        s.bind("SX_SetPHA", setPHA_);
        missing = s.missing();
        return missing.isEmpty();
    }

    int32_t SX_Initialize(const SX50ConfigurationRecord& record, const QByteArray& semDevice,
                          const QByteArray& wdsDevice) override {
        VgSX50Configuration c;
        // The record is copied byte for byte into the library's own configuration type, which must
        // be the same size at compile time; the copy lives on the stack only for this call.
        static_assert(sizeof(c) == sizeof(record));
        std::memcpy(&c, &record, sizeof(c));
        // constData gives the arrays' bytes with a terminating zero, as the C entry points take
        // strings; the pointers are good only for the call.
        return initialize_(&c, semDevice.constData(), wdsDevice.constData());
    }
    int32_t SX_Close(int32_t h) override { return close_(h); }
    int32_t SX_GetError() override { return getError_(); }
    int32_t SX_WriteSEM(int32_t h, int32_t flags, const QByteArray& text) override {
        return writeSEM_(h, flags, text.constData());
    }
    int32_t SX_WriteWDS(int32_t h, int32_t flags, const QByteArray& text) override {
        return writeWDS_(h, flags, text.constData());
    }
    // The caller owns `buffer` and says its size; the library's return value is passed back
    // unchanged, as in every forwarder here.
    int32_t SX_ReadSEM(int32_t h, int32_t size, char* buffer) override {
        return readSEM_(h, size, buffer);
    }
    int32_t SX_ReadWDS(int32_t h, int32_t size, char* buffer) override {
        return readWDS_(h, size, buffer);
    }
    // Lock and Unlock take no handle: the wait in milliseconds is the only argument.
    int32_t SX_Lock(int32_t milliseconds) override { return lock_(milliseconds); }
    int32_t SX_Unlock() override { return unlock_(); }
    int32_t SX_SetFaraday(int32_t h, int32_t mode) override { return setFaraday_(h, mode); }
    int32_t SX_LoadCounter(int32_t h, int32_t s, float time, int32_t maxCounts) override {
        return loadCounter_(h, s, time, maxCounts);
    }
    int32_t SX_StartTimer(int32_t h, int32_t s) override { return startTimer_(h, s); }
    int32_t SX_StopTimer(int32_t h, int32_t s) override { return stopTimer_(h, s); }
    // The reference becomes a pointer to the caller's variable, so the library writes the elapsed
    // time straight into it.
    int32_t SX_ReadTimer(int32_t h, int32_t s, float& elapsed) override {
        return readTimer_(h, s, &elapsed);
    }
    int32_t SX_ReadCounter(int32_t h, int32_t s, int32_t& counts) override {
        return readCounter_(h, s, &counts);
    }
    int32_t SX_ReadSpectroStatus(int32_t h, int32_t s, int32_t selector, int32_t& status) override {
        return readSpectroStatus_(h, s, selector, &status);
    }
    int32_t SX_ReadStageStatus(int32_t h, int32_t a, int32_t selector, int32_t& status) override {
        return readStageStatus_(h, a, selector, &status);
    }
    // Positions travel as doubles, while count times are floats and counts 32-bit integers.
    int32_t SX_ReadSpectroPos(int32_t h, int32_t s, double& position) override {
        return readSpectroPos_(h, s, &position);
    }
    int32_t SX_ReadStagePos(int32_t h, int32_t a, double& position) override {
        return readStagePos_(h, a, &position);
    }
    // Both absolute loads take no handle, unlike the start and stop calls that follow.
    int32_t SX_LoadSpectroAbs(int32_t s, double position) override {
        return loadSpectroAbs_(s, position);
    }
    int32_t SX_LoadStageAbs(int32_t a, double position) override {
        return loadStageAbs_(a, position);
    }
    int32_t SX_StartSpectro(int32_t h, int32_t s) override { return startSpectro_(h, s); }
    int32_t SX_StartStage(int32_t h, int32_t a) override { return startStage_(h, a); }
    int32_t SX_StopSpectro(int32_t h, int32_t s) override { return stopSpectro_(h, s); }
    int32_t SX_StopStage(int32_t h, int32_t a) override { return stopStage_(h, a); }
    int32_t SX_SetXtal(int32_t h, int32_t s, const QByteArray& crystal) override {
        return setXtal_(h, s, crystal.constData());
    }
    int32_t SX_SetPHA(int32_t h, int32_t s, const QByteArray& crystal, int32_t code,
                      int32_t value) override {
        return setPHA_(h, s, crystal.constData(), code, value);
    }

  private:
    std::shared_ptr<SharedLibrary> library_;
    // All 27 pointers start null and are set by bind; their types follow the C header, so a change
    // there changes what each forwarder must pass.
    decltype(&::SX_Initialize) initialize_ = nullptr;
    decltype(&::SX_Close) close_ = nullptr;
    decltype(&::SX_GetError) getError_ = nullptr;
    decltype(&::SX_WriteSEM) writeSEM_ = nullptr;
    decltype(&::SX_WriteWDS) writeWDS_ = nullptr;
    decltype(&::SX_ReadSEM) readSEM_ = nullptr;
    decltype(&::SX_ReadWDS) readWDS_ = nullptr;
    decltype(&::SX_Lock) lock_ = nullptr;
    decltype(&::SX_Unlock) unlock_ = nullptr;
    decltype(&::SX_SetFaraday) setFaraday_ = nullptr;
    decltype(&::SX_LoadCounter) loadCounter_ = nullptr;
    decltype(&::SX_StartTimer) startTimer_ = nullptr;
    decltype(&::SX_StopTimer) stopTimer_ = nullptr;
    decltype(&::SX_ReadTimer) readTimer_ = nullptr;
    decltype(&::SX_ReadCounter) readCounter_ = nullptr;
    decltype(&::SX_ReadSpectroStatus) readSpectroStatus_ = nullptr;
    decltype(&::SX_ReadStageStatus) readStageStatus_ = nullptr;
    decltype(&::SX_ReadSpectroPos) readSpectroPos_ = nullptr;
    decltype(&::SX_ReadStagePos) readStagePos_ = nullptr;
    decltype(&::SX_LoadSpectroAbs) loadSpectroAbs_ = nullptr;
    decltype(&::SX_LoadStageAbs) loadStageAbs_ = nullptr;
    decltype(&::SX_StartSpectro) startSpectro_ = nullptr;
    decltype(&::SX_StartStage) startStage_ = nullptr;
    decltype(&::SX_StopSpectro) stopSpectro_ = nullptr;
    decltype(&::SX_StopStage) stopStage_ = nullptr;
    decltype(&::SX_SetXtal) setXtal_ = nullptr;
    decltype(&::SX_SetPHA) setPHA_ = nullptr;
};

}  // namespace

std::unique_ptr<SX50Library> SharedSX50Library(std::shared_ptr<SharedLibrary> library,
                                               QStringList& missing) {
    auto adapter = std::make_unique<SharedSX50>(std::move(library));
    // With any symbol missing, the adapter is destroyed here and null returned, giving up its
    // share of the library.
    if (!adapter->bind(missing)) return nullptr;
    return adapter;
}
