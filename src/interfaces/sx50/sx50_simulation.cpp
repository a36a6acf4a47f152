/*
 * Builds the simulated SX50 from the real-time state: each spectrometer starts at its motor
 * position with its crystal's library code, and up to three stage axes follow.
 */
#include "interfaces/sx50/sx50_simulation.h"

#include <algorithm>

#include "interfaces/sx50/sx50_protocol.h"
#include "realtime/realtime_state.h"

std::unique_ptr<SimulatedSX50> MakeSimulatedSX50(TimeModel::Source now) {
    SimulatedSX50Setup setup;
    const int spectrometers = SpectrometersInUse();
    const int axes = std::min(StageMotorsInUse(), 3);
    if (spectrometers + axes > 0) {
        setup.spectrometers = std::max(spectrometers, 1);
        setup.stageAxes = axes;
        setup.spectrometerPositions = {0.0};
        setup.crystals = {QByteArray()};
        for (int s = 1; s <= spectrometers; ++s) {
            setup.spectrometerPositions << RealTime.MotorPositions[s];
            setup.crystals << sx50::CrystalCode(RealTime.CurrentCrystals[s]);
        }
        setup.stagePositions = {0.0};
        // Stage motors are numbered after the spectrometers: with two spectrometers, axis 1 reads
        // MotorPositions[3].
        for (int a = 1; a <= axes; ++a)
            setup.stagePositions << RealTime.MotorPositions[spectrometers + a];
    }
    return std::make_unique<SimulatedSX50>(now, setup);
}
