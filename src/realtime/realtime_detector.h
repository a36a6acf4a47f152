#pragma once
// Pulse height analyser and detector settings, filament standby, clearing the
// instrument link and the crystal-choice hook.

#include <QString>
#include <cstdint>

// The largest PHA baseline (+ window) the configured interface accepts, volts.
float MaxPHAVoltage();

void RealTimeSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                              int16_t mode, float deadtime);
// Sets the slit size, slit position and detector mode of `scaler` by name
// (only the options the instrument has), parking a tunable spectrometer at the
// option's exchange position meanwhile when the option needs it.
void RealTimeSetDetector(int16_t scaler, const QString& slitSize, const QString& slitPosition,
                         const QString& detectorMode);
// One option (kind 1 slit size, 2 slit position, 3 detector mode) by index.
void RealTimeSetDetector2(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                          int16_t detectorMode);
// Mode 1 on, 2 off.
void RealTimeFilamentStandby(int16_t mode);
void RealTimeStringClear();
void RealTimeUpdateConversion(int16_t spectrometer, const QString& crystal);

// The current slit size, slit position and detector mode of every scaler
// become the first of each (part of the start-up's data preparation).
void ResetCurrentDetectorSettings();
