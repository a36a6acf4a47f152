#pragma once
// The TRACOR TN-5600 automation controller (interface type 4, "the PAC" in
// its messages) over the serial line. Every command is a framed byte message
// (tracor_protocol.h); the controller answers each asynchronously with a
// message of the same command number, which the reply mailbox keeps until an
// operation takes it. A move, a count and a crystal change of one
// spectrometer share its command number, so only one of them may be
// outstanding per spectrometer.
//
// Waits go through the bounded exchange (links/link_exchange.h): a reply
// that does not come ends in a message after its deadline, Cancel ends every
// wait, and a port that goes away is reported once by the link; every later
// call fails quietly until the interface is opened again. A failure of the
// protocol or a bad status inserts the Faraday cup and clears the link.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "config/tables.h"
#include "interfaces/links/reply_mailbox.h"
#include "interfaces/tracor/tracor_protocol.h"
#include "realtime/sample_setup.h"

class SerialLink;

struct TracorState {
    // the reply mailbox, keyed by command number 1..39: a command's reply is
    // kept while its command is outstanding, a late one is dropped
    ReplyMailbox PACReplies{"CommSerialPort"};
    tracor::Subcodes PACCommandSubcodes{};
    OneBased<float, MaxScalers> TRACORCountTimes{};
    bool TRACORReadInProgress = false;
    // the direction byte of the last move, for backlash types without one
    int LastMoveDirection = 0;
    // the crystal in place per spectrometer, and the one a change is bringing
    OneBased<QString, MaxScalers> Crystals;
    OneBased<QString, MaxScalers> PendingCrystals;
    // How long a reply may take, and the rest of a message once it began.
    double ReplySeconds = 60.0;
    double MessageSeconds = 5.0;
    // How long a change to remote or local mode may take to be confirmed.
    double RemoteSeconds = 5.0;
};

inline TracorState Tracor;

// The serial line the interface owns while it is open (null when closed).
SerialLink* TracorPort();

// --- the link procedures ---
void TRACORStringOutput(const QByteArray& message);
QByteArray TRACORStringInput();
// false (after the message) when `message` breaks the framing rules
bool TRACORStringCheck(tracor::Direction direction, const QByteArray& message);
QByteArray TRACORCheckPACResponse(int command);
void TRACORStringClear();
// mode 1..3 encode `value` into `text` (byte, 16, 32 bits); 4..6 decode
bool TRACORConvertInteger(int mode, int32_t& value, QByteArray& text);
// mode 1 encodes `value` into `text`, 2 decodes
bool TRACORConvertReal(int mode, float& value, QByteArray& text);
QString TRACORConvertASCII(const QByteArray& text);
int TRACORConvertMotorToCommand(int16_t motor);
float TRACORVariableRead(int variable, int type);
void TRACORVariableWrite(int variable, int type, float value);
void TRACORSetRemote(bool on);
void TRACORStopAll();

// --- the instrument operations ---
void TRACORInitInterface();
void TRACORCloseInterface();
void TRACORFaraday(int16_t mode);
void TRACORStartCounts(int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                       const SampleSetup& sample);
bool TRACORGetCounts(int16_t scaler, float& counts, float& countTime, int16_t channel);
void TRACORStopAllCounters();
void TRACORMoveMotor(int16_t motor, float target);
bool TRACORGetMotorStatus(int16_t motor);
float TRACORGetMotorPosition(int16_t motor);
void TRACORStopAllMotors();
void TRACORGetCrystalPosition(int16_t spectrometer, QString& crystal);
void TRACORChangeCrystal(int16_t spectrometer, const QString& crystal);
bool TRACORGetCrystalStatus(int16_t spectrometer);
void TRACORSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                            int16_t mode, float deadtime);
void TRACORFilamentStandby(int16_t mode);
// the quiet beam-off the foundation runs before a failure is shown: the link
// cleared, the Faraday cup in (bounded by one message's time), cleared again
void TRACORBeamOff();
// clearing the buffers: the link, remote mode on, every axis stopped
void TRACORClearBuffers();
