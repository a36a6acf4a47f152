#include "interfaces/boards/simulated_pha.h"

namespace {
constexpr int32_t kNoSuchDevice = -2;
constexpr int32_t kBadHandle = -3;
}  // namespace

bool SimulatedPha::scripted(const QString& call, int32_t& result) {
    auto it = scripts_.find(call);
    if (it == scripts_.end()) return false;
    result = it->result;
    if (it->times > 0 && --it->times == 0) scripts_.erase(it);
    return true;
}

void SimulatedPha::scriptResult(const QString& call, int32_t result, int times) {
    scripts_.insert(call, {result, times});
}

int32_t SimulatedPha::PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) {
    calls_ << "PHA_Open " + deviceName + " " + QString::number(boards) + " " +
                  QString::number(channels);
    int32_t result;
    if (scripted("PHA_Open", result)) return result;
    if (deviceName.trimmed().isEmpty()) return kNoSuchDevice;
    const int32_t handle = nextHandle_++;
    open_.insert(handle, deviceName);
    return handle;
}

int32_t SimulatedPha::PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1,
                                 float factor2, float value2) {
    calls_ << "PHA_Output " + QString::number(handle) + " " + QString::number(scaler) + " " +
                  QString::number(factor1) + " " + QString::number(value1) + " " +
                  QString::number(factor2) + " " + QString::number(value2);
    int32_t result;
    if (scripted("PHA_Output", result)) return result;
    return open_.contains(handle) ? 0 : kBadHandle;
}

int32_t SimulatedPha::PHA_Close(int32_t handle) {
    calls_ << "PHA_Close " + QString::number(handle);
    int32_t result;
    if (scripted("PHA_Close", result)) return result;
    return open_.remove(handle) ? 1 : kBadHandle;
}
