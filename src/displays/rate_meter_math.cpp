/*
 * Holds the meter's arithmetic: an exponential smoothing whose weight follows from the count
 * interval, the decade that sets a rate's gauge range, and where the peak dot sits on that range.
 */
#include "displays/rate_meter_math.h"

#include <cmath>

#include "shell/number_format.h"

int RateSmoothingWeight(float interval) {
    if (interval <= 0) return 1;
    // For 0.2 s, 0.5 / 0.2 = 2.5 rounds to 2. For 0.1 s it is 5. For 2 s, 0.25 rounds to 0, which
    // becomes 1.
    const int a = static_cast<int>(RoundHalfToEven(0.5 / static_cast<double>(interval)));
    return a <= 0 ? 1 : a;
}

float RateSmooth(float smoothed, float rate, int weight) {
    const float a = static_cast<float>(weight);
    // With weight 2 this is rate / 3 + smoothed * 2 / 3.
    return rate / (a + 1.0f) + smoothed * a / (a + 1.0f);
}

RateDecade RateDecadeOf(float rate) {
    RateDecade d;
    float s = rate;
    // For 4567, the rate is divided twice to give 45.67, so divisions = 2, gaugeValue = 46 and
    // full scale = 10^4. Rates up to 100 keep divisions 0, and a negative rate shows as 0.
    while (s > 100.0f) {
        s /= 10.0f;
        ++d.divisions;
    }
    d.gaugeValue = static_cast<int>(RoundHalfToEven(s));
    if (d.gaugeValue < 0) d.gaugeValue = 0;
    return d;
}

int RateMarkerLeft(float high, int divisions, int gaugeLeft, int gaugeWidth) {
    const double fullScale = std::pow(10.0, divisions + 2);
    // A peak above the current full scale puts the dot at the right end. Otherwise, a peak of 4567
    // on divisions 2 reduces to 45.67, which rounds to 46, giving gaugeLeft + 0.46 * gaugeWidth.
    if (high > fullScale) return gaugeLeft + gaugeWidth;
    float reduced = high;
    while (reduced > 100.0f) reduced /= 10.0f;
    return gaugeLeft +
           static_cast<int>(static_cast<double>(gaugeWidth) / 100.0 * RoundHalfToEven(reduced));
}
