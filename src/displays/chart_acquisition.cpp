/*
 * Runs the strip chart acquisition. ChartStartChart checks and stores the count times, resets
 * every scaler's state and graph, and sets process flag 2. ChartDoChart then steps each ticked
 * scaler through ChartDoChartTime, and ChartStopChart restores the beam, stops the counters and
 * clears the flag. Per-scaler state lives in Chart, the counts in RealTime and the run and cancel
 * flags in Shell. Counting uses the setup that runningSetup points to.
 */
#include "displays/chart_acquisition.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "config/settings.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/misc_delay.h"
#include "shell/number_format.h"
#include "shell/status_auto.h"
#include "shell/window_places.h"

namespace {

// The sample setup of the running chart: the main window's record, or the
// chart's own when none was handed over.
SampleSetup ownSetup;
// ChartSetSampleSetup falls back to ownSetup when handed null, so this pointer is never null.
SampleSetup* runningSetup = &ownSetup;

}  // namespace

// The intervals of a run that started are the next run's, also after a new
// start of the program.
void ChartRememberIntervals() {
    QStringList intervals;
    // Scaler s is stored at list index s-1, with 9 significant digits so that the float reads back
    // unchanged.
    for (int scaler = 1; scaler <= ScalersInUse(); ++scaler)
        intervals << QString::number(double(Chart.ChartIntervals[scaler]), 'g', 9);
    OpenProgramSettings()->setValue("chart/intervals", intervals);
}

float ChartRememberedInterval(int scaler) {
    const QStringList intervals = OpenProgramSettings()->value("chart/intervals").toStringList();
    bool ok = false;
    // A missing entry reads as an empty string and fails conversion, so with three stored
    // intervals scaler 5 gets 0.
    const float interval = intervals.value(scaler - 1).toFloat(&ok);
    if (!ok || interval < MinCountTime() || interval > MaxCountTime()) return 0.0f;
    return interval;
}

void ChartStartChart() {
    RunProcedure("ChartStartChart", [] {
        // the beam is not put on the sample under a spectrometer or stage on its way
        if (Shell.MoveInProgress) {
            ReportFailure("ChartStartChart",
                          "A move is in progress: start the strip chart once it has ended");
            return;
        }
        RealTimeFaraday(2);
        if (Shell.ErrorFlag) return;
        FormCHART& form = ChartWindow();
        const int n = ScalersInUse();
        for (int scaler = 1; scaler <= n; ++scaler) {
            // The first out-of-range count time stops the start. Intervals of the scalers before
            // it are already written to Chart but are not remembered, because
            // ChartRememberIntervals runs only after every count time has passed.
            const float interval =
                static_cast<float>(LeadingNumber(form.TextCountTime[scaler - 1]->text()));
            if (interval < MinCountTime() || interval > MaxCountTime()) {
                ReportFailure(
                    "ChartStartChart",
                    "Count time for strip chart is out of range for scaler " + NumberText(scaler));
                return;
            }
            Chart.ChartIntervals[scaler] = interval;
        }
        ChartRememberIntervals();
        for (int scaler = 1; scaler <= n; ++scaler) {
            Chart.ChartCountStates[scaler] = kStartOnCount;
            // The y range starts inverted (min 1e20, max -1e20), so the first point sets both
            // ends.
            Chart.ChartYMin[scaler] = 1e20f;
            Chart.ChartYMax[scaler] = -1e20f;
            Chart.ChartPointCounts[scaler] = 0;
        }
        SetHourglassPointer();
        // a scaler ticked later in the run starts from point 1 too (ChartDoChart)
        ChartUnLoadGraph();
        for (int scaler = 1; scaler <= n; ++scaler) {
            if (!form.CheckEnabled[scaler - 1]->isChecked()) continue;
            ChartInitGraph(scaler);
            if (Shell.ErrorFlag) {
                SetDefaultPointer();
                return;
            }
        }
        SetDefaultPointer();
        // All MaxScalers slots are reset, not only the n in use, and each is marked done.
        for (int scaler = 1; scaler <= MaxScalers; ++scaler) {
            RealTime.ScalerCounts[scaler] = 0.0f;
            RealTime.ScalerCountTimes[scaler] = 0.0f;
            RealTime.ScalerCountDone[scaler] = true;
        }
        StatusAutoWindow().show();
        form.show();
        Shell.ChartAcquisitionRunning = true;
        ChartUpdateForm();
        if (Shell.ErrorFlag) return;
        // Process flag 2 is raised last, only once everything before it succeeded. ChartStopChart
        // clears it again with (2, 0).
        RealtimeProcessFlagsSet(2, 1);
    });
}

void ChartSetSampleSetup(SampleSetup* setup) { runningSetup = setup ? setup : &ownSetup; }

void ChartDoChart() {
    RunProcedure("ChartDoChart", [] {
        SampleSetup& setup = *runningSetup;
        FormCHART& form = ChartWindow();
        const int n = ScalersInUse();
        QString status;
        bool handled = false;
        for (int scaler = 1; scaler <= n; ++scaler) {
            // ticked now, not at Start
            if (!form.CheckEnabled[scaler - 1]->isChecked()) continue;
            RealTimeSetSimulatedRates(static_cast<int16_t>(scaler), 10000.0f, 10.0f);
            if (Shell.ErrorFlag) return;
            setup.Channels[scaler].BeamCurrent = Settings.DefaultBeamCurrent;
            const int16_t state = Chart.ChartCountStates[scaler];
            // Only the two counting states advance. A scaler in any other state is skipped after
            // its beam current is set.
            if (state != kStartOnCount && state != kWaitOnCount) continue;
            // ticked after Start: its graph begins now, at point 1
            if (!Chart.Series[scaler].started()) {
                ChartInitGraph(scaler);
                if (Shell.ErrorFlag) return;
            }
            ChartDoChartTime(scaler, scaler);
            if (Shell.ErrorFlag) return;
            handled = true;
            // The status is read after the step, so it shows the new state, for example "1 <state
            // name>, 2 <state name>, ".
            status +=
                NumberText(scaler) + " " + kChartStateNames[Chart.ChartCountStates[scaler]] + ", ";
        }
        MiscDoEvents(1);
        // CancelRequested is still set when ChartStopChart runs, so that call clears
        // ChartAcquisitionRunning. ErrorFlag is set again after it returns, so the step always
        // ends as failed.
        if (Shell.CancelRequested) {
            Shell.ErrorFlag = true;
            ChartStopChart();
            Shell.ErrorFlag = true;
            return;
        }
        if (handled) StatusAutoShowSteps(status);
        MiscDoEvents(1);
    });
}

void ChartDoChartTime(int scaler, int channel) {
    RunProcedure("ChartDoChartTime", [&] {
        const SampleSetup& setup = *runningSetup;
        // A count is started in one step and polled in later ones, so each point takes at least
        // two ticks. kStartOnCount moves to kWaitOnCount, and a finished count appends its point
        // and returns to kStartOnCount.
        if (Chart.ChartCountStates[scaler] == kStartOnCount) {
            RealTimeStartCounts(static_cast<int16_t>(scaler), Chart.ChartIntervals[scaler], 1000000,
                                static_cast<int16_t>(channel), setup);
            if (Shell.ErrorFlag) return;
            Chart.ChartCountStates[scaler] = kWaitOnCount;
            return;
        }
        if (Chart.ChartCountStates[scaler] == kWaitOnCount) {
            bool done = false;
            RealTimeGetCounts(static_cast<int16_t>(scaler), static_cast<int16_t>(channel), done);
            // An unfinished count keeps kWaitOnCount and is polled again on the next tick.
            if (Shell.ErrorFlag || !done) return;
            ChartUpdateGraph(scaler, RealTime.ScalerCounts[scaler]);
            if (Shell.ErrorFlag) return;
            Chart.ChartCountStates[scaler] = kStartOnCount;
        }
    });
}

void ChartStopChart() {
    RunProcedure("ChartStopChart", [] {
        // Only a cancelled run clears the running flag. That test has to come before
        // CancelRequested is reset below.
        if (Shell.CancelRequested) Shell.ChartAcquisitionRunning = false;
        StatusAutoWindow().hide();
        Shell.CancelRequested = false;
        MiscDoEvents(1);
        ChartUpdateForm();
        if (Shell.ErrorFlag) return;
        RealTimeFaraday(Settings.DefaultBlankBeamFlag ? 1 : 2);
        if (Shell.ErrorFlag) return;
        RealTimeStopAllCounters();
        if (Shell.ErrorFlag) return;
        RealtimeProcessFlagsSet(2, 0);
    });
}
