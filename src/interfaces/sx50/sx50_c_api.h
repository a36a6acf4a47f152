/* The C interface of the Cameca SX50/SX51 driver library (the sx50_32
 * calls): what a shared library named by SX50 in [Libraries] of TARNIVEX.INI
 * exports, each call by its name. docs/vendor-libraries.md gives the meaning
 * of every argument and result. Strings in are NUL-terminated, owned by the
 * caller and valid during the call only; out-arguments are the caller's
 * memory, written during the call only. */
#ifndef VELLOGRAPH_SX50_C_API_H
#define VELLOGRAPH_SX50_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VG_SX50_CALL __attribute__((visibility("default")))

/* ten 32-bit integers: 40, board type, 0, 0, 20000, 30000, 60000, 100000, 5, pacing */
typedef struct VgSX50Configuration {
    int32_t fields[10];
} VgSX50Configuration;

VG_SX50_CALL int32_t SX_Initialize(const VgSX50Configuration* record, const char* semDevice,
                                   const char* wdsDevice);
VG_SX50_CALL int32_t SX_Close(int32_t handle);
VG_SX50_CALL int32_t SX_GetError(void);
VG_SX50_CALL int32_t SX_WriteSEM(int32_t handle, int32_t flags, const char* text);
VG_SX50_CALL int32_t SX_WriteWDS(int32_t handle, int32_t flags, const char* text);
VG_SX50_CALL int32_t SX_ReadSEM(int32_t handle, int32_t size, char* buffer);
VG_SX50_CALL int32_t SX_ReadWDS(int32_t handle, int32_t size, char* buffer);
VG_SX50_CALL int32_t SX_Lock(int32_t milliseconds);
VG_SX50_CALL int32_t SX_Unlock(void);
VG_SX50_CALL int32_t SX_SetFaraday(int32_t handle, int32_t mode);
VG_SX50_CALL int32_t SX_LoadCounter(int32_t handle, int32_t spectrometer, float countTime,
                                    int32_t maxCounts);
VG_SX50_CALL int32_t SX_StartTimer(int32_t handle, int32_t spectrometer);
VG_SX50_CALL int32_t SX_StopTimer(int32_t handle, int32_t spectrometer);
VG_SX50_CALL int32_t SX_ReadTimer(int32_t handle, int32_t spectrometer, float* elapsed);
VG_SX50_CALL int32_t SX_ReadCounter(int32_t handle, int32_t spectrometer, int32_t* counts);
VG_SX50_CALL int32_t SX_ReadSpectroStatus(int32_t handle, int32_t spectrometer, int32_t selector,
                                          int32_t* status);
VG_SX50_CALL int32_t SX_ReadStageStatus(int32_t handle, int32_t axis, int32_t selector,
                                        int32_t* status);
VG_SX50_CALL int32_t SX_ReadSpectroPos(int32_t handle, int32_t spectrometer, double* position);
VG_SX50_CALL int32_t SX_ReadStagePos(int32_t handle, int32_t axis, double* position);
VG_SX50_CALL int32_t SX_LoadSpectroAbs(int32_t spectrometer, double position);
VG_SX50_CALL int32_t SX_LoadStageAbs(int32_t axis, double position);
VG_SX50_CALL int32_t SX_StartSpectro(int32_t handle, int32_t spectrometer);
VG_SX50_CALL int32_t SX_StartStage(int32_t handle, int32_t axis);
VG_SX50_CALL int32_t SX_StopSpectro(int32_t handle, int32_t spectrometer);
VG_SX50_CALL int32_t SX_StopStage(int32_t handle, int32_t axis);
VG_SX50_CALL int32_t SX_SetXtal(int32_t handle, int32_t spectrometer, const char* crystal);
VG_SX50_CALL int32_t SX_SetPHA(int32_t handle, int32_t spectrometer, const char* crystal,
                               int32_t code, int32_t value);

#ifdef __cplusplus
}
#endif

#endif
