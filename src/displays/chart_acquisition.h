#pragma once
// Recording the strip chart: Start, one step per real-time tick, Stop.

// Start: the beam goes on the sample, the intervals are checked, every graph
// is cleared (the ticked ones are set up for the run) and the main window's
// timer begins to drive the chart.
void ChartStartChart();
// The intervals of the last run that started, kept between runs of the
// program in its own settings (never in TARNIVEX.INI); 0 for a scaler with
// none, or with one out of the count-time limits.
void ChartRememberIntervals();
float ChartRememberedInterval(int scaler);
// One acquisition step for every ticked scaler (the main window's timer); a
// scaler ticked during the run gets its graph set up on its first step.
void ChartDoChart();
// One step for one scaler: start a count, or poll it and append the point.
void ChartDoChartTime(int scaler, int channel);
// Stop: the status window goes, the beam returns to its default state, the
// counters stop and process flag 2 is cleared.
void ChartStopChart();

struct SampleSetup;
// The sample setup the chart hands to the counting operations (the main
// window's record); the chart fills in the beam current of each channel.
void ChartSetSampleSetup(SampleSetup* setup);
