/*
 * Builds and parses the host's big-endian messages. Outgoing blocks go through
 * JeolEncodeCommandBlock, and JeolEncodeMessage puts a control block in front. Incoming bytes are
 * checked by JeolFindFrame, cut into command blocks by JeolSplitBlocks and read field by field by
 * JeolDecodeBlock. A decoded block's command name and unit then give its mailbox key. The listings
 * render a block as text lines, and no call keeps state between calls.
 */
#include "interfaces/jeol_socket/jeol_socket_protocol.h"

#include "shell/number_format.h"

namespace {

uint8_t Byte(const QByteArray& bytes, qsizetype at) { return static_cast<uint8_t>(bytes.at(at)); }

int32_t Read32(const QByteArray& bytes, qsizetype at) {
    // Most significant byte first: bytes 00 00 01 02 give 258, and FF FF FF FF gives -1 after the
    // cast. The caller must have four bytes from `at` onward.
    const uint32_t value = (uint32_t(Byte(bytes, at)) << 24) |
                           (uint32_t(Byte(bytes, at + 1)) << 16) |
                           (uint32_t(Byte(bytes, at + 2)) << 8) | uint32_t(Byte(bytes, at + 3));
    return static_cast<int32_t>(value);
}

int Read16(const QByteArray& bytes, qsizetype at) {
    // Sign-extends through int16_t, so FF FE gives -2; callers wanting an unsigned length cast the
    // result back to uint16_t.
    return static_cast<int16_t>((uint16_t(Byte(bytes, at)) << 8) | uint16_t(Byte(bytes, at + 1)));
}

// A byte as a listing shows it: the character when it is printable, else its number.
QString ByteText(char c) {
    const auto u = static_cast<uint8_t>(c);
    // Only 32..126 print as themselves; a tab (9) shows as "<9>".
    return u >= 32 && u < 127 ? QString(QChar(u)) : "<" + QString::number(u) + ">";
}

QString NameText(const QByteArray& name) {
    QString text;
    for (char c : name) text += ByteText(c);
    return text;
}

}  // namespace

const QStringList& JeolReplyNames() {
    static const QStringList names{"SPOS", "SCRS", "SCRR", "SPOR", "SXCR",
                                   "SPHA", "SPHR", "GPOS", "GPOR"};
    return names;
}

QByteArray JeolInteger16Bytes(int16_t value) {
    // Negative values go out in two's complement: -2 becomes FF FE.
    const auto u = static_cast<uint16_t>(value);
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(u >> 8);
    bytes[1] = static_cast<char>(u & 0xff);
    return bytes;
}

QByteArray JeolInteger32Bytes(int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    QByteArray bytes(4, '\0');
    // Shift 24 comes first, so 258 becomes 00 00 01 02.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((u >> (24 - 8 * i)) & 0xff);
    return bytes;
}

bool JeolReadInteger(const QByteArray& bytes, int32_t& value) {
    // Two-byte values are sign-extended; on any other length `value` is left untouched.
    if (bytes.size() == 2) {
        value = Read16(bytes, 0);
        return true;
    }
    if (bytes.size() == 4) {
        value = Read32(bytes, 0);
        return true;
    }
    return false;
}

uint8_t JeolDeviceByte(int commandId, int logicalDevice) {
    // High bits are dropped without notice: IDs 10 and 34 both keep 2, and a logical device of 33
    // would go out as 1.
    return static_cast<uint8_t>(((commandId & 0x07) << 5) | (logicalDevice & 0x1f));
}

void JeolSplitDeviceByte(uint8_t byte, int& commandId, int& logicalDevice) {
    // The decoded ID is always 0..7, so a reply never shows 10 or 34 here.
    commandId = byte >> 5;
    logicalDevice = byte & 0x1f;
}

QByteArray JeolEncodeCommandBlock(const JeolCommandBlock& block) {
    // The length field is computed from the data and block.CommandByteNumber is ignored: one data
    // value gives 16 + 4 = 20.
    const qsizetype length = JeolCommandHeaderBytes + 4 * block.DataValues.size();
    QByteArray bytes;
    bytes.reserve(length);
    bytes += JeolInteger16Bytes(static_cast<int16_t>(length));
    bytes += block.DeviceCode;
    bytes += block.UnitName;
    // Unit 2 goes out as the character '2'; a unit above 9 gives a non-digit byte (10 becomes
    // ':'). Decoding subtracts the 48 again.
    bytes += static_cast<char>(block.UnitNumber + 48);
    bytes += static_cast<char>(JeolDeviceByte(block.CommandID, block.LogicalDevice));
    // Exactly four bytes: a longer name is cut and "GPO" would go out as "GPO ".
    bytes += block.CommandName.left(4).leftJustified(4, ' ');
    bytes += JeolInteger16Bytes(static_cast<int16_t>(block.ErrorCode));
    bytes += JeolInteger16Bytes(static_cast<int16_t>(block.ProgramID));
    bytes += JeolInteger16Bytes(static_cast<int16_t>(block.ProcessID));
    for (int32_t value : block.DataValues) bytes += JeolInteger32Bytes(value);
    return bytes;
}

QByteArray JeolControlBlock(int32_t idCode, int32_t nBytes) {
    return JeolInteger32Bytes(idCode) + JeolInteger32Bytes(nBytes);
}

QByteArray JeolEncodeMessage(const JeolCommandBlock& block) {
    const QByteArray command = JeolEncodeCommandBlock(block);
    // nBytes counts only the command block, not the control block itself: a 20-byte command block
    // makes a 28-byte message.
    return JeolControlBlock(JeolSocketIdCode, static_cast<int32_t>(command.size())) + command;
}

JeolCommandBlock JeolPositionRequest(int motor, int spectrometers) {
    JeolCommandBlock block;
    block.LogicalDevice = JeolPositionLogicalDevice;
    // With 5 spectrometers, motors 1..5 read SPOR on their own unit, and motor 7 reads GPOR on
    // unit 1.
    if (motor <= spectrometers) {
        block.UnitName = 'P';
        block.UnitNumber = motor;
        block.CommandID = JeolSporCommandId;
        block.CommandName = "SPOR";
    } else {
        block.UnitName = 'G';
        block.UnitNumber = 1;
        block.CommandID = JeolGporCommandId;
        block.CommandName = "GPOR";
    }
    return block;
}

int JeolPositionIndex(int motor, int spectrometers) {
    // With 5 spectrometers, motor 6 reads data value 0, motor 7 value 1, and any spectrometer
    // reads value 0.
    return motor <= spectrometers ? 0 : motor - spectrometers - 1;
}

JeolFrame JeolFindFrame(const QByteArray& buffer) {
    JeolFrame frame;
    // Under 8 bytes the frame is Incomplete with all fields 0, and the caller waits for more.
    if (buffer.size() < JeolControlBlockBytes) return frame;
    frame.idCode = Read32(buffer, 0);
    frame.nBytes = Read32(buffer, 4);
    // The length is judged before waiting for its payload, so a bad control block is reported at
    // once instead of waiting for bytes that may never come.
    if (frame.nBytes <= 0 || frame.nBytes > JeolMaxBlockBytes) {
        frame.check = JeolFrame::BadLength;
        return frame;
    }
    // Still Incomplete, but idCode and nBytes are filled and length stays 0.
    if (buffer.size() - JeolControlBlockBytes < frame.nBytes) return frame;
    frame.check = JeolFrame::Whole;
    // The length lets the caller remove exactly one message from the buffer and keep any bytes
    // that follow it.
    frame.length = JeolControlBlockBytes + frame.nBytes;
    return frame;
}

QString JeolBadControlBlockText(int32_t nBytes) {
    return "Bad socket communication control block (nBytes=" + NumberText(int(nBytes)) + ")";
}

QList<QByteArray> JeolSplitBlocks(const QByteArray& payload, QString& failure) {
    failure.clear();
    QList<QByteArray> blocks;
    qsizetype at = 0;
    while (at < payload.size()) {
        const qsizetype left = payload.size() - at;
        if (left < 2) {
            failure = "A command block ends after its first byte";
            break;
        }
        // Read as unsigned so lengths of 0x8000 and above do not turn negative.
        const int length = static_cast<uint16_t>(Read16(payload, at));
        // The lower bound also keeps `at` moving forward, because a zero length would otherwise
        // loop forever.
        if (length < JeolCommandHeaderBytes || length > left) {
            failure = "Command block length (" + QString::number(length) + ") does not fit the" +
                      NumberText(int(left)) + " bytes received";
            break;
        }
        // A 20-byte block followed by 3 stray bytes yields that one block plus a failure.
        blocks << payload.mid(at, length);
        at += length;
    }
    return blocks;
}

bool JeolDecodeBlock(const QByteArray& bytes, JeolCommandBlock& block, QString& procedure,
                     QString& failure) {
    if (bytes.size() < JeolCommandHeaderBytes) {
        procedure = "JeolConvertInteger";
        failure = JeolWrongLengthText;
        return false;
    }
    // The header-length failure above leaves `block` untouched; the data failures below leave the
    // header fields already filled.
    block = JeolCommandBlock{};
    block.CommandByteNumber = static_cast<uint16_t>(Read16(bytes, 0));
    block.DeviceCode = bytes.at(2);
    block.UnitName = bytes.at(3);
    block.UnitNumber = Byte(bytes, 4) - 48;
    JeolSplitDeviceByte(Byte(bytes, 5), block.CommandID, block.LogicalDevice);
    block.CommandName = bytes.mid(6, 4);
    block.ErrorCode = Read16(bytes, 10);
    block.ProgramID = Read16(bytes, 12);
    block.ProcessID = Read16(bytes, 14);
    const qsizetype data = bytes.size() - JeolCommandHeaderBytes;
    // A header-only block is rejected here, even though encoding allows a block with no data
    // values.
    if (data == 0) {
        procedure = "JeolConvertData";
        failure = "No data values following command block";
        return false;
    }
    if (data % 4 != 0) {
        procedure = "JeolConvertData";
        failure = "Length of data bytes (" + QString::number(data) +
                  ") is not a multiple number of long integers";
        return false;
    }
    // 24 bytes hold two values, at offsets 16 and 20.
    for (qsizetype at = JeolCommandHeaderBytes; at < bytes.size(); at += 4)
        block.DataValues << Read32(bytes, at);
    return true;
}

QString JeolMailboxKey(const QByteArray& commandName, int unit) {
    // fromLatin1 keeps each byte one character, so name "SPOR" and unit 2 give "SPOR 2".
    return QString::fromLatin1(commandName) + " " + QString::number(unit);
}

QStringList JeolCommandListing(const JeolCommandBlock& block, bool received, qsizetype length) {
    // An ID that does not fit 3 bits shows what went out on the wire: 10 lists as "10 (sent as
    // 2)".
    return {QString("JEOL command block bytes (") + (received ? "received" : "sent") +
                "): " + NumberText(int(length)),
            "     Command Byte Number: " + QString::number(block.CommandByteNumber),
            "     Device Code: " + ByteText(block.DeviceCode),
            "     Unit Name: " + ByteText(block.UnitName),
            "     Unit Number: " + QString::number(block.UnitNumber),
            "     Command ID: " + QString::number(block.CommandID) +
                ((block.CommandID & 0x07) != block.CommandID
                     ? " (sent as " + QString::number(block.CommandID & 0x07) + ")"
                     : QString()) +
                ", Logical Device: " + QString::number(block.LogicalDevice),
            "     Command Name: " + NameText(block.CommandName),
            "     Error Code: " + QString::number(block.ErrorCode),
            "     Program ID: " + QString::number(block.ProgramID),
            "     Process ID: " + QString::number(block.ProcessID)};
}

QStringList JeolDataListing(const JeolCommandBlock& block) {
    QStringList lines;
    for (qsizetype i = 0; i < block.DataValues.size(); ++i)
        lines << "     Data value " + QString::number(i + 1) + ": " +
                     QString::number(block.DataValues.at(i));
    return lines;
}
