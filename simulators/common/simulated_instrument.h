#pragma once
// What every simulated instrument has, whatever its protocol: its
// spectrometers and stage axes with their speeds, crystal changes that take
// time, the peak and background its detectors count, and the noise on the
// counts. Each simulator's options start from these (with defaults of its
// own), and the command line sets them with the same options everywhere.

struct SimulatedInstrumentOptions {
    int spectrometers = 5;
    int stageAxes = 3;              // X, Y, Z
    double spectrometerSpeed = 40;  // position units a second
    double stageSpeed = 10;         // mm a second
    double crystalSeconds = 3;      // a crystal change
    // counts a second at the top of a spectrometer's peak (its start
    // position) and away from it, and the peak's width in position units
    double peakRate = 4000, backgroundRate = 40, peakWidth = 0.6;
    bool noise = true;  // Poisson noise on the counts
    unsigned seed = 1;  // of that noise
};
