#pragma once
// The beam on or off the sample (Faraday cup or beam blanker) and the Rowland
// circles of the spectrometers that have one.

#include <cstdint>

// Mode 1 inserts the Faraday cup or blanks the beam, mode 2 retracts or
// unblanks; waits for the beam to settle, then records the state in
// BeamOnSample and in process flag 1.
void RealTimeFaraday(int16_t mode);
// Asks before the beam goes on the sample at a beam current above the safe
// threshold; Cancel leaves ErrorFlag set.
void RealTimeConfirmFaraday();

void RealTimeMoveRowland(int16_t spectrometer, float position);
void RealTimeGetRowlandStatus(int16_t spectrometer, bool& done);
float RealTimeGetRowlandPosition(int16_t spectrometer);
