#pragma once
// The SESAME automation (interface type 3) over the serial line: short text
// commands, most sent without an answer, the inquiries answered by one reply
// line. The procedures keep the SESAME prefix; the instrument layer reaches
// them through the type's driver table (sesame_driver.h).
//
// Every failure puts the Faraday cup in and clears the line, then shows its
// message titled with the procedure's name. A reply that does not come
// within SesameReplySeconds, a reply line longer than 32 characters and an
// empty one are failures; Cancel ends a wait without a message. A line that
// went away has shown its own message once: the calls after it fail without
// another.

#include <QString>
#include <cstdint>

#include "realtime/sample_setup.h"

class SerialLink;

// How long an inquiry waits for its reply line, seconds. The automation
// answers at once; the bound ends a wait on a controller that never does.
inline constexpr double SesameReplySeconds = 10.0;

struct SesameState {
    // the first character of the reply to "INQ AUTOBL" at open, put back at close
    QString SavedAutoBaseline;
};
inline SesameState SESAME;

// The line exchange.
void SESAMEStringOutput(const QString& text);
// The next reply line, without its carriage return; ErrorFlag on failure.
QString SESAMEStringInput();
// Sends `text`; with mode 1 also reads the reply into `text`.
void SESAMEString(int16_t mode, QString& text);
void SESAMEStringClear();

void SESAMEInitInterface();
void SESAMECloseInterface();

void SESAMEFaraday(int16_t mode);
void SESAMEStartCounts(int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                       const SampleSetup& sample);
bool SESAMEGetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
void SESAMEStopAllCounters();
void SESAMEStopAllMotors();
void SESAMEMoveMotor(int16_t motor, float position);
bool SESAMEGetMotorStatus(int16_t motor);
float SESAMEGetMotorPosition(int16_t motor);
void SESAMEChangeCrystal(int16_t spectrometer, const QString& crystal);
bool SESAMEGetCrystalStatus(int16_t spectrometer);
// `crystal` becomes the crystal in place, as the scaler's crystal table writes it.
void SESAMEGetCrystalPosition(int16_t spectrometer, QString& crystal);
void SESAMESetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                            int16_t mode, float deadtime);
void SESAMEFilamentStandby(int16_t mode);
// The quiet beam-off the foundation runs before a failure is shown: the line
// cleared, then "IN" without waiting for anything.
void SESAMEBeamOff();

// The serial line while the interface is open (tests and benchmarks look at it).
SerialLink* SESAMEPort();
