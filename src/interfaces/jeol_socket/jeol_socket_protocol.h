#pragma once
// The JEOL socket host's framing (interface type 2): pure functions over
// bytes, used by the driver and by the host simulator; nothing here knows
// about links, windows or time.
//
// Every message, both ways, is a control block followed by a command block;
// every integer is big-endian.
//
//   control block (8 bytes)   IdCode (4 bytes, 9999 on sending), nBytes (4
//                             bytes, the length of what follows)
//   command block (16 + 4n)   Command Byte Number (2, the block's length),
//                             Device Code (1, "A"), Unit Name (1, "P" a
//                             spectrometer, "G" the stage), Unit Number (1,
//                             the unit + 48, an ASCII digit), Command ID &
//                             Logical Device (1: the ID in the top 3 bits, the
//                             device in the low 5), Command Name (4, "SPOR"),
//                             Error Code, Program ID, Process ID (2 each, 0 on
//                             sending), then n data values of 4 bytes each
//
// The position reads use command IDs 10 (SPOR) and 34 (GPOR), which the
// 3-bit field cannot hold. What goes out is the ID's low three bits (2 for
// both): the device byte is then 0x41, which is also the low byte of
// ID x 32 + device, so a peer that reads the field as 3 + 5 bits and one
// that takes the sum modulo 256 read the same byte alike. The command name
// says which command it is; the ID adds nothing to it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

inline constexpr int32_t JeolSocketIdCode = 9999;
inline constexpr qsizetype JeolControlBlockBytes = 8;
inline constexpr qsizetype JeolCommandHeaderBytes = 16;
// A control block announcing more than this is not the host's: no reply of
// its (a few command blocks of a few values) comes near it.
inline constexpr int32_t JeolMaxBlockBytes = 64 * 1024;

// The command IDs of the position reads, and their logical device.
inline constexpr int JeolSporCommandId = 10;
inline constexpr int JeolGporCommandId = 34;
inline constexpr int JeolPositionLogicalDevice = 1;

// The command names that have a reply mailbox.
const QStringList& JeolReplyNames();

// One command block, fields as the debug listing names them.
struct JeolCommandBlock {
    int32_t CommandByteNumber = JeolCommandHeaderBytes;  // the block's length
    char DeviceCode = 'A';
    char UnitName = 'P';
    int UnitNumber = 0;      // the unit itself; the byte carries unit + 48
    int CommandID = 0;       // 3 bits on the wire
    int LogicalDevice = 0;   // 5 bits on the wire
    QByteArray CommandName;  // four characters
    int ErrorCode = 0;
    int ProgramID = 0;
    int ProcessID = 0;
    QList<int32_t> DataValues;

    bool operator==(const JeolCommandBlock&) const = default;
};

// --- integers (JeolConvertInteger) ---

QByteArray JeolInteger16Bytes(int16_t value);
QByteArray JeolInteger32Bytes(int32_t value);
// Reads a big-endian integer of 2 or 4 bytes; false for another length
// ("String is not the correct length").
bool JeolReadInteger(const QByteArray& bytes, int32_t& value);
inline constexpr const char* JeolWrongLengthText = "String is not the correct length";

// --- the device byte (JeolConvertDevice) ---

// The command ID's low three bits above the logical device's five.
uint8_t JeolDeviceByte(int commandId, int logicalDevice);
void JeolSplitDeviceByte(uint8_t byte, int& commandId, int& logicalDevice);

// --- sending (JeolSendCommand) ---

// The command block of `block` with its Command Byte Number set from its data.
QByteArray JeolEncodeCommandBlock(const JeolCommandBlock& block);
// The control block (IdCode 9999) and the command block behind it.
QByteArray JeolEncodeMessage(const JeolCommandBlock& block);
// A control block as it goes out or comes in.
QByteArray JeolControlBlock(int32_t idCode, int32_t nBytes);

// The position read of motor `motor` (spectrometers 1..spectrometers, then
// the stage axes): SPOR for spectrometer m, GPOR for the stage (unit 1).
JeolCommandBlock JeolPositionRequest(int motor, int spectrometers);
// Which data value of the reply holds the position (0-based).
int JeolPositionIndex(int motor, int spectrometers);

// --- receiving (Socket2GetData, JeolGetResponse, JeolConvertData) ---

// What the front of the receive buffer holds.
struct JeolFrame {
    enum Check { Incomplete, Whole, BadLength } check = Incomplete;
    int32_t idCode = 0;
    int32_t nBytes = 0;
    qsizetype length = 0;  // Whole: the control block and its nBytes
};
// A control block with nBytes <= 0, or beyond JeolMaxBlockBytes, is BadLength
// as soon as the control block is there.
JeolFrame JeolFindFrame(const QByteArray& buffer);
// "Bad socket communication control block (nBytes= 0)".
QString JeolBadControlBlockText(int32_t nBytes);

// The command blocks of what followed one control block, each its Command
// Byte Number long. A length below the header or beyond what is left is a
// failure (its text in `failure`, the blocks before it kept).
QList<QByteArray> JeolSplitBlocks(const QByteArray& payload, QString& failure);

// Decodes one command block. False with `procedure` and `failure` set: no
// data values ("No data values following command block"), or a data part
// that is not whole 32-bit values.
bool JeolDecodeBlock(const QByteArray& bytes, JeolCommandBlock& block, QString& procedure,
                     QString& failure);

// The mailbox key of a reply: its command name and unit ("SPOR 2").
QString JeolMailboxKey(const QByteArray& commandName, int unit);

// --- debug listings (JeolPrintCommand, JeolPrintDataValues) ---

// "JEOL command block bytes (sent): 20" (or "received"), then a line a field.
QStringList JeolCommandListing(const JeolCommandBlock& block, bool received, qsizetype length);
QStringList JeolDataListing(const JeolCommandBlock& block);
