#pragma once
// The arithmetic of the rate meter: smoothing, decade ranges and the
// peak-hold marker.

#include <cstdint>

// The smoothing weight a for a count time of `interval` seconds: the meter
// smooths over half a second (2 at 0.2 s), at least 1.
int RateSmoothingWeight(float interval);

// The next smoothed rate from the last one and a new rate.
float RateSmooth(float smoothed, float rate, int weight);

struct RateDecade {
    int gaugeValue = 0;  // 0..100 within the decade
    int divisions = 0;   // full scale is 10^(divisions + 2)
};
RateDecade RateDecadeOf(float rate);

// Left edge of the marker for a peak-hold value, on a gauge whose range is
// given by `divisions` (full scale 10^(divisions + 2)).
int RateMarkerLeft(float high, int divisions, int gaugeLeft, int gaugeWidth);
