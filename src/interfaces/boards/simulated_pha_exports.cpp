// The simulated PHA boards as a shared library with the C interface
// (pha_c_api.h), for PHA in [Libraries] and the tests that load it with
// dlopen. One simulated set of boards per process.

#include "interfaces/boards/pha_c_api.h"
#include "interfaces/boards/simulated_pha.h"

namespace {

SimulatedPha& Boards() {
    static SimulatedPha boards(SteadyClockSeconds);
    return boards;
}

}  // namespace

int32_t PHA_Open(const char* deviceName, int16_t boards, int16_t channels) {
    return Boards().PHA_Open(QString::fromUtf8(deviceName ? deviceName : ""), boards, channels);
}
int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1, float factor2,
                   float value2) {
    return Boards().PHA_Output(handle, scaler, factor1, value1, factor2, value2);
}
int32_t PHA_Close(int32_t handle) { return Boards().PHA_Close(handle); }
