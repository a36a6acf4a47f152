/* The C interface of a PHA board library (the PHA calls): what a shared
 * library named by PHA in [Libraries] of TARNIVEX.INI exports, each call by
 * its name. docs/vendor-libraries.md gives the meaning of every argument and
 * result. Strings in are NUL-terminated UTF-8, owned by the caller and valid
 * during the call only. */
#ifndef VELLOGRAPH_PHA_C_API_H
#define VELLOGRAPH_PHA_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VG_PHA_CALL __attribute__((visibility("default")))

VG_PHA_CALL int32_t PHA_Open(const char* deviceName, int16_t boards, int16_t channels);
VG_PHA_CALL int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1,
                               float factor2, float value2);
VG_PHA_CALL int32_t PHA_Close(int32_t handle);

#ifdef __cplusplus
}
#endif

#endif
