// The JEOL socket host's blocks as pure functions: literal byte vectors both
// ways, so that the driver and our host simulator, which share the codec,
// cannot share a mistake unseen.

#include "interfaces/jeol_socket/jeol_socket_protocol.h"

#include <gtest/gtest.h>

namespace {

// Spaces are removed before decoding so the cases can group their fields, e.g. "0010 41" becomes
// the bytes 00 10 41.
QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

}  // namespace

// The stage's three axes share one request (motors 6 and 8 give the same bytes), so which axis a
// caller wants is picked out of the reply instead.
TEST(JeolSocketProtocol, PositionRequestsAreTheLiteralBlocks) {
    struct Case {
        int motor;
        const char* bytes;
    };
    // five spectrometers, then X, Y, Z: the stage's request is the same for every axis
    const Case cases[] = {
        // control: 9999, 16 | 16, "A", "P", "1", 0x41, "SPOR", 0, 0, 0
        {1, "0000270f 00000010 0010 41 50 31 41 53504f52 0000 0000 0000"},
        {5, "0000270f 00000010 0010 41 50 35 41 53504f52 0000 0000 0000"},
        {6, "0000270f 00000010 0010 41 47 31 41 47504f52 0000 0000 0000"},
        {8, "0000270f 00000010 0010 41 47 31 41 47504f52 0000 0000 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motor);
        // Both sides are compared as spaced hex text, so a failure prints readable bytes. The
        // 8-byte control block (9999, then 16) is followed by the 16-byte block, whose first two
        // bytes repeat its length 0x0010.
        EXPECT_EQ(JeolEncodeMessage(JeolPositionRequest(c.motor, 5)).toHex(' '),
                  Hex(c.bytes).toHex(' '));
    }
    // The index into a reply's data values. A spectrometer's reply holds one value at 0. The
    // stage's reply holds X, Y, Z, so with five spectrometers motor 6 is at 0 and motor 8 is at 2.
    EXPECT_EQ(JeolPositionIndex(3, 5), 0);
    EXPECT_EQ(JeolPositionIndex(6, 5), 0);
    EXPECT_EQ(JeolPositionIndex(8, 5), 2);
}

TEST(JeolSocketProtocol, TheDeviceByteCarriesThreeBitsOfTheIdAndFiveOfTheDevice) {
    struct Case {
        int id, device;
        uint8_t byte;
    };
    // The byte is the low byte of id × 32 + (device & 31). For example, 10 × 32 + 1 = 321 = 0x141
    // and 34 × 32 + 1 = 0x441 both give 0x41, and 3 × 32 + (40 & 31) = 104 = 0x68.
    const Case cases[] = {
        {0, 0, 0x00},
        {1, 1, 0x21},
        {7, 31, 0xff},
        {2, 1, 0x41},
        // the position reads' IDs do not fit: their low three bits go out,
        // the low byte of ID x 32 + device
        {10, 1, 0x41},
        {34, 1, 0x41},
        {3, 40, 0x68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(JeolDeviceByte(c.id, c.device), c.byte);
        EXPECT_EQ(JeolDeviceByte(c.id, c.device),
                  static_cast<uint8_t>(c.id * 32 + (c.device & 31)));
    }
    int id = -1, device = -1;
    // Splitting reverses packing: 0x41 >> 5 = 2 and 0x41 & 31 = 1.
    JeolSplitDeviceByte(0x41, id, device);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(device, 1);
    JeolSplitDeviceByte(0xff, id, device);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(device, 31);
}

TEST(JeolSocketProtocol, IntegersAreBigEndian) {
    EXPECT_EQ(JeolInteger32Bytes(123456).toHex(), "0001e240");
    EXPECT_EQ(JeolInteger32Bytes(-2).toHex(), "fffffffe");
    EXPECT_EQ(JeolInteger16Bytes(20).toHex(), "0014");
    EXPECT_EQ(JeolInteger16Bytes(-1).toHex(), "ffff");
    int32_t value = 0;
    // A 4-byte field reads as a signed 32-bit value and a 2-byte field as a signed 16-bit one; any
    // other length, including empty, is refused.
    ASSERT_TRUE(JeolReadInteger(Hex("80000000"), value));
    EXPECT_EQ(value, INT32_MIN);
    ASSERT_TRUE(JeolReadInteger(Hex("fffe"), value));
    EXPECT_EQ(value, -2);
    EXPECT_FALSE(JeolReadInteger(Hex("000001"), value));
    EXPECT_FALSE(JeolReadInteger(QByteArray(), value));
}

TEST(JeolSocketProtocol, AReplyIsFramedSplitAndDecoded) {
    // a GPOR reply with X, Y, Z = 50, -3, 123456 behind an SPOR reply for unit 2
    const QByteArray spor = Hex("0014 41 50 32 41 53504f52 0000 0000 0000 0001e240");
    // The device byte 0x81 carries ID 4 and device 1. Length 0x1c = 28 is 16 header bytes plus
    // three 4-byte values, just as SPOR's 0x14 = 20 holds one.
    const QByteArray gpor =
        Hex("001c 41 47 31 81 47504f52 0003 0000 0007 00000032 fffffffd 0001e240");
    // The control block's nBytes 0x30 = 48 is the two blocks' 20 + 28.
    const QByteArray message = Hex("0000270f 00000030") + spor + gpor;

    // nothing is whole until the last byte has come
    for (qsizetype n = 0; n < message.size(); ++n)
        ASSERT_EQ(JeolFindFrame(message.left(n)).check, JeolFrame::Incomplete) << n;
    // Two trailing bytes do not change the frame: its length stays 8 + 48 = 56, and they are left
    // for the next frame.
    const JeolFrame frame = JeolFindFrame(message + Hex("0000"));
    ASSERT_EQ(frame.check, JeolFrame::Whole);
    EXPECT_EQ(frame.idCode, 9999);
    EXPECT_EQ(frame.nBytes, 48);
    EXPECT_EQ(frame.length, 56);

    QString failure;
    // The 8-byte control block is skipped; splitting walks the payload by each block's own leading
    // length.
    const QList<QByteArray> blocks = JeolSplitBlocks(message.mid(8), failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], spor);
    EXPECT_EQ(blocks[1], gpor);

    JeolCommandBlock block;
    QString procedure;
    ASSERT_TRUE(JeolDecodeBlock(blocks[0], block, procedure, failure));
    EXPECT_EQ(block.CommandByteNumber, 20);
    EXPECT_EQ(block.DeviceCode, 'A');
    EXPECT_EQ(block.UnitName, 'P');
    EXPECT_EQ(block.UnitNumber, 2);
    EXPECT_EQ(block.CommandID, 2);
    EXPECT_EQ(block.LogicalDevice, 1);
    EXPECT_EQ(block.CommandName, "SPOR");
    EXPECT_EQ(block.DataValues, QList<int32_t>{123456});
    // The key is the command name and unit number joined by one space.
    EXPECT_EQ(JeolMailboxKey(block.CommandName, block.UnitNumber), "SPOR 2");

    ASSERT_TRUE(JeolDecodeBlock(blocks[1], block, procedure, failure));
    EXPECT_EQ(block.UnitName, 'G');
    EXPECT_EQ(block.UnitNumber, 1);
    EXPECT_EQ(block.CommandID, 4);
    EXPECT_EQ(block.LogicalDevice, 1);
    EXPECT_EQ(block.ErrorCode, 3);
    EXPECT_EQ(block.ProcessID, 7);
    EXPECT_EQ(block.DataValues, (QList<int32_t>{50, -3, 123456}));

    // what the encoder makes decodes to the same block
    JeolCommandBlock out;
    out.UnitName = 'G';
    out.UnitNumber = 1;
    // ID 6 and device 9 fit the byte (6 × 32 + 9 = 201), so they survive the round trip.
    out.CommandID = 6;
    out.LogicalDevice = 9;
    out.CommandName = "GPOS";
    out.ErrorCode = -4;
    out.DataValues = {1, -1, INT32_MAX};
    JeolCommandBlock back;
    ASSERT_TRUE(JeolDecodeBlock(JeolEncodeCommandBlock(out), back, procedure, failure));
    // The encoder fills in the length, 16 + 3 × 4 = 28, so the expected block needs it before
    // comparing.
    out.CommandByteNumber = 28;
    EXPECT_EQ(back, out);
}

// A zero, negative or oversized nBytes is reported as soon as the 8 control bytes are in, without
// waiting for a payload.
TEST(JeolSocketProtocol, AControlBlockWithoutALengthIsBadAtOnce) {
    struct Case {
        const char* bytes;
        int32_t nBytes;
        const char* text;
    };
    const Case cases[] = {
        {"0000270f 00000000", 0, "Bad socket communication control block (nBytes= 0)"},
        {"0000270f fffffffb", -5, "Bad socket communication control block (nBytes=-5)"},
        {"0000270f 7fffffff", INT32_MAX,
         "Bad socket communication control block (nBytes= 2147483647)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const JeolFrame frame = JeolFindFrame(Hex(c.bytes));
        EXPECT_EQ(frame.check, JeolFrame::BadLength);
        EXPECT_EQ(frame.nBytes, c.nBytes);
        // The count is right-aligned after "=", so a non-negative number gets a leading space and
        // -5 does not.
        EXPECT_EQ(JeolBadControlBlockText(frame.nBytes), c.text);
    }
    // With seven bytes the control block itself is not whole yet.
    EXPECT_EQ(JeolFindFrame(Hex("0000270f 000000")).check, JeolFrame::Incomplete);
}

TEST(JeolSocketProtocol, DecodingFailuresNameTheirProcedureAndText) {
    struct Case {
        const char* bytes;
        const char* procedure;
        const char* text;
    };
    // Lengths 0x10, 0x13 and 0x16 leave 0, 3 and 6 data bytes. 0x0f cuts the last two-byte header
    // field to one byte, which the integer reader refuses.
    const Case cases[] = {
        {"0010 41 50 31 41 53504f52 0000 0000 0000", "JeolConvertData",
         "No data values following command block"},
        {"0013 41 50 31 41 53504f52 0000 0000 0000 000001", "JeolConvertData",
         "Length of data bytes (3) is not a multiple number of long integers"},
        {"0016 41 50 31 41 53504f52 0000 0000 0000 00000001 0002", "JeolConvertData",
         "Length of data bytes (6) is not a multiple number of long integers"},
        {"000f 41 50 31 41 53504f52 0000 0000 00", "JeolConvertInteger",
         "String is not the correct length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        JeolCommandBlock block;
        QString procedure, failure;
        EXPECT_FALSE(JeolDecodeBlock(Hex(c.bytes), block, procedure, failure));
        EXPECT_EQ(procedure, c.procedure);
        EXPECT_EQ(failure, c.text);
    }
}

// Each case follows a good block with a bad one.
TEST(JeolSocketProtocol, ABlockLengthThatDoesNotFitIsAFailureAfterTheBlocksBeforeIt) {
    const QByteArray good = Hex("0014 41 50 31 41 53504f52 0000 0000 0000 00000005");
    struct Case {
        QByteArray payload;
        const char* text;
    };
    const Case cases[] = {
        {good + Hex("0030 41 50 31"),
         "Command block length (48) does not fit the 5 bytes received"},
        {good + Hex("0008 41 50 31 41 53 50 4f"),
         "Command block length (8) does not fit the 9 bytes received"},
        {good + Hex("00"), "A command block ends after its first byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString failure;
        const QList<QByteArray> blocks = JeolSplitBlocks(c.payload, failure);
        EXPECT_EQ(failure, c.text);
        // The blocks split before the failure are still returned alongside its text.
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(blocks[0], good);
    }
}

TEST(JeolSocketProtocol, TheListingShowsEveryFieldAndWhatTheIdWasSentAs) {
    // The request carries ID 10, which goes out as 10 & 7 = 2 because the device byte keeps only
    // three bits of it.
    JeolCommandBlock block = JeolPositionRequest(2, 5);
    block.CommandByteNumber = 16;
    // With false the heading reads "(sent)"; 16 is the byte count it shows.
    const QStringList lines = JeolCommandListing(block, false, 16);
    EXPECT_EQ(lines,
              (QStringList{"JEOL command block bytes (sent):  16", "     Command Byte Number: 16",
                           "     Device Code: A", "     Unit Name: P", "     Unit Number: 2",
                           "     Command ID: 10 (sent as 2), Logical Device: 1",
                           "     Command Name: SPOR", "     Error Code: 0", "     Program ID: 0",
                           "     Process ID: 0"}));
    block.DataValues = {85, -1};
    // Data values are numbered from 1.
    EXPECT_EQ(JeolDataListing(block),
              (QStringList{"     Data value 1: 85", "     Data value 2: -1"}));
}
