#pragma once
// What a detector counts on a wavelength spectrometer: a peak of Gaussian
// shape at one position over a flat background. The simulated instrument
// counts on the peak's top; the instrument simulators (simulators/common)
// count at wherever their spectrometers stand and add Poisson noise.

struct PeakCountModel {
    double peakRate = 0;        // counts a second at the top of the peak, over the background
    double backgroundRate = 0;  // counts a second everywhere
    double peakPosition = 0;
    double peakWidth = 1;  // the Gaussian's standard deviation, in position units

    // Counts a second at `position`.
    double rateAt(double position) const;
    // Counts a second at the top of the peak: the peak and the background.
    double rateOnPeak() const { return rateAt(peakPosition); }
};
