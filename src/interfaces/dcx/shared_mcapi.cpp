/*
 * Adapts a loaded shared library that exports the MCAPI C functions to the McapiLibrary interface.
 * SharedMcapiLibrary passes the library and `missing` to BoundLibrary together with the
 * SharedMcapi type. Its bind() looks up every export by name into a typed function pointer and
 * fills `missing` with the names not found. Once bound, each override forwards its arguments
 * unchanged to the matching pointer: records become their byte arrays, references become pointers
 * and the board name becomes UTF-8 text. The adapter keeps its own share of the library for as
 * long as it lives.
 */
#include "interfaces/dcx/shared_mcapi.h"

#include "interfaces/dcx/mcapi_c_api.h"
#include "interfaces/libraries/shared_library.h"

// The C calls read or write exactly this many bytes through the array pointer, so each record type
// must match the C header's byte count. A mismatch stops the build instead of letting a call run
// past a record.
static_assert(McConfigurationRecord::Bytes == VG_MCAPI_CONFIGURATION_BYTES);
static_assert(McFilterRecord::Bytes == VG_MCAPI_FILTER_BYTES);
static_assert(McMotionRecord::Bytes == VG_MCAPI_MOTION_BYTES);

namespace {

// Every override is a one-line forward with no checking of its own. Error numbers and return codes
// come straight from the library.
class SharedMcapi : public McapiLibrary {
  public:
    // Every function pointer starts null. The overrides are to be called only after bind() has
    // returned true.
    explicit SharedMcapi(std::shared_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    // Looks up all 27 exports. Each SymbolTable bind records the name when the symbol is absent,
    // and the result is true only when none is missing.
    bool bind(QStringList& missing) {
        SymbolTable s(*library_);
        s.bind("MCOpen", open_);
        s.bind("MCClose", close_);
        s.bind("MCGetVersion", getVersion_);
        s.bind("MCGetError", getError_);
        s.bind("MCGetConfiguration", getConfiguration_);
        s.bind("MCGetFilterConfig", getFilter_);
        s.bind("MCSetFilterConfig", setFilter_);
        s.bind("MCGetMotionConfig", getMotion_);
        s.bind("MCSetMotionConfig", setMotion_);
        s.bind("MCGetOperatingMode", getMode_);
        s.bind("MCSetOperatingMode", setMode_);
        s.bind("MCEnableAxis", enableAxis_);
        s.bind("MCGetStatus", getStatus_);
        s.bind("MCConfigureDigitalIO", configureDigital_);
        s.bind("MCEnableDigitalIO", enableDigital_);
        s.bind("MCGetDigitalIO", getDigital_);
        s.bind("MCGetPositionEx", getPosition_);
        s.bind("MCGetTargetEx", getTarget_);
        s.bind("MCGetOptimalEx", getOptimal_);
        s.bind("MCGetVelocityEx", getVelocity_);
        s.bind("MCSetPosition", setPosition_);
        s.bind("MCMoveRelative", moveRelative_);
        s.bind("MCDirection", direction_);
        s.bind("MCSetVelocity", setVelocity_);
        s.bind("MCGo", go_);
        s.bind("MCStop", stop_);
        s.bind("MCWait", wait_);
        // `missing` is overwritten, not appended to, so it holds only this lookup's absent names.
        missing = s.missing();
        return missing.isEmpty();
    }

    // The UTF-8 buffer is a temporary that lives until the call returns, so the char pointer the
    // library receives is valid only during the call.
    int16_t MCOpen(int16_t board, int16_t mode, const QString& name) override {
        return open_(board, mode, name.toUtf8().constData());
    }
    int16_t MCClose(int16_t h) override { return close_(h); }
    int32_t MCGetVersion(int16_t h) override { return getVersion_(h); }
    int16_t MCGetError(int16_t h) override { return getError_(h); }
    // Records pass as pointers to their fixed-size byte arrays. The static_asserts above tie these
    // sizes to what the C side reads or writes.
    int16_t MCGetConfiguration(int16_t h, McConfigurationRecord& r) override {
        return getConfiguration_(h, r.bytes.data());
    }
    int16_t MCGetFilterConfig(int16_t h, int16_t a, McFilterRecord& r) override {
        return getFilter_(h, a, r.bytes.data());
    }
    int16_t MCSetFilterConfig(int16_t h, int16_t a, const McFilterRecord& r) override {
        return setFilter_(h, a, r.bytes.data());
    }
    int16_t MCGetMotionConfig(int16_t h, int16_t a, McMotionRecord& r) override {
        return getMotion_(h, a, r.bytes.data());
    }
    int16_t MCSetMotionConfig(int16_t h, int16_t a, const McMotionRecord& r) override {
        return setMotion_(h, a, r.bytes.data());
    }
    int16_t MCGetOperatingMode(int16_t h, int16_t a) override { return getMode_(h, a); }
    void MCSetOperatingMode(int16_t h, int16_t a, int16_t master, int16_t mode) override {
        setMode_(h, a, master, mode);
    }
    void MCEnableAxis(int16_t h, int16_t a, int16_t on) override { enableAxis_(h, a, on); }
    uint32_t MCGetStatus(int16_t h, int16_t a) override { return getStatus_(h, a); }
    int16_t MCConfigureDigitalIO(int16_t h, int16_t line, int16_t mode) override {
        return configureDigital_(h, line, mode);
    }
    void MCEnableDigitalIO(int16_t h, int16_t line, int16_t on) override {
        enableDigital_(h, line, on);
    }
    int16_t MCGetDigitalIO(int16_t h, int16_t line) override { return getDigital_(h, line); }
    // A reference output becomes a pointer to the caller's double. The library's result (1 when
    // the value is filled) comes back unchanged.
    int16_t MCGetPositionEx(int16_t h, int16_t a, double& v) override { return getPosition_(h, a, &v); }
    int16_t MCGetTargetEx(int16_t h, int16_t a, double& v) override { return getTarget_(h, a, &v); }
    int16_t MCGetOptimalEx(int16_t h, int16_t a, double& v) override { return getOptimal_(h, a, &v); }
    int16_t MCGetVelocityEx(int16_t h, int16_t a, double& v) override {
        return getVelocity_(h, a, &v);
    }
    void MCSetPosition(int16_t h, int16_t a, double steps) override { setPosition_(h, a, steps); }
    void MCMoveRelative(int16_t h, int16_t a, double steps) override { moveRelative_(h, a, steps); }
    void MCDirection(int16_t h, int16_t a, int16_t d) override { direction_(h, a, d); }
    void MCSetVelocity(int16_t h, int16_t a, double v) override { setVelocity_(h, a, v); }
    void MCGo(int16_t h, int16_t a) override { go_(h, a); }
    void MCStop(int16_t h, int16_t a) override { stop_(h, a); }
    void MCWait(int16_t h, double seconds) override { wait_(h, seconds); }

  private:
    std::shared_ptr<SharedLibrary> library_;
    // Each pointer's type is taken from the C declaration, so changing a signature in
    // mcapi_c_api.h changes the pointer type with it. The overrides' calls must still fit the new
    // signature, or the build fails.
    decltype(&::MCOpen) open_ = nullptr;
    decltype(&::MCClose) close_ = nullptr;
    decltype(&::MCGetVersion) getVersion_ = nullptr;
    decltype(&::MCGetError) getError_ = nullptr;
    decltype(&::MCGetConfiguration) getConfiguration_ = nullptr;
    decltype(&::MCGetFilterConfig) getFilter_ = nullptr;
    decltype(&::MCSetFilterConfig) setFilter_ = nullptr;
    decltype(&::MCGetMotionConfig) getMotion_ = nullptr;
    decltype(&::MCSetMotionConfig) setMotion_ = nullptr;
    decltype(&::MCGetOperatingMode) getMode_ = nullptr;
    decltype(&::MCSetOperatingMode) setMode_ = nullptr;
    decltype(&::MCEnableAxis) enableAxis_ = nullptr;
    decltype(&::MCGetStatus) getStatus_ = nullptr;
    decltype(&::MCConfigureDigitalIO) configureDigital_ = nullptr;
    decltype(&::MCEnableDigitalIO) enableDigital_ = nullptr;
    decltype(&::MCGetDigitalIO) getDigital_ = nullptr;
    decltype(&::MCGetPositionEx) getPosition_ = nullptr;
    decltype(&::MCGetTargetEx) getTarget_ = nullptr;
    decltype(&::MCGetOptimalEx) getOptimal_ = nullptr;
    decltype(&::MCGetVelocityEx) getVelocity_ = nullptr;
    decltype(&::MCSetPosition) setPosition_ = nullptr;
    decltype(&::MCMoveRelative) moveRelative_ = nullptr;
    decltype(&::MCDirection) direction_ = nullptr;
    decltype(&::MCSetVelocity) setVelocity_ = nullptr;
    decltype(&::MCGo) go_ = nullptr;
    decltype(&::MCStop) stop_ = nullptr;
    decltype(&::MCWait) wait_ = nullptr;
};

}  // namespace

// The library share is moved into BoundLibrary along with `missing`, which bind() fills with any
// absent names.
std::unique_ptr<McapiLibrary> SharedMcapiLibrary(std::shared_ptr<SharedLibrary> library,
                                                 QStringList& missing) {
    return BoundLibrary<SharedMcapi, McapiLibrary>(std::move(library), missing);
}
