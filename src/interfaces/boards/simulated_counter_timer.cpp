/*
 * Carries out each simulated counter-timer call in two stages. First enter is asked, and when it
 * supplies a scripted result, that value, cast to the call's return type, is the answer. Otherwise
 * the call acts on boards_ and the shared time model. Counters are keyed by board handle and
 * counter number, so a reset or close clears the time model's counters for the whole handle. A
 * board must be opened before its counters answer, and the reading calls on an unknown counter
 * give 0 instead of an error number.
 */
#include "interfaces/boards/simulated_counter_timer.h"

namespace {

// error numbers of the simulated board, in the library's convention
constexpr int32_t kNoSuchDevice = -2;
constexpr int32_t kBadHandle = -3;
constexpr int32_t kBadCounter = -4;
// Counters are numbered from 0 within a board: a board of two chips has counters 0 to 9.
constexpr int kCountersPerChip = 5;

}  // namespace

// Rejects an unknown handle or a counter outside 0 to chips × 5 − 1, so counter 10 on a two-chip
// board fails; key is written only on success.
bool SimulatedCounterTimer::counterOf(int32_t handle, int16_t counter, TimeModel::Key& key) const {
    auto board = boards_.find(handle);
    if (board == boards_.end()) return false;
    if (counter < 0 || counter >= board->chips * kCountersPerChip) return false;
    key = {handle, counter};
    return true;
}

int32_t SimulatedCounterTimer::DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) {
    double result;
    if (enter("DCC20AX_Open", result, deviceName, chipsPerBoard))
        return static_cast<int32_t>(result);
    // A failed open uses up no handle, since this check comes before nextHandle_ moves.
    if (deviceName.trimmed().isEmpty() || chipsPerBoard < 1) return kNoSuchDevice;
    // Handles are not reused: Close removes the board, but nextHandle_ keeps rising.
    const int32_t handle = nextHandle_++;
    boards_.insert(handle, {deviceName, chipsPerBoard});
    return handle;
}

int32_t SimulatedCounterTimer::DCC20AX_MasterReset(int32_t handle) {
    double result;
    if (enter("DCC20AX_MasterReset", result, handle)) return static_cast<int32_t>(result);
    if (!boards_.contains(handle)) return kBadHandle;
    time().clearCounters(handle);
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) {
    double result;
    if (enter("DCC20AX_LoadStart", result, handle, counter, countTime))
        return static_cast<int32_t>(result);
    TimeModel::Key key;
    // An unknown board and an out-of-range counter both answer kBadCounter here, not kBadHandle.
    if (!counterOf(handle, counter, key)) return kBadCounter;
    time().startCounter(key, countTime);
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_Status(int32_t handle, int16_t counter) {
    double result;
    if (enter("DCC20AX_Status", result, handle, counter)) return static_cast<int32_t>(result);
    TimeModel::Key key;
    if (!counterOf(handle, counter, key)) return 0;
    return time().counterDone(key) ? 1 : 0;
}

double SimulatedCounterTimer::DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) {
    double result;
    if (enter("DCC20AX_ReadElapsedTime", result, handle, counter)) return result;
    TimeModel::Key key;
    return counterOf(handle, counter, key) ? time().elapsed(key) : 0.0;
}

int32_t SimulatedCounterTimer::DCC20AX_ReadCount(int32_t handle, int16_t counter) {
    double result;
    if (enter("DCC20AX_ReadCount", result, handle, counter)) return static_cast<int32_t>(result);
    TimeModel::Key key;
    return counterOf(handle, counter, key) ? static_cast<int32_t>(time().counts(key)) : 0;
}

int32_t SimulatedCounterTimer::DCC20AX_StopCounter(int32_t handle, int16_t counter) {
    double result;
    if (enter("DCC20AX_StopCounter", result, handle, counter)) return static_cast<int32_t>(result);
    TimeModel::Key key;
    if (!counterOf(handle, counter, key)) return kBadCounter;
    time().stopCounter(key);
    return 0;
}

int32_t SimulatedCounterTimer::DCC20AX_Close(int32_t handle) {
    double result;
    if (enter("DCC20AX_Close", result, handle)) return static_cast<int32_t>(result);
    if (!boards_.remove(handle)) return kBadHandle;
    time().clearCounters(handle);
    // Close answers 1 on success, where the other calls answer 0.
    return 1;
}
