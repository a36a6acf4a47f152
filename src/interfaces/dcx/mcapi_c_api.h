/* The C interface of a DCX motion-controller library (the MCAPI calls): what
 * a shared library named by MotionController in [Libraries] of TARNIVEX.INI
 * exports, each call by its name. docs/vendor-libraries.md gives the meaning
 * of every argument and result. Records are the caller's memory of the sizes
 * below, written or read during the call only. */
#ifndef VELLOGRAPH_MCAPI_C_API_H
#define VELLOGRAPH_MCAPI_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VG_MCAPI_CALL __attribute__((visibility("default")))

#define VG_MCAPI_CONFIGURATION_BYTES 32
#define VG_MCAPI_FILTER_BYTES 64
#define VG_MCAPI_MOTION_BYTES 80

VG_MCAPI_CALL int16_t MCOpen(int16_t board, int16_t mode, const char* name);
VG_MCAPI_CALL int16_t MCClose(int16_t handle);
VG_MCAPI_CALL int32_t MCGetVersion(int16_t handle);
VG_MCAPI_CALL int16_t MCGetError(int16_t handle);
VG_MCAPI_CALL int16_t MCGetConfiguration(int16_t handle, uint8_t* record);
VG_MCAPI_CALL int16_t MCGetFilterConfig(int16_t handle, int16_t axis, uint8_t* record);
VG_MCAPI_CALL int16_t MCSetFilterConfig(int16_t handle, int16_t axis, const uint8_t* record);
VG_MCAPI_CALL int16_t MCGetMotionConfig(int16_t handle, int16_t axis, uint8_t* record);
VG_MCAPI_CALL int16_t MCSetMotionConfig(int16_t handle, int16_t axis, const uint8_t* record);
VG_MCAPI_CALL int16_t MCGetOperatingMode(int16_t handle, int16_t axis);
VG_MCAPI_CALL void MCSetOperatingMode(int16_t handle, int16_t axis, int16_t master, int16_t mode);
VG_MCAPI_CALL void MCEnableAxis(int16_t handle, int16_t axis, int16_t on);
VG_MCAPI_CALL uint32_t MCGetStatus(int16_t handle, int16_t axis);
VG_MCAPI_CALL int16_t MCConfigureDigitalIO(int16_t handle, int16_t line, int16_t mode);
VG_MCAPI_CALL void MCEnableDigitalIO(int16_t handle, int16_t line, int16_t on);
VG_MCAPI_CALL int16_t MCGetDigitalIO(int16_t handle, int16_t line);
VG_MCAPI_CALL int16_t MCGetPositionEx(int16_t handle, int16_t axis, double* steps);
VG_MCAPI_CALL int16_t MCGetTargetEx(int16_t handle, int16_t axis, double* steps);
VG_MCAPI_CALL int16_t MCGetOptimalEx(int16_t handle, int16_t axis, double* steps);
VG_MCAPI_CALL int16_t MCGetVelocityEx(int16_t handle, int16_t axis, double* stepsPerSecond);
VG_MCAPI_CALL void MCSetPosition(int16_t handle, int16_t axis, double steps);
VG_MCAPI_CALL void MCMoveRelative(int16_t handle, int16_t axis, double steps);
VG_MCAPI_CALL void MCDirection(int16_t handle, int16_t axis, int16_t direction);
VG_MCAPI_CALL void MCSetVelocity(int16_t handle, int16_t axis, double stepsPerSecond);
VG_MCAPI_CALL void MCGo(int16_t handle, int16_t axis);
VG_MCAPI_CALL void MCStop(int16_t handle, int16_t axis);
VG_MCAPI_CALL void MCWait(int16_t handle, double seconds);

#ifdef __cplusplus
}
#endif

#endif
