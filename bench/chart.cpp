// The strip chart: one real-time tick for nine scalers on the simulated
// instrument, redraw included, fresh and after a million points per scaler;
// the memory a point takes; the export of nine scalers of 100,000 points.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "config/settings.h"
#include "config/tables.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_export.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/shell_state.h"

namespace {

// Created on first use and never deleted, so the folder that Settings points at stays in place
// across every run of the chart benchmark.
QTemporaryDir* folder = nullptr;

// Resets all shared state, registers the drivers afresh and opens interface type 0 on a manual
// clock, then starts a nine-scaler chart counting 0.2 s per row and fills scalers 1 to 9 with
// pointsBefore values cycling 1000 to 1049.
void StartNineScalerChart(int64_t pointsBefore) {
    if (!folder) folder = new QTemporaryDir;
    Shell = ShellState{};
    Settings = ConfigSettings{};
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    Demo = DemoState{};
    Chart = ChartState{};
    DestroyChartWindow();
    ResetInterfaceDrivers();
    RegisterInterfaceDrivers();
    // Each read moves the manual clock 0.05 s on, so waits during the set-up end without real time
    // passing.
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.05);
    Settings.ApplicationDirectory = folder->path() + "/";
    Settings.ProcessFlagsFile = folder->filePath("PROCESS.DAT");
    Settings.NumberOfFixedSpecs = 2;
    Settings.NumberOfTunableSpecs = 7;
    Settings.RealTimeInterval = 0.2f;
    Settings.InterfaceType = 0;
    Shell.InterfaceReady = true;
    RealTimeInitInterface();
    FormCHART& form = ChartWindow();
    form.show();
    // Rows 0 to 8 of the form feed scalers 1 to 9 filled below.
    for (int row = 0; row < 9; ++row) form.TextCountTime[row]->setText(".2");
    ChartStartChart();
    for (int scaler = 1; scaler <= 9; ++scaler)
        for (int64_t k = 0; k < pointsBefore; ++k)
            Chart.Series[scaler].append(static_cast<float>(1000 + (k % 50)));
    // Runs the events queued by showing the window and starting the chart before anything is
    // timed.
    QCoreApplication::processEvents();
}

void ChartTick(benchmark::State& state) {
    StartNineScalerChart(state.range(0));
    for (auto _ : state) {
        // Each tick starts with the error flag cleared.
        Shell.ErrorFlag = false;
        ChartDoChart();
        QCoreApplication::processEvents();  // the queued redraws
    }
    state.counters["points"] = static_cast<double>(Chart.Series[1].size());
    size_t bytes = 0;
    int64_t points = 0;
    for (int scaler = 1; scaler <= 9; ++scaler) {
        bytes += Chart.Series[scaler].bytesHeld();
        points += Chart.Series[scaler].size();
    }
    // Averaged over all nine scalers; with Arg(0) the series hold only the points the timed ticks
    // appended.
    state.counters["bytes_per_point"] = static_cast<double>(bytes) / static_cast<double>(points);
    // Stops the acquisition and returns to the system clock so that later benchmarks do not run on
    // the manual one.
    Shell.ChartAcquisitionRunning = false;
    DestroyChartWindow();
    Clock::useSystem();
}

void ChartExport(benchmark::State& state) {
    // Nine series of 100,000 values cycling 900 to 1112, each started before its first append.
    std::vector<ChartSeries> series(9);
    for (ChartSeries& s : series) {
        s.start();
        for (int k = 0; k < 100000; ++k) s.append(static_cast<float>(900 + k % 213));
    }
    for (auto _ : state) {
        QByteArray text = ChartExportText(series);
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

BENCHMARK(ChartTick)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChartExport)->Unit(benchmark::kMillisecond);
