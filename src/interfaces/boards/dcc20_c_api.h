/* The C interface of a counter-timer board library (the DCC20 calls): what
 * a shared library named by CounterTimer in [Libraries] of TARNIVEX.INI
 * exports, each call by its name. docs/vendor-libraries.md gives the meaning
 * of every argument and result. Strings in are NUL-terminated UTF-8, owned
 * by the caller and valid during the call only. */
#ifndef VELLOGRAPH_DCC20_C_API_H
#define VELLOGRAPH_DCC20_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VG_DCC20_CALL __attribute__((visibility("default")))

VG_DCC20_CALL int32_t DCC20AX_Open(const char* deviceName, int16_t chipsPerBoard);
VG_DCC20_CALL int32_t DCC20AX_MasterReset(int32_t handle);
VG_DCC20_CALL int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime);
VG_DCC20_CALL int32_t DCC20AX_Status(int32_t handle, int16_t counter);
VG_DCC20_CALL double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter);
VG_DCC20_CALL int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter);
VG_DCC20_CALL int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter);
VG_DCC20_CALL int32_t DCC20AX_Close(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif
