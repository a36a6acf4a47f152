#pragma once
// State of the strip chart, per scaler 1..9 (index 0 unused).

#include <array>
#include <cstdint>

#include "config/tables.h"
#include "displays/chart_series.h"

struct ChartState {
    std::array<float, MaxScalers + 1> ChartIntervals{};
    std::array<int16_t, MaxScalers + 1> ChartVisiblePoints{};
    std::array<int32_t, MaxScalers + 1> ChartPointCounts{};
    std::array<int16_t, MaxScalers + 1> ChartCountStates{};
    std::array<float, MaxScalers + 1> ChartYMin{};
    std::array<float, MaxScalers + 1> ChartYMax{};
    // every point of the run, per scaler
    std::array<ChartSeries, MaxScalers + 1> Series{};
    // the room a started graph reports for the export; the series may grow past it
    int32_t ChartMaxPoints = 200;
    // row (0..8) of the enlarged graph, -1 when none is enlarged
    int ChartEnlargedGraph = -1;
};

inline ChartState Chart;

// ChartCountStates
inline constexpr int16_t kStartOnCount = 1;
inline constexpr int16_t kWaitOnCount = 2;
inline const char* const kChartStateNames[] = {"", "Start On Count", "Wait On Count"};
