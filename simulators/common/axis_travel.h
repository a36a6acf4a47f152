#pragma once
// One axis of a simulated instrument (a spectrometer, a stage axis): it
// travels from where it stands to its target at a fixed speed, so where it
// is and whether it has arrived follow from the clock alone, whenever they
// are asked. Times are seconds on the simulator's clock.

#include <limits>

class AxisTravel {
  public:
    AxisTravel() = default;
    // At rest at `position`; moves at `speed` position units a second and
    // takes targets within [low, high].
    AxisTravel(double position, double speed, double low = -std::numeric_limits<double>::max(),
               double high = std::numeric_limits<double>::max());

    double position(double now) const;
    bool moving(double now) const { return now < arrival_; }
    // When the axis is (or was) at its target.
    double arrival() const { return arrival_; }
    double target() const { return to_; }
    double speed() const { return speed_; }
    double low() const { return low_; }
    double high() const { return high_; }

    // Where a target stands against the travel range.
    enum class Reach { Within, BelowLow, AboveHigh };
    Reach reach(double target) const;

    // Sets off from where the axis is at `now`; a target that is not a
    // finite number within the range leaves the axis as it is (false).
    bool moveTo(double target, double now);
    // Stops where the axis is at `now`.
    void stop(double now);
    // Puts the axis at `position`, at rest.
    void place(double position);

  private:
    double from_ = 0, to_ = 0, start_ = 0, arrival_ = 0;
    double speed_ = 1;
    double low_ = -std::numeric_limits<double>::max();
    double high_ = std::numeric_limits<double>::max();
};
