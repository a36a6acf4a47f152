/*
 * Tests the rate meter window over the simulated instrument by calling its timer handler
 * TimerRateMeterTimer by hand, one call per tick, instead of waiting on the timer. After the
 * calls, each test reads the shared RateMeter state, the Shell flags and the window's gauges,
 * labels and check boxes. The fixture gives each test fresh program and meter state, an instrument
 * opened in its own temporary folder, cleared dialogs and a meter already shown with the beam on
 * the sample. Teardown closes the window and puts the clock back on system time.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "config/settings.h"
#include "config/tables.h"
#include "displays/form_ratemeter.h"
#include "displays/rate_gauge.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/form_main.h"
#include "test_support.h"

namespace {

class RateMeterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // The meter state is global, so it is reset as well as the program state; otherwise
        // smoothed rates and peaks from the previous test would carry into this one.
        RateMeter = RateMeterState{};
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(OpenSimulatedInstrument(folder.path(), 1, 2));
        Dialogs().resetScripted();
        ShowRateMeter(setup);
        // ShowRateMeter reports a failure to start through the shared error flag, so a meter that
        // did not start stops the test here.
        ASSERT_FALSE(Shell.ErrorFlag);
    }
    void TearDown() override {
        RateMeterWindow().close();
        Clock::useSystem();
    }
    SampleSetup setup;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(RateMeterTest, TheSmoothedRateSettlesNearPeakPlusBackground) {
    FormRATEMETER& meter = RateMeterWindow();
    EXPECT_TRUE(Shell.BeamOnSample);
    // The math tests give RateSmoothingWeight(0.2) = 2, and with weight 2 each tick keeps 2/3 of
    // the old smoothed rate and adds 1/3 of the new count.
    EXPECT_EQ(meter.TimerRateMeter->interval(), 200);
    EXPECT_TRUE(meter.TimerRateMeter->isActive());
    // After 30 ticks from 0 the gap to 10010 is 10010 × (2/3)^30, about 0.05, well inside the 1.0
    // tolerance.
    for (int t = 0; t < 30; ++t) meter.TimerRateMeterTimer();
    EXPECT_NEAR(RateMeter.RateSmoothed[1], 10010.0f, 1.0f);
    const QString label = meter.LabelRange[0]->text();
    // One decimal right-aligned in eight characters: "10010.0" is seven characters, so one leading
    // space puts the point at index 6.
    EXPECT_EQ(label.size(), 8);  // "######.0" in a field of 8
    EXPECT_NEAR(label.toDouble(), 10010.0, 1.0);
    EXPECT_EQ(label.indexOf('.'), 6);
    // 10010 cps is 10 on the 100000 scale
    EXPECT_EQ(meter.GaugeRateMeter[0]->value(), 10);
    // RateDecadeOf(10010) chooses three divisions, so full scale is 100 × 10^3 = 100000 and the
    // gauge value 10 is the rate as a percentage of it.
    EXPECT_DOUBLE_EQ(meter.GaugeRateMeter[0]->fullScale(), 100000.0);
    EXPECT_FALSE(meter.GaugeRateMeter[3]->markerVisible());  // no fourth scaler
}

TEST_F(RateMeterTest, AnUntickedRowFallsToZeroAndItsMarkerFollows) {
    FormRATEMETER& meter = RateMeterWindow();
    // Twenty ticks bring the peak within about 10010 × (2/3)^20 ≈ 3 of the rate, well above 9000.
    for (int t = 0; t < 20; ++t) meter.TimerRateMeterTimer();
    const float peak = RateMeter.RateHigh[2];
    EXPECT_GT(peak, 9000.0f);
    // Check boxes count from 0 and the rate arrays from 1, so box 1 is the row of RateSmoothed[2]
    // and gauge 1.
    meter.CheckRateMeter[1]->setChecked(false);
    meter.TimerRateMeterTimer();
    // An unticked row feeds 0 into the smoothing, so one tick leaves 2/3 of the old value.
    EXPECT_NEAR(RateMeter.RateSmoothed[2], peak * 2 / 3, 2.0f);
    // The peak is not held while the rate falls; it comes down with the smoothed value.
    EXPECT_FLOAT_EQ(RateMeter.RateHigh[2], RateMeter.RateSmoothed[2]);
    for (int t = 0; t < 40; ++t) meter.TimerRateMeterTimer();
    EXPECT_LT(RateMeter.RateSmoothed[2], 1.0f);
    // the marker came down with the rate to the gauge's left end
    EXPECT_LE(meter.GaugeRateMeter[1]->markerLeft(), meter.GaugeRateMeter[1]->width() / 100);
}

TEST_F(RateMeterTest, ItStandsStillWhileTheChartOrAMoveRuns) {
    FormRATEMETER& meter = RateMeterWindow();
    // While the chart acquires, ticks neither count nor smooth, so the rate stays 0 and no count
    // starts.
    Shell.ChartAcquisitionRunning = true;
    for (int t = 0; t < 10; ++t) meter.TimerRateMeterTimer();
    EXPECT_FLOAT_EQ(RateMeter.RateSmoothed[1], 0.0f);
    EXPECT_FALSE(RateMeter.RateCountStarted[1]);
    Shell.ChartAcquisitionRunning = false;
    Shell.MoveInProgress = true;
    meter.TimerRateMeterTimer();
    EXPECT_FALSE(RateMeter.RateCountStarted[1]);
    Shell.MoveInProgress = false;
    // With both flags clear, a single tick counts again and raises the smoothed rate.
    meter.TimerRateMeterTimer();
    EXPECT_GT(RateMeter.RateSmoothed[1], 0.0f);
}

// However the meter goes away, it stops counting and the beam leaves the
// sample; when the program ends, before the instrument interface closes.
TEST_F(RateMeterTest, EveryWayTheMeterGoesAwayStopsItAndBlanksTheBeam) {
    // Starting true makes the final check fail both when the interface closed with the beam on and
    // when the close link never ran.
    bool beamOnWhenInterfaceClosed = true;
    MainWindowLinks links;
    links.ShowRateMeter = [this] { ShowRateMeter(setup); };
    links.RealTimeCloseInterface = [&] { beamOnWhenInterfaceClosed = Shell.BeamOnSample; };
    FormMAIN main(links);
    main.show();
    QAction* menuRateMeter = main.findChild<QAction*>("menuRateMeter");
    ASSERT_NE(menuRateMeter, nullptr);

    FormRATEMETER& meter = RateMeterWindow();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Escape", [&] { QTest::keyClick(&meter, Qt::Key_Escape); }},
        {"close box or Alt+F4", [&] { PressCloseBox(meter); }},
        {"the program ending", [&] { PressCloseBox(main); }},
    };
    for (const auto& [way, goAway] : ways) {
        SCOPED_TRACE(way);
        // The menu action reopens the meter through links.ShowRateMeter, putting the beam back on
        // the sample before each way is tried.
        menuRateMeter->trigger();
        ASSERT_TRUE(meter.isVisible());
        ASSERT_TRUE(Shell.BeamOnSample);
        meter.TimerRateMeterTimer();
        goAway();
        EXPECT_FALSE(meter.isVisible());
        EXPECT_FALSE(meter.TimerRateMeter->isActive());
        EXPECT_FALSE(Shell.BeamOnSample);
    }
    EXPECT_FALSE(beamOnWhenInterfaceClosed);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// Opening the meter puts the beam on the sample; when that fails the meter
// does not start: the message is shown once and the beam is off.
TEST_F(RateMeterTest, ABeamThatCannotBeMovedKeepsTheMeterShut) {
    FormRATEMETER& meter = RateMeterWindow();
    meter.close();
    // With the demonstration interface not initialized, putting the beam on the sample fails
    // inside ShowRateMeter.
    Demo.DemoInitialized = false;
    ShowRateMeter(setup);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Demonstration interface not initialized");
    EXPECT_FALSE(meter.isVisible());
    EXPECT_FALSE(meter.TimerRateMeter->isActive());
    EXPECT_FALSE(Shell.BeamOnSample);
}

// A count that fails ends its tick with the message; the next tick counts again.
TEST_F(RateMeterTest, AFailedCountIsRetriedOnTheNextTick) {
    FormRATEMETER& meter = RateMeterWindow();
    for (int t = 0; t < 3; ++t) meter.TimerRateMeterTimer();
    const float before = RateMeter.RateSmoothed[1];
    ASSERT_GT(before, 0.0f);

    Demo.DemoNominalBeamCurrent = 0.0f;  // starting a count fails
    meter.TimerRateMeterTimer();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    // A failed tick leaves the smoothed rate as it was instead of feeding a zero into it.
    EXPECT_FLOAT_EQ(RateMeter.RateSmoothed[1], before);
    // The timer keeps running after the failure, which is what lets the next tick retry.
    EXPECT_TRUE(meter.TimerRateMeter->isActive());

    Demo.DemoNominalBeamCurrent = Settings.DefaultBeamCurrent;
    meter.TimerRateMeterTimer();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
    // a whole new count of 10010 cps went into the smoothing on this one tick
    EXPECT_NEAR(RateMeter.RateSmoothed[1], before * 2 / 3 + 10010.0f / 3, 1.0f);
    EXPECT_FALSE(RateMeter.RateCountStarted[1]);
}
