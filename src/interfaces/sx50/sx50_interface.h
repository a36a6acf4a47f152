#pragma once
// The Cameca SX50/SX51 (interface type 6) through its driver library
// (sx50_library.h). Most operations are one or two library calls; free-text
// commands go through the SEM (column) and WDS (spectrometers and stage)
// channels. Positions and counts may be read more than once and settled by
// agreement (SX50UseTripleRedundancyMotor, SX50UseTripleRedundancyCounter).
// A library call that returns 0 asks the library's last error; an error
// takes the beam off (the Faraday cup in) and shows its text titled with the
// procedure. Moves and crystal changes have deadlines (100 s, 300 s), looked
// at when their status is polled.

#include <QString>
#include <cstdint>

#include "config/tables.h"
#include "realtime/sample_setup.h"

struct SX50State {
    // the library's handle, and whether the library gave one: the Null
    // interface board's handle is 0
    int32_t SX50Handle = 0;
    bool SX50HandleInitialized = false;
    // when a move or a crystal change must be done by (clock-service
    // seconds; 0: nothing pending)
    OneBased<double, MaxMotors> SX50MotionDeadlines{};
    OneBased<double, MaxScalers> SX50CrystalDeadlines{};
    double MotionSeconds = 100.0;
    double CrystalSeconds = 300.0;
    // how long the controller is given after a recovery command
    double RecoverySeconds = 5.0;
};

inline SX50State SX50;

// The channels of SX50StringWriteRead.
enum SX50Channel : int16_t { SX50ChannelSEM = 1, SX50ChannelWDS = 2 };

// Sends `text` on `channel`; mode 1 reads one reply line and drops it, mode
// 2 returns one reply line and drops the next.
QString SX50StringWriteRead(int16_t channel, int16_t mode, const QString& text);

void SX50InitInterface();
void SX50CloseInterface();
void SX50Faraday(int16_t mode);
// the quiet beam-off the foundation runs before a failure is shown
void SX50BeamOff();
void SX50StartCounts(int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                     const SampleSetup& sample);
bool SX50GetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
void SX50StopAllCounters();
void SX50MoveMotor(int16_t motor, float target);
bool SX50GetMotorStatus(int16_t motor);
float SX50GetMotorPosition(int16_t motor);
void SX50StopAllMotors();
void SX50StopMotor(int16_t motor);
// clearing the buffers: every motor still moving is stopped
void SX50ClearBuffers();
// a position read kept answering beyond the travel: attempt 2 sends
// "mov stag", attempt 3 "rmov M 0", each followed by a pause
void SX50RecoverPositionRead(int16_t motor, int attempt);
void SX50ChangeCrystal(int16_t spectrometer, const QString& crystal);
bool SX50GetCrystalStatus(int16_t spectrometer);
void SX50GetCrystalPosition(int16_t spectrometer, QString& crystal);
void SX50SetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                          int16_t mode, float deadtime);
void SX50FilamentStandby(int16_t mode);
