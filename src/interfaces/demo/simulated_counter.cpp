/*
 * Simulates a counter. setRates stores a peak and background rate per channel. StartCounts turns a
 * channel's rates, the sample's beam current and deadtime, and optional noise into the total a
 * count will reach, stored per channel. Each GetCounts poll then interpolates that total over
 * elapsed simulated time until the preset time or maxCounts ends the count. Whether the counter is
 * open, whether noise is on and the nominal current come from the bound Basis functions when set,
 * otherwise from the counter's own fields. StartCounts must precede GetCounts for the same scaler
 * and channel.
 */
#include "interfaces/demo/simulated_counter.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "interfaces/demo/demo_random.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/demo/peak_count_model.h"
#include "realtime/realtime_state.h"
#include "shell/failure.h"

namespace {

// Throws for a one-based index outside [1, last], which aborts the procedure; setRates and the
// rate getters instead ignore bad channels or answer 0.
int Checked(int index, int last) {
    if (index < 1 || index > last) throw RuntimeFailure("Subscript out of range");
    return index;
}

bool ValidChannel(int16_t channel) {
    return channel >= 1 && channel <= SampleSetup::MaxChannels;
}

}  // namespace

SimulatedCounter::SimulatedCounter() = default;

SimulatedCounter::SimulatedCounter(Basis basis) : basis_(std::move(basis)) {}

void SimulatedCounter::open(float nominalBeamCurrent) {
    nominalBeamCurrent_ = nominalBeamCurrent;
    opened_ = true;
}

void SimulatedCounter::close() { opened_ = false; }

// A bound Basis function wins over the counter's own flag; an empty std::function falls back to
// it.
bool SimulatedCounter::opened() const { return basis_.opened ? basis_.opened() : opened_; }

void SimulatedCounter::setRates(int16_t channel, float peakRate, float backgroundRate) {
    if (!ValidChannel(channel)) return;
    peakRates_[channel] = peakRate;
    backgroundRates_[channel] = backgroundRate;
}

float SimulatedCounter::peakRate(int16_t channel) const {
    return ValidChannel(channel) ? peakRates_[channel] : 0.0f;
}

float SimulatedCounter::backgroundRate(int16_t channel) const {
    return ValidChannel(channel) ? backgroundRates_[channel] : 0.0f;
}

void SimulatedCounter::StartCounts(int16_t scaler, float countTime, int32_t maxCounts,
                                   int16_t channel, const SampleSetup& sample) {
    RunProcedure("DemoStartCounts", [&] {
        if (!opened()) return ReportFailure("DemoStartCounts", "Demonstration interface not initialized");
        const int p = Checked(scaler, MaxScalers);
        const int c = Checked(channel, SampleSetup::MaxChannels);
        presetTimes_[p] = countTime;
        maxCounts_[p] = maxCounts;

        // the displays' channels belong to no tunable spectrometer: always on the peak
        const PeakCountModel channelRates{peakRates_[c], backgroundRates_[c]};
        float rate = static_cast<float>(channelRates.rateOnPeak());
        const float nominal =
            basis_.nominalBeamCurrent ? basis_.nominalBeamCurrent() : nominalBeamCurrent_;
        if (nominal == 0.0f) throw RuntimeFailure("Division by zero");
        const SampleChannel& setup = sample.channel(c);
        // Rates are given at the nominal current. For example, peak 1000 plus background 10 at 20
        // nA on the sample with a nominal 10 nA gives 2020 counts a second.
        rate = rate * (setup.BeamCurrent / nominal);
        // Applies deadtime as rate/(1 + rate·deadtime): 2020 with 1e-6 s gives about 2015.9.
        rate = rate / (1.0f + rate * setup.Deadtime);

        float expected = rate * countTime;
        const bool noise = basis_.noise ? basis_.noise() : noise_;
        if (noise) {
            // The noise is uniform within ±1.5·sqrt(expected): 10000 expected counts shift by up
            // to ±150.
            const double scale = std::sqrt(std::max(0.0f, expected)) * 3.0;
            expected += static_cast<float>((DemoRandomUniform() - 0.5) * scale);
        }
        if (expected < 0.0f) expected = 0.0f;
        // nothing reaches the detector with the cup in or the beam blanked
        if (!Shell.BeamOnSample) expected = 0.0f;
        // Stored per channel, not per scaler; a later StartCounts on the same channel replaces it.
        expectedCounts_[c] = expected;
    });
}

bool SimulatedCounter::GetCounts(int16_t scaler, float& counts, float& countTime,
                                 int16_t channel) {
    return RunProcedure("DemoGetCounts", [&] {
        if (!opened()) {
            ReportFailure("DemoGetCounts", "Demonstration interface not initialized");
            return false;
        }
        const int p = Checked(scaler, MaxScalers);
        const int c = Checked(channel, SampleSetup::MaxChannels);
        // each poll advances the count by one timer interval of simulated time
        float elapsed = RealTime.ScalerCountTimes[p] + Settings.RealTimeInterval;
        const float preset = presetTimes_[p];
        const float expected = expectedCounts_[c];
        bool done = false;
        // With a zero preset the division is skipped; elapsed is then at least the preset, so the
        // count finishes at the full expected value.
        if (preset != 0.0f) counts = expected * elapsed / preset;
        if (elapsed >= preset) {
            elapsed = preset;
            counts = expected;
            done = true;
        } else {
            // The count stops once the interpolated counts reach maxCounts; counts is not cut back
            // to maxCounts.
            done = counts >= static_cast<float>(maxCounts_[p]);
        }
        countTime = elapsed;
        return done;
    });
}

void SimulatedCounter::FillCounting(InterfaceDriver& driver) {
    // Each lambda captures this, so the table calls into this particular counter.
    driver.StartCounts = [this](int16_t scaler, float& countTime, int32_t maxCounts,
                                int16_t channel, const SampleSetup& sample) {
        StartCounts(scaler, countTime, maxCounts, channel, sample);
    };
    driver.GetCounts = [this](int16_t scaler, float& counts, float& countTime, int16_t channel) {
        return GetCounts(scaler, counts, countTime, channel);
    };
    driver.StopAllCounters = [this] { StopAllCounters(); };
    driver.SetSimulatedRates = [this](int16_t channel, float peak, float background) {
        setRates(channel, peak, background);
    };
}

SimulatedCounter::Basis DemoCounterBasis() {
    // The lambdas read the global Demo on every call, so changes to Demo, including assigning a
    // fresh DemoState, take effect at once.
    return {[] { return Demo.DemoInitialized; }, [] { return Demo.DemoNoiseEnabled; },
            [] { return Demo.DemoNominalBeamCurrent; }};
}

SimulatedCounter& DemoCounter() { return Demo.DemoCounter; }
