#include "displays/rate_meter_math.h"

#include <gtest/gtest.h>

TEST(RateMeterMath, DecadesAndGaugeValues) {
    struct Case {
        float rate;
        int gauge, divisions;
    };
    const Case cases[] = {{0.f, 0, 0},      {100.f, 100, 0}, {100.5f, 10, 1},  {345.6f, 35, 1},
                          {10010.f, 10, 3}, {99.5f, 100, 0}, {1000.f, 100, 1}, {1001.f, 10, 2}};
    for (const Case& c : cases) {
        const RateDecade d = RateDecadeOf(c.rate);
        EXPECT_EQ(d.gaugeValue, c.gauge) << c.rate;
        EXPECT_EQ(d.divisions, c.divisions) << c.rate;
    }
}

TEST(RateMeterMath, TheMarkerFollowsThePeakAndStopsAtTheRightEnd) {
    // full scale 1000 (one division): a peak above it sits at the right end
    EXPECT_EQ(RateMarkerLeft(1500.f, 1, 100, 400), 500);
    // 345.6 -> 34.56 -> 35 % of the width
    EXPECT_EQ(RateMarkerLeft(345.6f, 1, 100, 400), 100 + 140);
    EXPECT_EQ(RateMarkerLeft(0.f, 0, 100, 400), 100);
}

TEST(RateMeterMath, SmoothingWeightsHalfASecondAndSettles) {
    EXPECT_EQ(RateSmoothingWeight(0.2f), 2);  // 2.5 rounds to even
    EXPECT_EQ(RateSmoothingWeight(0.1f), 5);
    EXPECT_EQ(RateSmoothingWeight(0.25f), 2);
    EXPECT_EQ(RateSmoothingWeight(1.0f), 1);  // 0.5 rounds to 0, then 1
    EXPECT_EQ(RateSmoothingWeight(5.0f), 1);

    float s = 0;
    s = RateSmooth(s, 300.f, 2);
    EXPECT_FLOAT_EQ(s, 100.f);
    for (int i = 0; i < 30; ++i) s = RateSmooth(s, 10010.f, 2);
    EXPECT_NEAR(s, 10010.f, 1.f);
    // unticked: the rate falls towards 0 through the smoothing
    const float before = s;
    s = RateSmooth(s, 0.f, 2);
    EXPECT_NEAR(s, before * 2 / 3, 0.01f);
}
