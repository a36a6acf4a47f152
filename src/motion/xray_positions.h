#pragma once
// Where a tunable spectrometer must stand to diffract a wavelength on a
// crystal: Bragg's law with the refraction correction,
//     n λ = 2d (1 − k / n²) sin θ,
// scaled to the spectrometer's own position units. MotorUnitFactors of the
// spectrometer, S, relates them to the 2d of the third crystal of the crystal
// library, D3: one unit of sin θ is D3 / S position units. (A Rowland circle
// of radius R read in millimetres along the crystal's path, L = 2R sin θ,
// takes S = D3 / 2R.)

#include <QString>
#include <cstdint>

// Mode 0 gives the on-peak position of `lambda` (Å) in order `order` on a
// crystal of spacing `twoD` (Å) and refraction constant `k`. A missing
// spectrometer, wavelength, order or 2d is reported titled
// "XrayCalculatePositions", sets ErrorFlag and gives 0.
float XrayCalculatePositions(int16_t mode, int16_t spectrometer, int16_t order, float twoD, float k,
                             float lambda);

// `position` less the spectrometer's peak offset for `crystal` and the line
// family (0 K, 1 L, 2 M), p − (a + b p + c p²), when the peak calibration
// offsets are in use and the calibration files gave one; else `position`.
float XrayCalculateActualPosition(int16_t family, int16_t spectrometer, const QString& crystal,
                                  float position);
