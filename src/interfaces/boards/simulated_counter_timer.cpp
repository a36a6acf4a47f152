#include "interfaces/boards/simulated_counter_timer.h"

#include <algorithm>
#include <cmath>

#include "shell/clock.h"

namespace {

// error numbers of the simulated board, in the library's convention
constexpr int32_t kNoSuchDevice = -2;
constexpr int32_t kBadHandle = -3;
constexpr int32_t kBadCounter = -4;
constexpr int kCountersPerChip = 5;

}  // namespace

bool SimulatedCounterTimer::scripted(const QString& call, double& result) {
    auto it = scripts_.find(call);
    if (it == scripts_.end()) return false;
    result = it->result;
    if (it->times > 0 && --it->times == 0) scripts_.erase(it);
    return true;
}

void SimulatedCounterTimer::scriptResult(const QString& call, double result, int times) {
    scripts_.insert(call, {result, times});
}

SimulatedCounterTimer::Counter* SimulatedCounterTimer::counterOf(int32_t handle, int16_t counter) {
    auto board = boards_.find(handle);
    if (board == boards_.end()) return nullptr;
    if (counter < 0 || counter >= board->chips * kCountersPerChip) return nullptr;
    return &board->counters[counter];
}

double SimulatedCounterTimer::elapsed(const Counter& c) const {
    if (c.stoppedAt >= 0) return c.stoppedAt;
    return std::clamp(Clock::now() - c.start, 0.0, c.preset);
}

int32_t SimulatedCounterTimer::DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) {
    calls_ << "DCC20AX_Open " + deviceName + " " + QString::number(chipsPerBoard);
    double result;
    if (scripted("DCC20AX_Open", result)) return static_cast<int32_t>(result);
    if (deviceName.trimmed().isEmpty() || chipsPerBoard < 1) return kNoSuchDevice;
    const int32_t handle = nextHandle_++;
    boards_.insert(handle, {deviceName, chipsPerBoard, {}});
    return handle;
}

int32_t SimulatedCounterTimer::DCC20AX_MasterReset(int32_t handle) {
    calls_ << "DCC20AX_MasterReset " + QString::number(handle);
    double result;
    if (scripted("DCC20AX_MasterReset", result)) return static_cast<int32_t>(result);
    if (!boards_.contains(handle)) return kBadHandle;
    boards_[handle].counters.clear();
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) {
    calls_ << "DCC20AX_LoadStart " + QString::number(handle) + " " + QString::number(counter) +
                  " " + QString::number(countTime);
    double result;
    if (scripted("DCC20AX_LoadStart", result)) return static_cast<int32_t>(result);
    Counter* c = counterOf(handle, counter);
    if (!c) return kBadCounter;
    *c = Counter{Clock::now(), countTime, -1};
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_Status(int32_t handle, int16_t counter) {
    calls_ << "DCC20AX_Status " + QString::number(handle) + " " + QString::number(counter);
    double result;
    if (scripted("DCC20AX_Status", result)) return static_cast<int32_t>(result);
    const Counter* c = counterOf(handle, counter);
    if (!c) return 0;
    return c->stoppedAt >= 0 || elapsed(*c) >= c->preset ? 1 : 0;
}

double SimulatedCounterTimer::DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) {
    calls_ << "DCC20AX_ReadElapsedTime " + QString::number(handle) + " " + QString::number(counter);
    double result;
    if (scripted("DCC20AX_ReadElapsedTime", result)) return result;
    const Counter* c = counterOf(handle, counter);
    return c ? elapsed(*c) : 0.0;
}

int32_t SimulatedCounterTimer::DCC20AX_ReadCount(int32_t handle, int16_t counter) {
    calls_ << "DCC20AX_ReadCount " + QString::number(handle) + " " + QString::number(counter);
    double result;
    if (scripted("DCC20AX_ReadCount", result)) return static_cast<int32_t>(result);
    const Counter* c = counterOf(handle, counter);
    return c ? static_cast<int32_t>(std::floor(elapsed(*c) * rate_)) : 0;
}

int32_t SimulatedCounterTimer::DCC20AX_StopCounter(int32_t handle, int16_t counter) {
    calls_ << "DCC20AX_StopCounter " + QString::number(handle) + " " + QString::number(counter);
    double result;
    if (scripted("DCC20AX_StopCounter", result)) return static_cast<int32_t>(result);
    Counter* c = counterOf(handle, counter);
    if (!c) return kBadCounter;
    if (c->stoppedAt < 0) c->stoppedAt = elapsed(*c);
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_Close(int32_t handle) {
    calls_ << "DCC20AX_Close " + QString::number(handle);
    double result;
    if (scripted("DCC20AX_Close", result)) return static_cast<int32_t>(result);
    return boards_.remove(handle) ? 1 : kBadHandle;
}
