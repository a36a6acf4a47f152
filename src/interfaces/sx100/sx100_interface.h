#pragma once
// The Cameca SX100 (interface type 5, "SX100 (Ethernet)"): a complete set of
// operations that do not talk to an instrument yet. Each accepts its
// arguments and returns at once: a count never finishes, a move never
// arrives and a crystal change never ends, so the bounded waits of the
// callers (every count's bound in the instrument layer, the move engine's
// wait for its motors) govern what happens, and Stop and Cancel work as
// everywhere.

#include <QString>
#include <cstdint>

#include "config/tables.h"
#include "realtime/sample_setup.h"

struct SX100State {
    // the count time each scaler was last started with: what a poll reports
    // with its counts, as no instrument tells otherwise
    OneBased<float, MaxScalers> CountTimes{};
};

inline SX100State SX100;

void SX100InitInterface();
void SX100CloseInterface();
void SX100Faraday(int16_t mode);
void SX100StartCounts(int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                      const SampleSetup& sample);
bool SX100GetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
void SX100StopAllCounters();
void SX100MoveMotor(int16_t motor, float target);
bool SX100GetMotorStatus(int16_t motor);
float SX100GetMotorPosition(int16_t motor);
void SX100StopAllMotors();
void SX100ChangeCrystal(int16_t spectrometer, const QString& crystal);
bool SX100GetCrystalStatus(int16_t spectrometer);
void SX100GetCrystalPosition(int16_t spectrometer, QString& crystal);
void SX100SetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                           int16_t mode, float deadtime);
void SX100FilamentStandby(int16_t mode);
