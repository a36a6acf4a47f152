// The figures the soak run reports: tick periods and the export check.

#include "soak_figures.h"

#include <gtest/gtest.h>

#include <vector>

#include "displays/chart_export.h"
#include "displays/chart_series.h"

namespace {

std::vector<double> Periods(int n, double period) { return std::vector<double>(n, period); }

}  // namespace

TEST(SoakTicks, PeriodsSortIntoLateAndMissedTicks) {
    struct Case {
        const char* what;
        std::vector<double> extra;
        int64_t late, missed;
        std::vector<int64_t> histogram;  // <0.9, 0.9-1.1, 1.1-1.5, 1.5-2.5, >=2.5
    };
    const Case cases[] = {
        {"all on time", {}, 0, 0, {0, 99, 0, 0, 0}},
        {"one early", {0.05}, 0, 0, {1, 99, 0, 0, 0}},
        {"one late by a fifth", {0.12}, 1, 0, {0, 99, 1, 0, 0}},
        {"one gap of two intervals", {0.2}, 1, 1, {0, 99, 0, 1, 0}},
        {"one gap of three intervals", {0.3}, 1, 2, {0, 99, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> periods = Periods(99, 0.1);
        periods.insert(periods.end(), c.extra.begin(), c.extra.end());
        const TickSummary s = SummarizeTicks(periods, 0.1);
        EXPECT_EQ(s.late, c.late) << c.what;
        EXPECT_EQ(s.missed, c.missed) << c.what;
        EXPECT_EQ(s.histogram, c.histogram) << c.what;
        EXPECT_EQ(s.count, static_cast<int64_t>(periods.size())) << c.what;
    }
}

TEST(SoakTicks, NinetyNinthPercentileSeesTheSlowestPercent) {
    // 98 ticks on time and 2 at 150 ms: the slowest 1 % is a slow tick
    std::vector<double> periods = Periods(98, 0.1);
    periods.push_back(0.15);
    periods.push_back(0.15);
    TickSummary s = SummarizeTicks(periods, 0.1);
    EXPECT_DOUBLE_EQ(s.p50, 0.1);
    EXPECT_DOUBLE_EQ(s.p99, 0.15);
    // one slow tick in 100 stays out of the 99th percentile
    periods = Periods(99, 0.1);
    periods.push_back(0.4);
    s = SummarizeTicks(periods, 0.1);
    EXPECT_DOUBLE_EQ(s.p99, 0.1);
    EXPECT_DOUBLE_EQ(s.max, 0.4);
    EXPECT_EQ(SummarizeTicks({}, 0.1).count, 0);
}

TEST(SoakExport, TheProgramsExportHoldsEveryPointAndADamagedOneDoesNot) {
    std::vector<ChartSeries> series(3);
    series[0].start();
    series[2].start();
    for (int i = 1; i <= 250; ++i) series[0].append(1000.0f + i);
    for (int i = 1; i <= 40; ++i) series[2].append(12.5f * i);
    const std::vector<const ChartSeries*> held = {&series[0], &series[1], &series[2]};
    const QByteArray text = ChartExportText(series);
    EXPECT_EQ(CheckExport(text, held), QString());

    // the last line lost
    const QByteArray cut = text.left(text.lastIndexOf("\r\n", text.size() - 3) + 2);
    EXPECT_NE(CheckExport(cut, held), QString());
    // a value changed
    QByteArray changed = text;
    changed.replace("1001.00", "1002.00");
    EXPECT_NE(CheckExport(changed, held), QString());
    // a point recorded after the export was written
    series[2].append(7.0f);
    EXPECT_NE(CheckExport(text, held), QString());
    EXPECT_NE(CheckExport(QByteArray(), held), QString());
}

// A run passes only when every figure holds; each case spoils one of them.
TEST(SoakVerdict, EachFigureCanFailTheRun) {
    const auto healthy = [] {
        SoakFigures f;
        for (int i = 0; i < 101; ++i) f.ticks.tick(0.1 * i);
        // the chart stopped for a move: the gap is not a late tick
        f.ticks.pause();
        for (int i = 0; i < 101; ++i) f.ticks.tick(100.0 + 0.1 * i);
        f.pointsPerScaler = {100, 100};
        f.seriesBytes = 1600;
        f.pointsInSeries = 200;
        for (int i = 0; i < 20; ++i) f.memory.sample(i * 10, {30'000'000 + i * 80, 40'000'000});
        f.residentAtChartStarts = {20'000'000, 30'000'000, 30'500'000};
        f.moves = 2;
        return f;
    };
    EXPECT_TRUE(SoakPassed(healthy()));

    struct Case {
        const char* what;
        void (*spoil)(SoakFigures&);
    };
    const Case cases[] = {
        {"ticks late",
         [](SoakFigures& f) {
             for (int i = 0; i < 10; ++i) f.ticks.tick(200.0 + 0.15 * i);
         }},
        {"memory grows faster than the points",
         [](SoakFigures& f) {
             for (int i = 20; i < 40; ++i) f.memory.sample(i * 10, {30'000'000 + i * 8000, 0});
         }},
        {"memory grows from one chart start to the next",
         [](SoakFigures& f) { f.residentAtChartStarts.push_back(40'000'000); }},
        {"a move did not arrive", [](SoakFigures& f) { f.moveFailures = 1; }},
        {"a chart step failed", [](SoakFigures& f) { f.failures = 1; }},
        {"the export misses points", [](SoakFigures& f) { f.exportProblem = "short"; }},
        {"nothing recorded",
         [](SoakFigures& f) {
             f.pointsPerScaler = {0, 0};
         }},
    };
    for (const Case& c : cases) {
        SoakFigures f = healthy();
        c.spoil(f);
        EXPECT_FALSE(SoakPassed(f)) << c.what;
    }
}

// The memory of a run made of stretches (the chart stopped for a move and
// started again): the start-up's own allocations in the first stretch are no
// leak, a restart's fall of the points held to zero is no growth, and a leak
// in the later stretches shows at its size.
TEST(SoakMemory, GrowthPerPointIsJudgedWithinTheStretchesAfterTheFirst) {
    // resident bytes at `points` held in a stretch of the run
    using Resident = int64_t (*)(int stretch, int64_t points);
    struct Case {
        const char* what;
        Resident resident;
        double low, high;  // the bytes per point judged
    };
    const Case cases[] = {
        {"start-up allocations in the first stretch, then flat",
         [](int stretch, int64_t points) -> int64_t {
             return stretch == 0 ? 30'000'000 + points * 900 : 31'000'000;
         },
         -1.0, 1.0},
        {"the series' own 5 bytes a point",
         [](int stretch, int64_t points) -> int64_t {
             return 30'000'000 + stretch * 1000 + points * 5;
         },
         4.9, 5.1},
        {"a leak of 200 bytes a point after the start-up",
         [](int stretch, int64_t points) -> int64_t {
             return stretch == 0 ? 30'000'000 + points * 900 : 32'000'000 + points * 200;
         },
         199.0, 201.0},
    };
    for (const Case& c : cases) {
        MemoryTrack track;
        for (int stretch = 0; stretch < 3; ++stretch) {
            track.startStretch();
            for (int64_t points = 0; points <= 3000; points += 100)
                track.sample(points, {c.resident(stretch, points), 0});
        }
        EXPECT_GE(track.bytesPerPoint(), c.low) << c.what;
        EXPECT_LE(track.bytesPerPoint(), c.high) << c.what;
    }
}

TEST(SoakMemory, AShortRunPassesWithoutALeakAndFailsWithOne) {
    const auto run = [](int64_t leakPerPoint) {
        SoakFigures f;
        for (int i = 0; i < 101; ++i) f.ticks.tick(0.1 * i);
        f.pointsPerScaler = {1000, 1000};
        f.seriesBytes = 10000;
        f.pointsInSeries = 2000;
        f.residentAtChartStarts = {20'000'000, 30'000'000};
        // half a minute of start-up growth, then the stretch after the move
        f.memory.startStretch();
        for (int64_t p = 0; p <= 300; p += 20) f.memory.sample(p, {20'000'000 + p * 900, 0});
        f.memory.startStretch();
        for (int64_t p = 0; p <= 1800; p += 40)
            f.memory.sample(p, {30'000'000 + p * (5 + leakPerPoint), 0});
        return f;
    };
    EXPECT_TRUE(SoakPassed(run(0)));
    EXPECT_FALSE(SoakPassed(run(200)));
}

// A short run records too few points to tell a one-off cache from a leak: a
// 60 KiB step after the move passes there, while a small steady leak over a
// long run still fails.
TEST(SoakMemory, AOneOffStepPassesAShortRunAndASteadyLeakFailsALongOne) {
    const auto run = [](int64_t points, int64_t resident(int64_t)) {
        SoakFigures f;
        for (int i = 0; i < 101; ++i) f.ticks.tick(0.1 * i);
        f.pointsPerScaler = {points};
        f.seriesBytes = static_cast<size_t>(points * 5);
        f.pointsInSeries = points;
        f.residentAtChartStarts = {20'000'000, 30'000'000};
        f.memory.startStretch();
        for (int64_t p = 0; p <= 300; p += 20) f.memory.sample(p, {20'000'000 + p * 900, 0});
        f.memory.startStretch();
        for (int64_t p = 0; p <= points; p += points / 60) f.memory.sample(p, {resident(p), 0});
        return f;
    };
    const SoakFigures step = run(2600, [](int64_t p) -> int64_t {
        return 30'000'000 + p * 5 + (p > 800 ? 60 * 1024 : 0);
    });
    EXPECT_GT(step.memory.bytesPerPoint(), 10.0);
    EXPECT_TRUE(SoakPassed(step));
    const SoakFigures leak = run(600'000, [](int64_t p) -> int64_t { return 30'000'000 + p * 25; });
    EXPECT_FALSE(SoakPassed(leak));
}
