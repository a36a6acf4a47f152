#pragma once
// The simulated instrument's state: where each simulated motor is heading and
// how fast, and the counts each running count will reach. Its motors' current
// positions are the shared MotorPositions; each position read advances them
// one step. One instance; tests reset it by assigning a fresh DemoState.

#include <cstdint>

#include "config/tables.h"
#include "interfaces/demo/simulated_counter.h"
#include "realtime/sample_setup.h"

inline constexpr float DemoTravelSeconds = 25.0f;  // a travel over a motor's whole range

// The simulated counter of the simulated instrument follows its open state,
// noise switch and nominal beam current.
SimulatedCounter::Basis DemoCounterBasis();

struct DemoState {
    bool DemoInitialized = false;
    bool DemoNoiseEnabled = false;
    float DemoNominalBeamCurrent = 0.0f;  // nA

    // motors
    OneBased<float, MaxMotors> DemoTargets{};
    OneBased<float, MaxMotors> DemoSpeeds{};  // seconds of simulated time for the whole range
    OneBased<int16_t, MaxMotors> DemoOperatingModes{};
    OneBased<float, MaxMotors> DemoVelocities{};
    float DemoRotationPosition = 0.0f;

    // counting, on the simulated counter; its rates are set through the
    // instrument operation RealTimeSetSimulatedRates
    SimulatedCounter DemoCounter{DemoCounterBasis()};
};

inline DemoState Demo;
