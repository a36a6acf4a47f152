#pragma once
// The simulated instrument (interface type 0): motors that travel toward
// their targets at a fixed fraction of their range per position read, and
// counters that accumulate counts in proportion to simulated time, with
// random noise. Reached only through the instrument operations (the
// interface's driver table, DemoInterfaceDriver); the motion-controller
// interface also counts on it when it has no counter board.

#include <QString>
#include <cstdint>

#include "realtime/sample_setup.h"

void DemoInitInterface();
void DemoCloseInterface();

void DemoStartCounts(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                     const SampleSetup& sample);
bool DemoGetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
void DemoStopAllCounters();
// The rates a channel counts at (counts per second at the nominal beam current).
void DemoSetSimulatedRates(int16_t channel, float peakRate, float backgroundRate);

void DemoMoveMotor(int16_t motor, float target);
void DemoMoveStageMotors(int16_t mode, float x, float y, float z, float w);
float DemoGetMotorPosition(int16_t motor);
void DemoGetStageMotorPositions(float& x, float& y, float& z, float& w);
bool DemoGetMotorStatus(int16_t motor);
void DemoStopAllMotors();
void DemoSetOperatingMode(int16_t motor, int16_t mode);
int16_t DemoGetOperatingMode(int16_t motor);
float DemoGetVelocity(int16_t motor);

void DemoChangeCrystal(int16_t spectrometer, const QString& crystal);
bool DemoGetCrystalStatus(int16_t spectrometer);
void DemoGetCrystalPosition(int16_t spectrometer, QString& crystal);

void DemoFaraday(int16_t mode);
void DemoSetDetector(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                     int16_t detectorMode);
void DemoUpdateConversion(int16_t spectrometer, const QString& crystal);
