/*
 * Gives counts per second as a Gaussian peak over a flat background.
 */
#include "interfaces/demo/peak_count_model.h"

#include <cmath>

double PeakCountModel::rateAt(double position) const {
    // At the top the formula gives the same sum; this branch also avoids 0/0 when peakWidth is
    // zero.
    if (position == peakPosition) return peakRate + backgroundRate;
    const double offset = (position - peakPosition) / peakWidth;
    return backgroundRate + peakRate * std::exp(-0.5 * offset * offset);
}
