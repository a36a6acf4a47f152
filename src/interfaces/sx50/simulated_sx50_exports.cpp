// The simulated SX50 driver library as a shared library with the C interface
// (sx50_c_api.h): what a lab can name as SX50 in [Libraries] to try the path
// of a vendor library, and what the tests load with dlopen. Time is the
// system's steady clock; one simulated instrument per process.

#include <cstring>

#include "interfaces/sx50/simulated_sx50.h"
#include "interfaces/sx50/sx50_c_api.h"

namespace {

// Built on the first call from any export, with the steady clock as its time source and the
// default setup; all exports share this one instrument.
SimulatedSX50& Instrument() {
    static SimulatedSX50 instrument(SteadyClockSeconds);
    return instrument;
}

// A null pointer becomes empty text, so a null device name makes SX_Initialize return -1 and a
// null crystal makes SX_SetXtal fail with kOutOfRange.
QByteArray Text(const char* text) { return QByteArray(text ? text : ""); }

}  // namespace

int32_t SX_Initialize(const VgSX50Configuration* record, const char* semDevice,
                      const char* wdsDevice) {
    SX50ConfigurationRecord r;
    // The caller's record is copied byte for byte into the C++ record; with a null pointer nothing
    // is copied and r goes to the checks as declared.
    if (record) std::memcpy(static_cast<void*>(&r), record, sizeof(r));
    return Instrument().SX_Initialize(r, Text(semDevice), Text(wdsDevice));
}
// Handles and indices pass through unchanged; every check belongs to the simulation.
int32_t SX_Close(int32_t h) { return Instrument().SX_Close(h); }
int32_t SX_GetError(void) { return Instrument().SX_GetError(); }
int32_t SX_WriteSEM(int32_t h, int32_t flags, const char* text) {
    return Instrument().SX_WriteSEM(h, flags, Text(text));
}
int32_t SX_WriteWDS(int32_t h, int32_t flags, const char* text) {
    return Instrument().SX_WriteWDS(h, flags, Text(text));
}
int32_t SX_ReadSEM(int32_t h, int32_t size, char* buffer) {
    // A null buffer returns 0 without reaching the simulation, so no reply line is consumed and
    // the last error stays as it was.
    return buffer ? Instrument().SX_ReadSEM(h, size, buffer) : 0;
}
int32_t SX_ReadWDS(int32_t h, int32_t size, char* buffer) {
    return buffer ? Instrument().SX_ReadWDS(h, size, buffer) : 0;
}
int32_t SX_Lock(int32_t milliseconds) { return Instrument().SX_Lock(milliseconds); }
int32_t SX_Unlock(void) { return Instrument().SX_Unlock(); }
int32_t SX_SetFaraday(int32_t h, int32_t mode) { return Instrument().SX_SetFaraday(h, mode); }
int32_t SX_LoadCounter(int32_t h, int32_t s, float countTime, int32_t maxCounts) {
    return Instrument().SX_LoadCounter(h, s, countTime, maxCounts);
}
int32_t SX_StartTimer(int32_t h, int32_t s) { return Instrument().SX_StartTimer(h, s); }
int32_t SX_StopTimer(int32_t h, int32_t s) { return Instrument().SX_StopTimer(h, s); }
int32_t SX_ReadTimer(int32_t h, int32_t s, float* elapsed) {
    // The same rule holds for every out-pointer: a null one returns 0, and the simulated call is
    // never made.
    return elapsed ? Instrument().SX_ReadTimer(h, s, *elapsed) : 0;
}
int32_t SX_ReadCounter(int32_t h, int32_t s, int32_t* counts) {
    return counts ? Instrument().SX_ReadCounter(h, s, *counts) : 0;
}
int32_t SX_ReadSpectroStatus(int32_t h, int32_t s, int32_t selector, int32_t* status) {
    return status ? Instrument().SX_ReadSpectroStatus(h, s, selector, *status) : 0;
}
int32_t SX_ReadStageStatus(int32_t h, int32_t a, int32_t selector, int32_t* status) {
    return status ? Instrument().SX_ReadStageStatus(h, a, selector, *status) : 0;
}
int32_t SX_ReadSpectroPos(int32_t h, int32_t s, double* position) {
    return position ? Instrument().SX_ReadSpectroPos(h, s, *position) : 0;
}
int32_t SX_ReadStagePos(int32_t h, int32_t a, double* position) {
    return position ? Instrument().SX_ReadStagePos(h, a, *position) : 0;
}
int32_t SX_LoadSpectroAbs(int32_t s, double position) {
    return Instrument().SX_LoadSpectroAbs(s, position);
}
int32_t SX_LoadStageAbs(int32_t a, double position) {
    return Instrument().SX_LoadStageAbs(a, position);
}
int32_t SX_StartSpectro(int32_t h, int32_t s) { return Instrument().SX_StartSpectro(h, s); }
int32_t SX_StartStage(int32_t h, int32_t a) { return Instrument().SX_StartStage(h, a); }
int32_t SX_StopSpectro(int32_t h, int32_t s) { return Instrument().SX_StopSpectro(h, s); }
int32_t SX_StopStage(int32_t h, int32_t a) { return Instrument().SX_StopStage(h, a); }
int32_t SX_SetXtal(int32_t h, int32_t s, const char* crystal) {
    return Instrument().SX_SetXtal(h, s, Text(crystal));
}
int32_t SX_SetPHA(int32_t h, int32_t s, const char* crystal, int32_t code, int32_t value) {
    return Instrument().SX_SetPHA(h, s, Text(crystal), code, value);
}
