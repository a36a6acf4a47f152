/*
 * Simulates an axis moving at constant speed between a low and high limit: moveTo starts travel
 * from wherever the axis is at that time, position interpolates along it, and stop or place end
 * travel at a fixed point.
 */
#include "axis_travel.h"

#include <algorithm>
#include <cmath>

AxisTravel::AxisTravel(double position, double speed, double low, double high)
    : from_(position), to_(position), speed_(speed > 0 ? speed : 1), low_(low), high_(high) {}

double AxisTravel::position(double now) const {
    if (now >= arrival_) return to_;
    const double travelled = std::max(0.0, now - start_) * speed_;
    return to_ > from_ ? std::min(to_, from_ + travelled) : std::max(to_, from_ - travelled);
}

AxisTravel::Reach AxisTravel::reach(double target) const {
    // NaN fails every comparison, so it lands here as BelowLow.
    if (!(target >= low_)) return Reach::BelowLow;  // NaN too
    if (target > high_) return Reach::AboveHigh;
    return Reach::Within;
}

bool AxisTravel::moveTo(double target, double now) {
    if (!std::isfinite(target) || reach(target) != Reach::Within) return false;
    from_ = position(now);
    to_ = target;
    start_ = now;
    // E.g. from 2 to 5 at speed 1.5, arrival is now + 2.
    arrival_ = now + std::fabs(to_ - from_) / speed_;
    return true;
}

void AxisTravel::stop(double now) { place(position(now)); }

void AxisTravel::place(double position) {
    from_ = to_ = position;
    // With arrival at 0, position returns this point for any time from 0 on.
    start_ = arrival_ = 0;
}
