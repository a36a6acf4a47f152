#pragma once
// The TRACOR TN-5600 automation controller's serial protocol, as pure
// functions over bytes: nothing here knows about links, windows or time.
//
// A message is framed by the start byte 170 and a count of the bytes that
// follow (the payload); the payload begins with the command number 1..39.
// Integers go least significant byte first; reals are the IEEE single
// pattern with its upper 16-bit half raised by 256 when that half is not
// zero (the exponent field plus 2), least significant byte first.
//
// The controller answers each command asynchronously with a message of the
// same command number; the driver keeps the replies in a mailbox by command
// number (tracor_interface.h).

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace tracor {

inline constexpr int kStartByte = 170;
inline constexpr int kFirstCommand = 1;
inline constexpr int kLastCommand = 39;
// the largest payload the controller sends
inline constexpr int kMaxReceivedCount = 32;

// Command numbers and variables of the controller.
inline constexpr int kRemoteCommand = 2;
inline constexpr int kReadVariableCommand = 5;
inline constexpr int kWriteVariableCommand = 6;
inline constexpr int kStopAllCommand = 9;
inline constexpr int kBeamVariable = 0;
inline constexpr int kControllerVariable = 255;
inline constexpr int kPositionType = 1;
inline constexpr int kFaradayType = 3;
inline constexpr int kBaselineType = 7;
inline constexpr int kWindowType = 8;
inline constexpr int kBiasType = 9;
inline constexpr int kDeadtimeType = 10;  // on the controller variable: the remote flag
inline constexpr int kCrystalType = 11;
inline constexpr int kStopType = 14;
// subcodes of the axis commands
inline constexpr int kStageMoveSubcode = 1;
inline constexpr int kCountSubcode = 1;
inline constexpr int kCrystalSubcode = 2;
inline constexpr int kSpectrometerMoveSubcode = 7;
// the last byte of a move message
inline constexpr int kMoveTrailer = 7;
// the status byte of success
inline constexpr int kStatusSuccess = 1;

enum class Direction { Sent, Received };

// The subcode last sent per command number (16..31 are kept); the byte-count
// rule of a reply depends on it.
using Subcodes = std::array<uint8_t, kLastCommand + 1>;

// --- encodings ---

// One byte; a negative value has 256 added.
QByteArray EncodeByte(int value);
// 16- and 32-bit integers, least significant byte first.
QByteArray EncodeInt16(int16_t value);
QByteArray EncodeInt32(int32_t value);
// The integer of `bytes` bytes (1, 2 or 4) at the front of nothing else:
// empty when `text` is not exactly that long. One byte reads 0..255.
std::optional<int32_t> DecodeInteger(const QByteArray& text, int bytes);
// The controller's real: four bytes.
QByteArray EncodeReal(float value);
// Empty when `text` is not four bytes long.
std::optional<float> DecodeReal(const QByteArray& text);
// The 32-bit patterns behind the two (exposed for the tables of the tests).
uint32_t RealPattern(float value);
float RealFromPattern(uint32_t pattern);

// --- framing ---

// 170, the payload's length, the payload.
QByteArray Frame(const QByteArray& payload);
// Every byte's decimal value right-aligned in four characters (" 170   7").
QString PrintableBytes(const QByteArray& bytes);

// The byte count a message of command `command` must carry, by direction
// and, for 16..31, by the subcode; empty where no count is enforced.
std::optional<int> ExpectedByteCount(Direction direction, int command, int subcode);

// Checks a whole message (start byte, count, payload). A message to send has
// its subcode remembered in `subcodes` (16..31); a received one is checked
// against the subcode last sent. Empty when it is sound, otherwise the
// failure text with the printable form of the message.
std::optional<QString> CheckMessage(Direction direction, const QByteArray& message,
                                    Subcodes& subcodes);

// The first two bytes of a received message: the start byte and a count of
// 1..32. Empty when they are sound, otherwise the failure text.
std::optional<QString> CheckReceivedHeader(uint8_t first, uint8_t second);

// --- commands (payloads, before framing) ---

QByteArray RemotePayload(bool remote);
QByteArray ReadVariablePayload(int variable, int type);
QByteArray WriteVariablePayload(int variable, int type, float value);
QByteArray StopAllPayload();
// a spectrometer's or a stage axis's move: its command number, subcode,
// direction byte, target, trailer
QByteArray MovePayload(int command, int subcode, int direction, float target);
QByteArray CountPayload(int command, float countTime);
QByteArray ChangeCrystalPayload(int command, int code);

// --- numbering ---

// The command number of motor `motor` with `tunable` spectrometers: 23 + s
// for spectrometer s, 15 + a for stage axis a; 0 for any other motor.
int MotorCommand(int motor, int tunable, int stageMotors);
// The variable number of motor `motor`: 15 + s, or the axis number a.
int MotorVariable(int motor, int tunable, int stageMotors);
// The direction byte of a move for the backlash type: 2 for type 1, 1 for
// type 2, the previous move's byte for any other type.
int MoveDirection(int backlashType, int previous);

// --- texts ---

// " (Busy performing previous command)" for 129, and so on; the text of an
// unknown status for any status without its own.
QString StatusText(int status);

// The crystal of controller code 1..17 (1 PET, 2 LIF, ...); empty otherwise.
QString CrystalOfCode(int code);
// The code of a crystal name (trimmed, any case, the first match); 0 when the
// controller has no code for it.
int CodeOfCrystal(const QString& name);
inline constexpr int kCrystalCodes = 17;

}  // namespace tracor
