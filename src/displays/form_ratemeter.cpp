/*
 * Shows one gauge per scaler with a smoothed count rate, its value as text and a high-water
 * marker. RateLoad resets the shared RateMeter state and starts the timer; each tick runs
 * RateUpdate, which starts a count for every ticked scaler, polls it, and when the count is done
 * turns counts over time into a rate and updates that row. Closing the meter stops the timer and
 * calls RealTimeFaraday(1); an event filter on the main window makes this happen before the main
 * window closes. ShowRateMeter is the entry point that loads and shows the window.
 */
#include "displays/form_ratemeter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <cmath>

#include "config/settings.h"
#include "displays/rate_gauge.h"
#include "displays/rate_meter_math.h"
#include "realtime/realtime.h"
#include "shell/failure.h"
#include "shell/form_main.h"
#include "shell/help.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"

namespace {

// The destructor resets this pointer so that RateMeterWindow builds a new window afterwards.
FormRATEMETER* rateWindow = nullptr;

// The main window closes the instrument interface when it closes; the meter
// has to blank the beam before that, so it watches the close.
void WatchMainWindowClose(FormRATEMETER& meter) {
    // Every main window among the top-level widgets gets the meter as its event filter; RateLoad
    // calls this on every load.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<FormMAIN*>(window)) main->installEventFilter(&meter);
}

}  // namespace

FormRATEMETER::FormRATEMETER(QWidget* parent) : QDialog(parent) {
    setObjectName("FormRATEMETER");
    setWindowTitle("Rate Meter Display");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(6);
    // Each row's visibility follows ScalersInUse as it is when the window is built.
    for (int row = 0; row < kRows; ++row) {
        const QString i = QString::number(row);
        // Alt and the scaler's number ticks it
        CheckRateMeter[row] = new QCheckBox("&" + QString::number(row + 1), this);
        CheckRateMeter[row]->setObjectName("CheckRateMeter_" + i);
        CheckRateMeter[row]->setChecked(true);
        GaugeRateMeter[row] = new RateGauge(this);
        GaugeRateMeter[row]->setObjectName("GaugeRateMeter_" + i);
        LabelRange[row] = new QLabel(this);
        LabelRange[row]->setObjectName("LabelRange_" + i);
        LabelRange[row]->setFrameStyle(QFrame::Box | QFrame::Plain);
        LabelRange[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LabelRange[row]->setMinimumWidth(TwipsToPixels(1100));
        QFont mono("Monospace");
        mono.setStyleHint(QFont::Monospace);
        LabelRange[row]->setFont(mono);
        grid->addWidget(CheckRateMeter[row], row, 0);
        grid->addWidget(GaugeRateMeter[row], row, 1);
        grid->addWidget(LabelRange[row], row, 2);
        const bool shown = row < ScalersInUse();
        CheckRateMeter[row]->setVisible(shown);
        GaugeRateMeter[row]->setVisible(shown);
        LabelRange[row]->setVisible(shown);
    }
    grid->setColumnStretch(1, 1);

    TimerRateMeter = new QTimer(this);
    TimerRateMeter->setObjectName("TimerRateMeter");
    connect(TimerRateMeter, &QTimer::timeout, this, &FormRATEMETER::TimerRateMeterTimer);

    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
}

FormRATEMETER::~FormRATEMETER() {
    if (rateWindow == this) rateWindow = nullptr;
}

void FormRATEMETER::TimerRateMeterTimer() {
    // stands still while the chart or a move counts, and never re-enters itself
    if (inTick_ || Shell.ChartAcquisitionRunning || Shell.MoveInProgress || Shell.HardwareBusy)
        return;
    // inTick_ is set around the call, so a tick that arrives while RateUpdate is still running
    // returns at once.
    inTick_ = true;
    RateUpdate();
    inTick_ = false;
}

void FormRATEMETER::closeEvent(QCloseEvent* e) {
    TimerRateMeter->stop();
    // The timer stops first, so no RateUpdate runs after RealTimeFaraday(1).
    RealTimeFaraday(1);
    e->accept();
}

void FormRATEMETER::reject() { close(); }

bool FormRATEMETER::eventFilter(QObject* watched, QEvent* e) {
    // Only a main window's close, and only while the meter's timer runs, closes the meter; the
    // event is passed on, not swallowed, so the main window still closes afterwards.
    if (e->type() == QEvent::Close && qobject_cast<FormMAIN*>(watched) &&
        TimerRateMeter->isActive())
        close();
    return QDialog::eventFilter(watched, e);
}

FormRATEMETER& RateMeterWindow() {
    if (!rateWindow) rateWindow = new FormRATEMETER;
    return *rateWindow;
}

void DestroyRateMeterWindow() { delete rateWindow; }

void RateLoad(const SampleSetup& sample) {
    RunProcedure("RateLoad", [&] {
        // RealTimeFaraday(2) comes first; if ErrorFlag is set, the window is neither set up nor
        // started.
        RealTimeFaraday(2);
        if (Shell.ErrorFlag) return;
        FormRATEMETER& form = RateMeterWindow();
        WatchMainWindowClose(form);
        // Seconds to milliseconds, rounded down: 0.25 gives 250.
        form.TimerRateMeter->setInterval(
            static_cast<int>(std::floor(Settings.RealTimeInterval * 1000.0)));
        RateMeter.Setup = sample;
        const int n = ScalersInUse();
        // All nine rows are reset and ticked, but only the scalers in use get a visible marker.
        for (int i = 1; i <= 9; ++i) {
            RateMeter.RateHigh[i] = 0;
            RateMeter.RateSmoothed[i] = 0;
            RateMeter.RateCountStarted[i] = false;
            form.CheckRateMeter[i - 1]->setChecked(true);
            form.GaugeRateMeter[i - 1]->setValue(0);
            form.GaugeRateMeter[i - 1]->setMarkerLeft(0);
            form.GaugeRateMeter[i - 1]->setMarkerVisible(i <= n);
        }
        form.TimerRateMeter->start();
    });
}

void RateUpdate() {
    RunProcedure("RateUpdate", [] {
        FormRATEMETER& form = RateMeterWindow();
        const int weight = RateSmoothingWeight(Settings.RealTimeInterval);
        const int n = ScalersInUse();
        for (int i = 1; i <= n; ++i) {
            const bool ticked = form.CheckRateMeter[i - 1]->isChecked();
            bool done = false;
            if (ticked) {
                // A count is started once, then polled on each tick until it is done;
                // RateCountStarted is cleared after each finished reading, so the next tick starts
                // a new count.
                if (!RateMeter.RateCountStarted[i]) {
                    RealTimeStartCounts(static_cast<int16_t>(i), Settings.RealTimeInterval,
                                        RateMeter.RateMeterMaxCounts, static_cast<int16_t>(i),
                                        RateMeter.Setup);
                    // Any error leaves the whole update and skips the remaining scalers.
                    if (Shell.ErrorFlag) return;
                    RateMeter.RateCountStarted[i] = true;
                }
                RealTimeGetCounts(static_cast<int16_t>(i), static_cast<int16_t>(i), done);
                if (Shell.ErrorFlag) return;
            } else {
                // An unticked row reads as zero counts over one second, so its rate is 0 and it is
                // done at once.
                RealTime.ScalerCounts[i] = 0;
                RealTime.ScalerCountTimes[i] = 1;
                done = true;
            }
            // A count that is still running leaves the row as it was until a later tick.
            if (!done) continue;
            const float time = RealTime.ScalerCountTimes[i];
            // 500 counts over 0.5 s give 1000 per second; a count time of zero gives 0.
            const float rate = time != 0 ? RealTime.ScalerCounts[i] / time : 0.0f;
            float& smoothed = RateMeter.RateSmoothed[i];
            smoothed = RateSmooth(smoothed, rate, weight);
            form.LabelRange[i - 1]->setText(RightAligned(FormatFixed(smoothed, 1), 8));
            const RateDecade decade = RateDecadeOf(smoothed);
            RateGauge* gauge = form.GaugeRateMeter[i - 1];
            gauge->setValue(decade.gaugeValue);
            // Full scale is 10 to the power divisions+2: one division gives 1000.
            gauge->setFullScale(std::pow(10.0, decade.divisions + 2));
            float& high = RateMeter.RateHigh[i];
            // While the row is ticked the high mark only rises; when it is unticked the mark
            // follows the smoothed rate down.
            if (!ticked || smoothed > high) high = smoothed;
            gauge->setMarkerLeft(RateMarkerLeft(high, decade.divisions, 0, gauge->width()));
            RateMeter.RateCountStarted[i] = false;
        }
    });
}

void ShowRateMeter(SampleSetup& mainSampleSetup) {
    const int n = ScalersInUse();
    // Interface type 0 sets each scaler's rates through RealTimeSetSimulatedRates and takes the
    // default beam current before loading.
    if (Settings.InterfaceType == 0) {
        for (int i = 1; i <= n; ++i) {
            RealTimeSetSimulatedRates(static_cast<int16_t>(i), 10000.0f, 10.0f);
            mainSampleSetup.Channels[i].BeamCurrent = Settings.DefaultBeamCurrent;
        }
    }
    RateLoad(mainSampleSetup);
    if (Shell.ErrorFlag) return;
    FormRATEMETER& form = RateMeterWindow();
    form.show();
    // Brings the window back to its normal state if it was minimised.
    form.setWindowState(Qt::WindowNoState);
}
