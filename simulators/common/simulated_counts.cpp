/*
 * Turns a mean into a whole count, exact or Poisson-drawn.
 */
#include "simulated_counts.h"

#include <cmath>

double SimulatedCounts::draw(double mean) {
    if (!(mean > 0)) return 0;
    if (!noise_) return std::round(mean);
    std::poisson_distribution<long long> poisson(mean);
    return static_cast<double>(poisson(random_));
}
