#pragma once
// The simulated counter: counts that accumulate with simulated time (one
// real-time interval per poll) from a peak and a background rate per
// channel, scaled by the beam current, with deadtime and, when noise is on,
// counting noise. The simulated instrument counts on one; an interface
// without a counter board of its own (the motion controller with
// CounterTimerType not 0) owns another and puts it in its driver table with
// FillCounting, so that the two never share state.
//
// Its messages carry the simulated instrument's procedure names
// (DemoStartCounts, DemoGetCounts), whoever owns it.

#include <cstdint>
#include <functional>

#include "config/tables.h"
#include "realtime/interface_driver.h"
#include "realtime/sample_setup.h"

class SimulatedCounter {
  public:
    // Where the counter learns whether it is open, whether noise is on and
    // the beam current its rates are given for. By default from its own
    // open()/close()/setNoise(); the simulated instrument binds them to its
    // own state.
    struct Basis {
        std::function<bool()> opened;
        std::function<bool()> noise;
        std::function<float()> nominalBeamCurrent;
    };

    SimulatedCounter();
    explicit SimulatedCounter(Basis basis);

    // Opens the counter for rates given at `nominalBeamCurrent` nA.
    void open(float nominalBeamCurrent);
    void close();
    void setNoise(bool on) { noise_ = on; }

    // The rates a channel counts at, counts per second at the nominal beam
    // current; the displays set them through RealTimeSetSimulatedRates.
    void setRates(int16_t channel, float peakRate, float backgroundRate);
    float peakRate(int16_t channel) const;
    float backgroundRate(int16_t channel) const;

    void StartCounts(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                     const SampleSetup& sample);
    bool GetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
    void StopAllCounters() {}

    // Puts the counting operations of `driver` (StartCounts, GetCounts,
    // StopAllCounters, SetSimulatedRates) on this counter. The counter must
    // outlive the table.
    void FillCounting(InterfaceDriver& driver);

  private:
    bool opened() const;

    Basis basis_;
    bool opened_ = false;
    bool noise_ = true;
    float nominalBeamCurrent_ = 0.0f;
    OneBased<float, MaxScalers> presetTimes_{};
    OneBased<int32_t, MaxScalers> maxCounts_{};
    OneBased<float, SampleSetup::MaxChannels> expectedCounts_{};
    OneBased<float, SampleSetup::MaxChannels> peakRates_{};
    OneBased<float, SampleSetup::MaxChannels> backgroundRates_{};
};

// The simulated instrument's counter.
SimulatedCounter& DemoCounter();
