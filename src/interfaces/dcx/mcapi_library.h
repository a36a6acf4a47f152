#pragma once
// The calls the program makes to the DCX motion-controller library (the
// MCAPI calls), with their arguments and results. Behind this interface is
// what [Libraries] MotionController names: the simulation (simulated_mcapi.h)
// or a shared library with the C interface of mcapi_c_api.h. Which one serves
// is decided in one place: MotionControllerLibrary() below.
//
// Boards are opened by number (0 and 1) and answer by handle; modules (axes)
// are numbered 1..8 on each board, digital lines 1..16. Calls that can fail
// return 0 on failure (MCOpen a negative handle) and leave the error number
// for MCGetError.

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

// A record of the library's: bytes with values at fixed offsets (16-bit
// words and 64-bit reals, in the machine's byte order).
template <int Size>
struct McapiRecord {
    static constexpr int Bytes = Size;
    std::array<uint8_t, Size> bytes{};

    double real(int offset) const { return read<double>(offset); }
    void setReal(int offset, double value) { write(offset, value); }
    int16_t word(int offset) const { return read<int16_t>(offset); }
    void setWord(int offset, int16_t value) { write(offset, value); }

  private:
    template <class T>
    T read(int offset) const {
        T value{};
        if (offset >= 0 && offset + int(sizeof(T)) <= Size)
            std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    template <class T>
    void write(int offset, T value) {
        if (offset >= 0 && offset + int(sizeof(T)) <= Size)
            std::memcpy(bytes.data() + offset, &value, sizeof(T));
    }
};

// MCGetConfiguration: the controller type at 2, the module count at 4, the
// type of module a at 10 + 2a.
using McConfigurationRecord = McapiRecord<32>;
inline constexpr int McConfigControllerType = 2;
inline constexpr int McConfigModuleCount = 4;
inline constexpr int McConfigModuleType(int module) { return 10 + 2 * module; }

// MCGet/SetFilterConfig: reals at 0, 16, 24 and 56 (56: the following-error
// allowance, in steps).
using McFilterRecord = McapiRecord<64>;
inline constexpr int McFilterOffsets[4] = {0, 16, 24, 56};
inline constexpr int McFilterFollowingError = 56;

// MCGet/SetMotionConfig: reals at 0, 16 and 36, the module's motor type (a
// word) at 72.
using McMotionRecord = McapiRecord<80>;
inline constexpr int McMotionOffsets[3] = {0, 16, 36};
inline constexpr int McMotionModuleType = 72;

class McapiLibrary {
  public:
    virtual ~McapiLibrary() = default;

    // Opens board `board` in `mode` (the program passes 2); the handle, or
    // negative when the board cannot be opened.
    virtual int16_t MCOpen(int16_t board, int16_t mode, const QString& name) = 0;
    // 1 = closed.
    virtual int16_t MCClose(int16_t handle) = 0;
    // Bytes b0..b3, least significant first: library version b0.b1, driver
    // version b2.b3.
    virtual int32_t MCGetVersion(int16_t handle) = 0;
    // The last error on the board, then 0 until the next one.
    virtual int16_t MCGetError(int16_t handle) = 0;
    // 1 = the record is filled; 0 = failed.
    virtual int16_t MCGetConfiguration(int16_t handle, McConfigurationRecord& record) = 0;
    virtual int16_t MCGetFilterConfig(int16_t handle, int16_t axis, McFilterRecord& record) = 0;
    virtual int16_t MCSetFilterConfig(int16_t handle, int16_t axis,
                                      const McFilterRecord& record) = 0;
    virtual int16_t MCGetMotionConfig(int16_t handle, int16_t axis, McMotionRecord& record) = 0;
    virtual int16_t MCSetMotionConfig(int16_t handle, int16_t axis,
                                      const McMotionRecord& record) = 0;
    // Mode 2 position, 4 velocity.
    virtual int16_t MCGetOperatingMode(int16_t handle, int16_t axis) = 0;
    virtual void MCSetOperatingMode(int16_t handle, int16_t axis, int16_t master,
                                    int16_t mode) = 0;
    virtual void MCEnableAxis(int16_t handle, int16_t axis, int16_t on) = 0;
    // Bits: 0x2 axis on, 0x8 trajectory complete, 0x80 axis error, 0x20000
    // and 0x80000 the limit switches.
    virtual uint32_t MCGetStatus(int16_t handle, int16_t axis) = 0;
    // Digital lines: 1 = configured / on.
    virtual int16_t MCConfigureDigitalIO(int16_t handle, int16_t line, int16_t mode) = 0;
    virtual void MCEnableDigitalIO(int16_t handle, int16_t line, int16_t on) = 0;
    virtual int16_t MCGetDigitalIO(int16_t handle, int16_t line) = 0;
    // Steps and steps per second; 1 = the value is filled.
    virtual int16_t MCGetPositionEx(int16_t handle, int16_t axis, double& steps) = 0;
    virtual int16_t MCGetTargetEx(int16_t handle, int16_t axis, double& steps) = 0;
    virtual int16_t MCGetOptimalEx(int16_t handle, int16_t axis, double& steps) = 0;
    virtual int16_t MCGetVelocityEx(int16_t handle, int16_t axis, double& stepsPerSecond) = 0;
    virtual void MCSetPosition(int16_t handle, int16_t axis, double steps) = 0;
    virtual void MCMoveRelative(int16_t handle, int16_t axis, double steps) = 0;
    // 1 forward, 2 reverse.
    virtual void MCDirection(int16_t handle, int16_t axis, int16_t direction) = 0;
    virtual void MCSetVelocity(int16_t handle, int16_t axis, double stepsPerSecond) = 0;
    virtual void MCGo(int16_t handle, int16_t axis) = 0;
    virtual void MCStop(int16_t handle, int16_t axis) = 0;
    // The only call that waits: `seconds` (the program's 0.05 s pauses
    // between digital-line changes).
    virtual void MCWait(int16_t handle, double seconds) = 0;
};

// The library in place; until InitLibraries has put one there every call is
// a run-time failure naming the key.
McapiLibrary& MotionControllerLibrary();
// Puts `library` in place of the current one (null: none).
void UseMotionControllerLibrary(std::unique_ptr<McapiLibrary> library);
