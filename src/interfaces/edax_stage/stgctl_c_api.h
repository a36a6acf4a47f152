/* The C interface of the EDAX stage library (stgctl32): what a shared
 * library named by EdaxStage in [Libraries] of TARNIVEX.INI exports, each call
 * by its name. docs/vendor-libraries.md gives the meaning of every argument
 * and result: negative is an error, 1 "not available", anything else
 * success. Records are the program's memory, valid during the call only. */
#ifndef VELLOGRAPH_STGCTL_C_API_H
#define VELLOGRAPH_STGCTL_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* X, Y and Z in counts; kind 2 moves X and Y, kind 3 moves Z */
typedef struct VgStageLocation {
    int32_t x, y, z;
    int32_t reserved1, reserved2;
    int32_t kind;
} VgStageLocation;

/* the state of the X, Y and Z axes, 0 once the axis has finished moving */
typedef struct VgStageError {
    int32_t x, y, z;
    int32_t reserved[3];
} VgStageError;

/* the stage's model number; the rest is the library's */
typedef struct VgStageDefinition {
    int32_t model;
    int32_t reserved[15];
} VgStageDefinition;

#define VG_STGCTL_CALL __attribute__((visibility("default")))

VG_STGCTL_CALL int32_t OpenStage(void);
VG_STGCTL_CALL int32_t GetStgDef(VgStageDefinition* definition);
VG_STGCTL_CALL int32_t MoveStageLoca(int32_t unit, const VgStageLocation* location);
VG_STGCTL_CALL int32_t ReadStageLoca(int32_t unit, VgStageLocation* location);
VG_STGCTL_CALL int32_t ReadStageError(int32_t unit, VgStageError* error);
VG_STGCTL_CALL int32_t StopStage(int32_t unit);
VG_STGCTL_CALL int32_t ResetStage(int32_t unit);
VG_STGCTL_CALL int32_t CloseStage(void);

#ifdef __cplusplus
}
#endif

#endif
