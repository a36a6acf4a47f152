// The simulated counter-timer board as a shared library with the C interface
// (dcc20_c_api.h): what a lab can name as CounterTimer in [Libraries] to try
// the path of a vendor library, and what the tests load with dlopen. Time is
// the system's steady clock; one simulated set of boards per process.

#include "interfaces/boards/dcc20_c_api.h"
#include "interfaces/boards/simulated_counter_timer.h"

namespace {

SimulatedCounterTimer& Boards() {
    static SimulatedCounterTimer boards(SteadyClockSeconds);
    return boards;
}

}  // namespace

int32_t DCC20AX_Open(const char* deviceName, int16_t chipsPerBoard) {
    return Boards().DCC20AX_Open(QString::fromUtf8(deviceName ? deviceName : ""), chipsPerBoard);
}
int32_t DCC20AX_MasterReset(int32_t handle) { return Boards().DCC20AX_MasterReset(handle); }
int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) {
    return Boards().DCC20AX_LoadStart(handle, counter, countTime);
}
int32_t DCC20AX_Status(int32_t handle, int16_t counter) {
    return Boards().DCC20AX_Status(handle, counter);
}
double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) {
    return Boards().DCC20AX_ReadElapsedTime(handle, counter);
}
int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter) {
    return Boards().DCC20AX_ReadCount(handle, counter);
}
int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter) {
    return Boards().DCC20AX_StopCounter(handle, counter);
}
int32_t DCC20AX_Close(int32_t handle) { return Boards().DCC20AX_Close(handle); }
