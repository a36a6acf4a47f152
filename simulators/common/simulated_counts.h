#pragma once
// The counts a simulated detector gives: the mean of the peak model
// (interfaces/demo/peak_count_model.h) over the count time, or, with noise,
// a Poisson draw around it from a generator seeded once, so a seed repeats a
// run exactly.

#include <random>

#include "interfaces/demo/peak_count_model.h"

class SimulatedCounts {
  public:
    SimulatedCounts(unsigned seed, bool noise) : random_(seed), noise_(noise) {}

    bool noise() const { return noise_; }
    // A count of `seconds` on `peak` at `position`.
    double count(const PeakCountModel& peak, double position, double seconds) {
        return draw(peak.rateAt(position) * seconds);
    }
    // A count whose mean is `mean`: the mean rounded to whole counts, or a
    // Poisson draw with noise. Nothing below zero counts.
    double draw(double mean);

  private:
    std::mt19937 random_;
    bool noise_;
};
