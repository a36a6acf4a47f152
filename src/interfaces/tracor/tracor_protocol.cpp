/*
 * Encodes and checks messages of the controller's serial protocol without touching any link.
 * Integers and reals become little-endian bytes through LittleEndian and FromLittleEndian, and
 * reals also pass through RealPattern and RealFromPattern. The command builders assemble payloads
 * from single bytes, an optional real and an optional trailer, and Frame wraps a payload with the
 * start byte and its length. CheckMessage validates a framed message in either direction using
 * ExpectedByteCount and a Subcodes array: a sent message writes the array and a received one reads
 * it, so an outgoing message must be checked before its reply. The numbering and text helpers map
 * motors, statuses and crystal codes.
 */
#include "interfaces/tracor/tracor_protocol.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#include "shell/number_format.h"

namespace tracor {

namespace {

constexpr const char* kCrLf = "\r\n";

// Reads a byte as 0..255. QByteArray::at yields a char that may be signed, so without this a byte
// such as 170 would compare as negative against kStartByte.
uint8_t Byte(const QByteArray& bytes, qsizetype at) { return static_cast<uint8_t>(bytes.at(at)); }

// Emits the low `bytes` bytes of `value`, least significant first, and drops the higher ones:
// 0x1234 with 2 bytes gives 0x34, 0x12.
QByteArray LittleEndian(uint32_t value, int bytes) {
    QByteArray out;
    out.reserve(bytes);
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Walks from the last byte to the first, shifting each new byte in below the ones already read:
// 0x34, 0x12 gives 0x1234. An empty array gives 0.
uint32_t FromLittleEndian(const QByteArray& text) {
    uint32_t value = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) value = (value << 8) | Byte(text, i);
    return value;
}

// Indexed directly by controller code 1..kCrystalCodes. Entry 0 is a placeholder so that code and
// index coincide; the lookups below never read it.
const char* const kCrystalNames[kCrystalCodes + 1] = {
    "",    "PET",  "LIF",  "RAP",  "TAP",  "MYR",  "STE",  "LAU",  "CER",
    "QUR", "MICA", "LOD",  "ODPB", "AUTO", "LDE1", "LDEC", "LDEB", "SPCL"};

}  // namespace

// Only the low eight bits are kept, so -1 becomes 255 and 256 becomes 0.
QByteArray EncodeByte(int value) { return QByteArray(1, static_cast<char>(value & 0xFF)); }

QByteArray EncodeInt16(int16_t value) { return LittleEndian(static_cast<uint16_t>(value), 2); }

QByteArray EncodeInt32(int32_t value) { return LittleEndian(static_cast<uint32_t>(value), 4); }

// The width must be 1, 2 or 4 and must equal the text's length; otherwise the result is empty. One
// byte is read unsigned, two bytes are sign-extended through int16_t, and four are reinterpreted
// as they are. So 0xFF reads 255, while 0xFF, 0xFF reads -1.
std::optional<int32_t> DecodeInteger(const QByteArray& text, int bytes) {
    if ((bytes != 1 && bytes != 2 && bytes != 4) || text.size() != bytes) return std::nullopt;
    const uint32_t raw = FromLittleEndian(text);
    if (bytes == 1) return static_cast<int32_t>(raw);
    if (bytes == 2) return static_cast<int16_t>(static_cast<uint16_t>(raw));
    return static_cast<int32_t>(raw);
}

// Adds 256 to a nonzero upper half, which raises the exponent field by 2. A zero upper half is
// left alone, so 0.0f stays all zero. Example: 1.0f is 0x3F800000; its upper half 0x3F80 becomes
// 0x4080, giving 0x40800000, which EncodeReal sends as 00 00 80 40.
uint32_t RealPattern(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    uint16_t upper = static_cast<uint16_t>(bits >> 16);
    const uint16_t lower = static_cast<uint16_t>(bits & 0xFFFF);
    if (upper != 0) upper = static_cast<uint16_t>(upper + 256);
    return (static_cast<uint32_t>(upper) << 16) | lower;
}

// Reverses RealPattern by subtracting 256 from a nonzero upper half: 0x40800000 reads back as
// 1.0f, and a zero pattern reads back as 0.0f.
float RealFromPattern(uint32_t pattern) {
    uint16_t upper = static_cast<uint16_t>(pattern >> 16);
    const uint16_t lower = static_cast<uint16_t>(pattern & 0xFFFF);
    if (upper != 0) upper = static_cast<uint16_t>(upper - 256);
    return std::bit_cast<float>((static_cast<uint32_t>(upper) << 16) | lower);
}

QByteArray EncodeReal(float value) { return LittleEndian(RealPattern(value), 4); }

std::optional<float> DecodeReal(const QByteArray& text) {
    if (text.size() != 4) return std::nullopt;
    return RealFromPattern(FromLittleEndian(text));
}

// The count byte is the low eight bits of the payload size. A payload longer than 255 bytes
// therefore carries a count that no longer matches its size, and CheckMessage rejects it.
QByteArray Frame(const QByteArray& payload) {
    QByteArray message;
    message.reserve(payload.size() + 2);
    message += static_cast<char>(kStartByte);
    message += static_cast<char>(payload.size() & 0xFF);
    message += payload;
    return message;
}

// Each byte is taken as unsigned before formatting, so 170 prints as 170. At four characters per
// byte, the reserved size is filled exactly.
QString PrintableBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() * 4);
    for (char c : bytes) text += QString::number(static_cast<uint8_t>(c)).rightJustified(4, ' ');
    return text;
}

// The sent counts match the payload builders below. WriteVariablePayload is command, variable,
// type and a four-byte real: 7 bytes. MovePayload on 24..31 with subcode 7 is three bytes, the
// real and the trailer: 8. CountPayload with subcode 1 is 6, and ChangeCrystalPayload with subcode
// 2 is 3. Any other command or subcode returns empty, meaning no count is enforced.
std::optional<int> ExpectedByteCount(Direction direction, int command, int subcode) {
    if (direction == Direction::Sent) {
        switch (command) {
            case 1: case 2: case 4: case 7: return 2;
            case 3: return 10;
            case 5: return 3;
            case 6: return 7;
            case 9: return 1;
            default: break;
        }
        if (command >= 16 && command <= 23 && subcode == 1) return 8;
        if (command >= 24 && command <= 31) {
            switch (subcode) {
                case 1: return 6;
                case 2: return 3;
                case 3: return 14;
                case 4: return 22;
                case 6: return 12;
                case 7: return 8;
                default: break;
            }
        }
        return std::nullopt;
    }
    // For replies, only commands 16..23 depend on the subcode; replies to 24..31 have no enforced
    // count.
    switch (command) {
        case 1: return 5;
        case 2: return 1;
        case 5: return 6;
        case 6: case 7: return 2;
        case 9: return 1;
        default: break;
    }
    if (command >= 16 && command <= 23 && subcode == 1) return 2;
    return std::nullopt;
}

std::optional<QString> CheckMessage(Direction direction, const QByteArray& message,
                                    Subcodes& subcodes) {
    // the texts are put together only for a failure: a sound message costs no text
    const auto plain = [&] { return kCrLf + QStringLiteral("TRACOR String: ") + PrintableBytes(message); };
    // The checks run in order and the first failure is returned: start byte, size equal to count
    // plus 2 with at least a command byte, command range, then per-command count. Example: the
    // framed remote command 170, 2, 2, 1 passes, since its size 4 equals 2 + 2 and
    // ExpectedByteCount gives 2.
    const bool sent = direction == Direction::Sent;
    if (message.isEmpty() || Byte(message, 0) != kStartByte)
        return QStringLiteral("Output string does not contain character <170> as the first "
                              "character") + plain();
    if (message.size() < 3 || message.size() != Byte(message, 1) + 2)
        return QStringLiteral("Output string is not equal to the byte count plus 2") + plain();
    const int n = Byte(message, 1);
    const int command = Byte(message, 2);
    if (command < kFirstCommand || command > kLastCommand)
        return "Command number " + NumberText(command) + " is invalid" + plain();
    // Only a sent message that has a subcode byte updates `subcodes`, and it does so before the
    // count lookup. The sent message is therefore checked against its own subcode, and a later
    // reply to the same command against that same subcode.
    if (sent && command >= 16 && command <= 31 && message.size() > 3)
        subcodes[command] = Byte(message, 3);
    // Commands outside 16..31 look up with subcode 0, which ExpectedByteCount never distinguishes.
    const int subcode = command >= 16 && command <= 31 ? subcodes[command] : 0;
    const std::optional<int> expected = ExpectedByteCount(direction, command, subcode);
    // When no count is expected, any count passes.
    if (expected && *expected != n)
        return (sent ? QStringLiteral("Output") : QStringLiteral("Input")) +
               " string command number " + NumberText(command) + " does not match byte count of " +
               NumberText(n) + kCrLf + (sent ? "TRACOR Output String: " : "TRACOR Input String: ") +
               PrintableBytes(message);
    return std::nullopt;
}

// Checks only the two header bytes, so a reply can be refused before its payload is read; the
// count must lie in 1..kMaxReceivedCount.
std::optional<QString> CheckReceivedHeader(uint8_t first, uint8_t second) {
    const QString report = kCrLf + QStringLiteral("TRACOR Input String: 1st byte = ") +
                           NumberText(int(first)) + ", 2nd byte = " + NumberText(int(second));
    if (first != kStartByte)
        return QStringLiteral("Input string does not begin with an ASCII <170>") + report;
    if (second < 1 || second > kMaxReceivedCount)
        return "Bad byte count " + NumberText(int(second)) + " in input string" + report;
    return std::nullopt;
}

namespace {

// A payload of single bytes followed, where given, by a real.
QByteArray Payload(std::initializer_list<int> bytes, std::optional<float> real = std::nullopt,
                   std::optional<int> trailer = std::nullopt) {
    // The reservation covers the single bytes plus a real and a trailer. The real's bytes go in
    // the same order EncodeReal uses, and a given trailer is always the last byte.
    QByteArray payload;
    payload.reserve(qsizetype(bytes.size()) + 5);
    for (int b : bytes) payload += static_cast<char>(b & 0xFF);
    if (real) {
        const uint32_t pattern = RealPattern(*real);
        for (int i = 0; i < 4; ++i) payload += static_cast<char>((pattern >> (8 * i)) & 0xFF);
    }
    if (trailer) payload += static_cast<char>(*trailer & 0xFF);
    return payload;
}

}  // namespace

QByteArray RemotePayload(bool remote) { return Payload({kRemoteCommand, remote ? 1 : 0}); }

QByteArray ReadVariablePayload(int variable, int type) {
    return Payload({kReadVariableCommand, variable, type});
}

QByteArray WriteVariablePayload(int variable, int type, float value) {
    return Payload({kWriteVariableCommand, variable, type}, value);
}

QByteArray StopAllPayload() { return Payload({kStopAllCommand}); }

QByteArray MovePayload(int command, int subcode, int direction, float target) {
    // Three bytes, the four-byte real and kMoveTrailer make the 8 bytes that ExpectedByteCount
    // requires for a move.
    return Payload({command, subcode, direction}, target, kMoveTrailer);
}

QByteArray CountPayload(int command, float countTime) {
    return Payload({command, kCountSubcode}, countTime);
}

QByteArray ChangeCrystalPayload(int command, int code) {
    return Payload({command, kCrystalSubcode, code});
}

// Spectrometers take the commands 24..31 and the stage axes X, Y, Z 16..18:
// the controller has no rotation axis.
int MotorCommand(int motor, int tunable, int stageMotors) {
    // Example with tunable 5 and stageMotors 3: motor 2 gives 25; motor 6 is axis 1 and gives 16;
    // motor 9 is axis 4 and gives 0. Spectrometers past 8 and axes past 3 also give 0, which keeps
    // every command within 16..18 or 24..31.
    if (motor >= 1 && motor <= tunable && motor <= 8) return 23 + motor;
    const int axis = motor - tunable;
    if (axis >= 1 && axis <= stageMotors && axis <= 3) return 15 + axis;
    return 0;
}

int MotorVariable(int motor, int tunable, int stageMotors) {
    // Derived from the command, so both functions agree on which motors exist: spectrometer 2
    // gives variable 17, stage axis a gives a, and a motor without a command gives 0.
    const int command = MotorCommand(motor, tunable, stageMotors);
    if (command >= 24) return 15 + motor;
    if (command >= 16) return motor - tunable;
    return 0;
}

int MoveDirection(int backlashType, int previous) {
    if (backlashType == 1) return 2;
    if (backlashType == 2) return 1;
    return previous;
}

QString StatusText(int status) {
    // Each text begins with a space and a parenthesis so it can follow a status number directly.
    switch (status) {
        case 255: return " (Generic failure or requested function not implemented)";
        case 254: return " (The axis has hit the lower limit switch (hardware limit))";
        case 252: return " (The axis has hit the upper limit switch (hardware limit))";
        case 248:
            return " (The axis position is at or below the configured low limit position (software "
                   "limit))";
        case 240:
            return " (The axis position is at or above the configured high limit position "
                   "(software limit))";
        case 246:
            return " (The axis position is at or below the configured low limit position (software "
                   "limit) and the axis has hit the lower limit switch (hardware limit))";
        case 236:
            return " (The axis position is at or above the configured high limit position "
                   "(software limit) and the axis has hit the upper limit switch (hardware limit))";
        case 133: return " (Current command was aborted from the TN-5600 keyboard STOP button)";
        case 132:
            return " (Crystal change error, for example, illegal crystal code or crystal not "
                   "found)";
        case 131: return " (Specified position is below software lower limit)";
        case 130: return " (Specified position is above software upper limit)";
        case 129: return " (Busy performing previous command)";
        case 128: return " (Illegal command subtype)";
        default: return " (Unknown error, returned status byte is not equal to one)";
    }
}

QString CrystalOfCode(int code) {
    // Codes outside 1..kCrystalCodes, 0 included, give an empty string.
    if (code < 1 || code > kCrystalCodes) return {};
    return QString::fromLatin1(kCrystalNames[code]);
}

int CodeOfCrystal(const QString& name) {
    const QString wanted = name.trimmed();
    // The search starts at code 1, so the placeholder at 0 is never compared, and the lowest
    // matching code is returned.
    for (int code = 1; code <= kCrystalCodes; ++code)
        if (wanted.compare(QLatin1String(kCrystalNames[code]), Qt::CaseInsensitive) == 0)
            return code;
    return 0;
}

}  // namespace tracor
