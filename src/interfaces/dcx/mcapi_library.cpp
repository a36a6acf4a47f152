#include "interfaces/dcx/mcapi_library.h"

#include "shell/failure.h"

namespace {

// No library in place: every call is a run-time failure of the procedure
// that made it, naming what is missing.
[[noreturn]] void NoLibrary() {
    throw RuntimeFailure(
        QStringLiteral("No library is in place for MotionController in [Libraries]"));
}

class NoMcapi : public McapiLibrary {
  public:
    int16_t MCOpen(int16_t, int16_t, const QString&) override { NoLibrary(); }
    int16_t MCClose(int16_t) override { NoLibrary(); }
    int32_t MCGetVersion(int16_t) override { NoLibrary(); }
    int16_t MCGetError(int16_t) override { NoLibrary(); }
    int16_t MCGetConfiguration(int16_t, McConfigurationRecord&) override { NoLibrary(); }
    int16_t MCGetFilterConfig(int16_t, int16_t, McFilterRecord&) override { NoLibrary(); }
    int16_t MCSetFilterConfig(int16_t, int16_t, const McFilterRecord&) override { NoLibrary(); }
    int16_t MCGetMotionConfig(int16_t, int16_t, McMotionRecord&) override { NoLibrary(); }
    int16_t MCSetMotionConfig(int16_t, int16_t, const McMotionRecord&) override { NoLibrary(); }
    int16_t MCGetOperatingMode(int16_t, int16_t) override { NoLibrary(); }
    void MCSetOperatingMode(int16_t, int16_t, int16_t, int16_t) override { NoLibrary(); }
    void MCEnableAxis(int16_t, int16_t, int16_t) override { NoLibrary(); }
    uint32_t MCGetStatus(int16_t, int16_t) override { NoLibrary(); }
    int16_t MCConfigureDigitalIO(int16_t, int16_t, int16_t) override { NoLibrary(); }
    void MCEnableDigitalIO(int16_t, int16_t, int16_t) override { NoLibrary(); }
    int16_t MCGetDigitalIO(int16_t, int16_t) override { NoLibrary(); }
    int16_t MCGetPositionEx(int16_t, int16_t, double&) override { NoLibrary(); }
    int16_t MCGetTargetEx(int16_t, int16_t, double&) override { NoLibrary(); }
    int16_t MCGetOptimalEx(int16_t, int16_t, double&) override { NoLibrary(); }
    int16_t MCGetVelocityEx(int16_t, int16_t, double&) override { NoLibrary(); }
    void MCSetPosition(int16_t, int16_t, double) override { NoLibrary(); }
    void MCMoveRelative(int16_t, int16_t, double) override { NoLibrary(); }
    void MCDirection(int16_t, int16_t, int16_t) override { NoLibrary(); }
    void MCSetVelocity(int16_t, int16_t, double) override { NoLibrary(); }
    void MCGo(int16_t, int16_t) override { NoLibrary(); }
    void MCStop(int16_t, int16_t) override { NoLibrary(); }
    void MCWait(int16_t, double) override { NoLibrary(); }
};

std::unique_ptr<McapiLibrary>& Slot() {
    static std::unique_ptr<McapiLibrary> library = std::make_unique<NoMcapi>();
    return library;
}

}  // namespace

McapiLibrary& MotionControllerLibrary() { return *Slot(); }

void UseMotionControllerLibrary(std::unique_ptr<McapiLibrary> library) {
    Slot() = library ? std::move(library) : std::make_unique<NoMcapi>();
}
