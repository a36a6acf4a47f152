#pragma once
// The calls the program makes to the Cameca SX50/SX51 driver library
// (sx50_32), with their result conventions. Every call but SX_GetError,
// SX_Lock, SX_Unlock and SX_Close returns 0 when it may have failed: the
// library's last error number (SX_GetError) then says whether it did. Which
// library serves is put in place at start from [Libraries] SX50 of
// TARNIVEX.INI (interfaces/libraries/vendor_libraries.h): the simulation
// (simulated_sx50.h) or a shared library with the C interface (sx50_c_api.h).
// Until then no library is in place and a call is a run-time failure naming
// the key.

#include <QByteArray>
#include <cstdint>
#include <memory>

// The configuration record SX_Initialize takes: ten 32-bit integers.
struct SX50ConfigurationRecord {
    int32_t length = 40;  // the record's length in bytes
    int32_t boardType = 0;  // 0 Null, 1 PC11, 2 DCI
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t timeout1 = 20000;
    int32_t timeout2 = 30000;
    int32_t timeout3 = 60000;
    int32_t timeout4 = 100000;
    int32_t retries = 5;
    int32_t pacing = 2;
};
static_assert(sizeof(SX50ConfigurationRecord) == 40);

// The status selectors of SX_ReadSpectroStatus.
enum SX50StatusSelector : int32_t { SX50CountStatus = 0, SX50MotionStatus = 1, SX50CrystalStatus = 3 };

// The size of a command channel's read buffer.
inline constexpr int32_t SX50ReadBufferSize = 128;

class SX50Library {
  public:
    virtual ~SX50Library() = default;

    // A handle; -1 a bad handle, below -1 an error number. A handle of 0 is
    // what the Null interface board gives.
    virtual int32_t SX_Initialize(const SX50ConfigurationRecord& record, const QByteArray& semDevice,
                                  const QByteArray& wdsDevice) = 0;
    virtual int32_t SX_Close(int32_t handle) = 0;
    // The last error number; above 0 is an error.
    virtual int32_t SX_GetError() = 0;

    // The command channels: a text out, then reply lines in (the number of
    // characters placed into `buffer` of `size`).
    virtual int32_t SX_WriteSEM(int32_t handle, int32_t flags, const QByteArray& text) = 0;
    virtual int32_t SX_WriteWDS(int32_t handle, int32_t flags, const QByteArray& text) = 0;
    virtual int32_t SX_ReadSEM(int32_t handle, int32_t size, char* buffer) = 0;
    virtual int32_t SX_ReadWDS(int32_t handle, int32_t size, char* buffer) = 0;
    virtual int32_t SX_Lock(int32_t milliseconds) = 0;
    virtual int32_t SX_Unlock() = 0;

    // -1 inserts the Faraday cup, 0 retracts it.
    virtual int32_t SX_SetFaraday(int32_t handle, int32_t mode) = 0;

    // counting on spectrometer s
    virtual int32_t SX_LoadCounter(int32_t handle, int32_t spectrometer, float countTime,
                                   int32_t maxCounts) = 0;
    virtual int32_t SX_StartTimer(int32_t handle, int32_t spectrometer) = 0;
    virtual int32_t SX_StopTimer(int32_t handle, int32_t spectrometer) = 0;
    virtual int32_t SX_ReadTimer(int32_t handle, int32_t spectrometer, float& elapsed) = 0;
    virtual int32_t SX_ReadCounter(int32_t handle, int32_t spectrometer, int32_t& counts) = 0;

    // status 0 = finished
    virtual int32_t SX_ReadSpectroStatus(int32_t handle, int32_t spectrometer, int32_t selector,
                                         int32_t& status) = 0;
    virtual int32_t SX_ReadStageStatus(int32_t handle, int32_t axis, int32_t selector,
                                       int32_t& status) = 0;

    // positions and moves of spectrometer s and stage axis a (1 X, 2 Y, 3 Z)
    virtual int32_t SX_ReadSpectroPos(int32_t handle, int32_t spectrometer, double& position) = 0;
    virtual int32_t SX_ReadStagePos(int32_t handle, int32_t axis, double& position) = 0;
    virtual int32_t SX_LoadSpectroAbs(int32_t spectrometer, double position) = 0;
    virtual int32_t SX_LoadStageAbs(int32_t axis, double position) = 0;
    virtual int32_t SX_StartSpectro(int32_t handle, int32_t spectrometer) = 0;
    virtual int32_t SX_StartStage(int32_t handle, int32_t axis) = 0;
    virtual int32_t SX_StopSpectro(int32_t handle, int32_t spectrometer) = 0;
    virtual int32_t SX_StopStage(int32_t handle, int32_t axis) = 0;

    // crystals are named by the first four characters of their names, upper case
    virtual int32_t SX_SetXtal(int32_t handle, int32_t spectrometer, const QByteArray& crystal) = 0;
    virtual int32_t SX_SetPHA(int32_t handle, int32_t spectrometer, const QByteArray& crystal,
                              int32_t code, int32_t value) = 0;
};

// The library the SX50 procedures call: no driver holds one of its own.
SX50Library& SX50DriverLibrary();
// Puts `library` in place of the current one (null: none).
void UseSX50Library(std::unique_ptr<SX50Library> library);
