/*
 * Answers the PHA calls once enter has had the chance to give a scripted result. PHA_Open records
 * the device name under a fresh handle, PHA_Output only checks that the handle is open, and
 * PHA_Close forgets it, answering 1.
 */
#include "interfaces/boards/simulated_pha.h"

namespace {
constexpr int32_t kNoSuchDevice = -2;
constexpr int32_t kBadHandle = -3;
}  // namespace

int32_t SimulatedPha::PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) {
    double result;
    if (enter("PHA_Open", result, deviceName, boards, channels))
        return static_cast<int32_t>(result);
    // The board and channel counts are not checked; only a blank name fails.
    if (deviceName.trimmed().isEmpty()) return kNoSuchDevice;
    const int32_t handle = nextHandle_++;
    open_.insert(handle, deviceName);
    return handle;
}

int32_t SimulatedPha::PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1,
                                 float factor2, float value2) {
    double result;
    if (enter("PHA_Output", result, handle, scaler, factor1, value1, factor2, value2))
        return static_cast<int32_t>(result);
    return open_.contains(handle) ? 0 : kBadHandle;
}

int32_t SimulatedPha::PHA_Close(int32_t handle) {
    double result;
    if (enter("PHA_Close", result, handle)) return static_cast<int32_t>(result);
    return open_.remove(handle) ? 1 : kBadHandle;
}
