/*
 * Simulates counters and axes as start times plus a clock, working out their state on each query
 * rather than stepping them forward. A counter's elapsed time is the clock since its start, capped
 * at its preset, or the value a stop froze; counts scale that by the rate. An axis keeps where its
 * move began, its target, when the move began and its speed, and its position is interpolated from
 * these. So moveAxis and stopAxis first fold the current position into the start point.
 */
#include "interfaces/libraries/time_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>

void TimeModel::startCounter(Key key, double presetSeconds) {
    // A negative preset becomes 0, so that counter is done at once. Starting an existing key again
    // replaces its stopped state.
    counters_[key] = Counter{now(), std::max(presetSeconds, 0.0), -1};
}

void TimeModel::stopCounter(Key key) {
    auto it = counters_.find(key);
    if (it == counters_.end() || it->second.stoppedAt >= 0) return;
    it->second.stoppedAt = elapsed(key);
}

double TimeModel::elapsed(Key key) const {
    auto it = counters_.find(key);
    if (it == counters_.end()) return 0;
    const Counter& c = it->second;
    if (c.stoppedAt >= 0) return c.stoppedAt;
    // The lower bound 0 covers a clock that reads earlier than the start. E.g. start 10, preset 2,
    // now 13 gives 2.
    return std::clamp(now() - c.start, 0.0, c.preset);
}

int64_t TimeModel::counts(Key key) const {
    // E.g. 0.0025 s at 1000 counts per second floors to 2 counts.
    return static_cast<int64_t>(std::floor(elapsed(key) * rate_));
}

bool TimeModel::counterDone(Key key) const {
    auto it = counters_.find(key);
    if (it == counters_.end()) return false;
    return it->second.stoppedAt >= 0 || elapsed(key) >= it->second.preset;
}

void TimeModel::clearCounters(int32_t group) {
    for (auto it = counters_.begin(); it != counters_.end();)
        it = it->first.first == group ? counters_.erase(it) : std::next(it);
}

void TimeModel::placeAxis(Key key, double position, double unitsPerSecond) {
    // A speed of zero or below becomes 1 unit per second, so a move always ends.
    axes_[key] = Axis{position, position, now(), unitsPerSecond > 0 ? unitsPerSecond : 1.0};
}

double TimeModel::positionOf(const Axis& axis) const {
    const double travelled = std::max(now() - axis.start, 0.0) * axis.speed;
    const double distance = axis.target - axis.from;
    if (travelled >= std::abs(distance)) return axis.target;
    // E.g. from 5, target 2, speed 1 and 1.5 s since the start gives 5 - 1.5 = 3.5.
    return axis.from + std::copysign(travelled, distance);
}

void TimeModel::moveAxis(Key key, double target) {
    // operator[] creates an unplaced axis at 0 with speed 1 and start 0. Its first move therefore
    // starts from 0.
    Axis& axis = axes_[key];
    axis.from = positionOf(axis);
    axis.target = target;
    axis.start = now();
}

void TimeModel::stopAxis(Key key) {
    auto it = axes_.find(key);
    if (it == axes_.end()) return;
    Axis& axis = it->second;
    axis.from = axis.target = positionOf(axis);
    axis.start = now();
}

double TimeModel::axisPosition(Key key) const {
    auto it = axes_.find(key);
    return it == axes_.end() ? 0.0 : positionOf(it->second);
}

double TimeModel::axisTarget(Key key) const {
    auto it = axes_.find(key);
    return it == axes_.end() ? 0.0 : it->second.target;
}

bool TimeModel::axisMoving(Key key) const {
    auto it = axes_.find(key);
    return it != axes_.end() && positionOf(it->second) != it->second.target;
}

double SteadyClockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
