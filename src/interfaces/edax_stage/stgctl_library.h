#pragma once
// The calls the program makes to the EDAX stage library (stgctl32): open,
// the stage definition (its model number), moves and reads of the stage
// location in counts, the axes' states, stop, reset, close. A result below 0
// is an error, 1 means the call is not available, anything else success.
// The simulation (simulated_stgctl.h) or a vendor's shared library
// (stgctl_c_api.h) stands behind it, chosen by EdaxStage in [Libraries].

#include <QStringList>
#include <cstdint>
#include <memory>

#include "interfaces/edax_stage/stgctl_c_api.h"

using StageLocation = VgStageLocation;
using StageErrorRecord = VgStageError;
using StageDefinition = VgStageDefinition;

// The move kinds of a location record.
inline constexpr int32_t kStageMoveXY = 2;
inline constexpr int32_t kStageMoveZ = 3;

class StgctlLibrary {
  public:
    virtual ~StgctlLibrary() = default;
    virtual int32_t OpenStage() = 0;
    virtual int32_t GetStgDef(StageDefinition& definition) = 0;
    virtual int32_t MoveStageLoca(int32_t unit, const StageLocation& location) = 0;
    virtual int32_t ReadStageLoca(int32_t unit, StageLocation& location) = 0;
    virtual int32_t ReadStageError(int32_t unit, StageErrorRecord& error) = 0;
    virtual int32_t StopStage(int32_t unit) = 0;
    virtual int32_t ResetStage(int32_t unit) = 0;
    virtual int32_t CloseStage() = 0;
};

StgctlLibrary& Stgctl();
// Puts `library` in place of the current one (null: none).
void UseStgctlLibrary(std::unique_ptr<StgctlLibrary> library);

class SharedLibrary;
// The calls of a loaded shared library (null with `missing` naming the calls
// it lacks).
std::unique_ptr<StgctlLibrary> SharedStgctlLibrary(std::shared_ptr<SharedLibrary> library,
                                                   QStringList& missing);
