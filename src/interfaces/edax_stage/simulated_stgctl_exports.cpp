// The simulated EDAX stage library as a shared library with the C interface
// (stgctl_c_api.h): what a lab can name as EdaxStage in [Libraries] to try
// the path of a vendor library, and what the tests load with dlopen. Time is
// the system's steady clock; one stage per process.

#include "interfaces/edax_stage/simulated_stgctl.h"
#include "interfaces/edax_stage/stgctl_c_api.h"

namespace {

SimulatedStgctl& Stage() {
    static SimulatedStgctl stage(SteadyClockSeconds);
    return stage;
}

constexpr int32_t kNoRecord = -1;

}  // namespace

int32_t OpenStage() { return Stage().OpenStage(); }
int32_t GetStgDef(VgStageDefinition* definition) {
    return definition ? Stage().GetStgDef(*definition) : kNoRecord;
}
int32_t MoveStageLoca(int32_t unit, const VgStageLocation* location) {
    return location ? Stage().MoveStageLoca(unit, *location) : kNoRecord;
}
int32_t ReadStageLoca(int32_t unit, VgStageLocation* location) {
    return location ? Stage().ReadStageLoca(unit, *location) : kNoRecord;
}
int32_t ReadStageError(int32_t unit, VgStageError* error) {
    return error ? Stage().ReadStageError(unit, *error) : kNoRecord;
}
int32_t StopStage(int32_t unit) { return Stage().StopStage(unit); }
int32_t ResetStage(int32_t unit) { return Stage().ResetStage(unit); }
int32_t CloseStage() { return Stage().CloseStage(); }
