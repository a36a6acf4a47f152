#pragma once
// Detector options that can only be changed with the spectrometer parked at
// an exchange position: the spectrometer and its Rowland circle are driven
// there, the option is changed, and both are driven back.

#include <cstdint>

// Reads where the spectrometer and its Rowland circle are now.
void DetectorExchangeSaveCurrent(int16_t spectrometer, float& position, float& rowland);
// Drives the spectrometer and its Rowland circle to the given positions and
// waits until both have arrived; Cancel stops the wait.
void DetectorExchangeMove(int16_t spectrometer, float position, float rowland);
