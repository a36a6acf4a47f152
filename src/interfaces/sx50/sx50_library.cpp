#include "interfaces/sx50/sx50_library.h"

#include "interfaces/libraries/vendor_libraries.h"

namespace {

// No library in place: every call is a run-time failure naming the key.
class NoSX50 : public SX50Library {
  public:
    int32_t SX_Initialize(const SX50ConfigurationRecord&, const QByteArray&,
                          const QByteArray&) override {
        NoLibraryInPlace("SX50");
    }
    int32_t SX_Close(int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_GetError() override { NoLibraryInPlace("SX50"); }
    int32_t SX_WriteSEM(int32_t, int32_t, const QByteArray&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_WriteWDS(int32_t, int32_t, const QByteArray&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadSEM(int32_t, int32_t, char*) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadWDS(int32_t, int32_t, char*) override { NoLibraryInPlace("SX50"); }
    int32_t SX_Lock(int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_Unlock() override { NoLibraryInPlace("SX50"); }
    int32_t SX_SetFaraday(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_LoadCounter(int32_t, int32_t, float, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StartTimer(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StopTimer(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadTimer(int32_t, int32_t, float&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadCounter(int32_t, int32_t, int32_t&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadSpectroStatus(int32_t, int32_t, int32_t, int32_t&) override {
        NoLibraryInPlace("SX50");
    }
    int32_t SX_ReadStageStatus(int32_t, int32_t, int32_t, int32_t&) override {
        NoLibraryInPlace("SX50");
    }
    int32_t SX_ReadSpectroPos(int32_t, int32_t, double&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_ReadStagePos(int32_t, int32_t, double&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_LoadSpectroAbs(int32_t, double) override { NoLibraryInPlace("SX50"); }
    int32_t SX_LoadStageAbs(int32_t, double) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StartSpectro(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StartStage(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StopSpectro(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_StopStage(int32_t, int32_t) override { NoLibraryInPlace("SX50"); }
    int32_t SX_SetXtal(int32_t, int32_t, const QByteArray&) override { NoLibraryInPlace("SX50"); }
    int32_t SX_SetPHA(int32_t, int32_t, const QByteArray&, int32_t, int32_t) override {
        NoLibraryInPlace("SX50");
    }
};

std::unique_ptr<SX50Library>& Slot() {
    static std::unique_ptr<SX50Library> library = std::make_unique<NoSX50>();
    return library;
}

}  // namespace

SX50Library& SX50DriverLibrary() { return *Slot(); }

void UseSX50Library(std::unique_ptr<SX50Library> library) {
    Slot() = library ? std::move(library) : std::make_unique<NoSX50>();
}
