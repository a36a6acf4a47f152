// The TRACOR controller's protocol as pure functions over bytes, pinned to
// literal byte vectors so that a mistake shared by the driver and the
// simulator (which use the same codec) cannot hide.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>

#include "interfaces/tracor/tracor_protocol.h"

using namespace tracor;

namespace {

// Each int is cast to char, so 128 to 255 land as the same raw byte; the vectors are built here by
// hand, never through the codec under test.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

}  // namespace

// The frame is 170, then the payload's byte count, then the payload: 6, 0, 3 plus four real bytes
// makes the count 7.
TEST(TracorProtocol, FaradayMessagesAreTheControllersBytes) {
    // inserting writes 0.0 to variable 0, type 3; retracting writes 1.0,
    // the IEEE pattern 3F800000 with its upper half raised by 256
    EXPECT_EQ(Frame(WriteVariablePayload(kBeamVariable, kFaradayType, 0.0f)),
              Bytes({170, 7, 6, 0, 3, 0, 0, 0, 0}));
    // 1.0 is 3F800000; its upper half 3F80 plus 256 gives 4080, so the pattern 40800000 goes out
    // least significant byte first as 0, 0, 128, 64.
    EXPECT_EQ(Frame(WriteVariablePayload(kBeamVariable, kFaradayType, 1.0f)),
              Bytes({170, 7, 6, 0, 3, 0, 0, 128, 64}));
}

// Adding 256 to the upper 16 bits adds 2 to the exponent field. For example, 134.5 is 43068000;
// adding 01000000 gives 44068000, which is sent as 0, 128, 6, 68.
TEST(TracorProtocol, RealsCarryTheExponentRaisedByTwo) {
    struct Case {
        float value;
        QByteArray bytes;
    };
    const Case cases[] = {
        {0.0f, Bytes({0, 0, 0, 0})},
        {1.0f, Bytes({0, 0, 128, 64})},      // 3F800000 -> 40800000
        {-1.0f, Bytes({0, 0, 128, 192})},    // BF800000 -> C0800000
        {2.0f, Bytes({0, 0, 0, 65})},        // 40000000 -> 41000000
        {0.5f, Bytes({0, 0, 0, 64})},        // 3F000000 -> 40000000
        {134.5f, Bytes({0, 128, 6, 68})},    // 43068000 -> 44068000
        // the smallest denormal has an upper half of zero: sent unchanged
        {std::bit_cast<float>(uint32_t{1}), Bytes({1, 0, 0, 0})},
    };
    // Each case is encoded and then decoded back. The bit patterns are compared rather than the
    // floats, so the sign of -1.0 and the exact denormal must both survive unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EncodeReal(c.value), c.bytes);
        const std::optional<float> back = DecodeReal(c.bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::bit_cast<uint32_t>(*back), std::bit_cast<uint32_t>(c.value));
    }
    // DecodeReal accepts exactly four bytes: three and five are both refused.
    EXPECT_FALSE(DecodeReal(Bytes({0, 0, 128})).has_value());
    EXPECT_FALSE(DecodeReal(Bytes({0, 0, 128, 64, 0})).has_value());
}

TEST(TracorProtocol, IntegersGoLeastSignificantByteFirst) {
    EXPECT_EQ(EncodeByte(200), Bytes({200}));
    // -2 as a 16-bit two's complement value is FFFE, which is written as 254, 255.
    EXPECT_EQ(EncodeByte(-1), Bytes({255}));  // negative values have 256 added
    EXPECT_EQ(EncodeInt16(-2), Bytes({254, 255}));
    EXPECT_EQ(EncodeInt16(0x1234), Bytes({0x34, 0x12}));
    EXPECT_EQ(EncodeInt32(0x01020304), Bytes({4, 3, 2, 1}));
    EXPECT_EQ(EncodeInt32(-1), Bytes({255, 255, 255, 255}));

    // A single byte reads back as 255, not -1, while the two-byte 254, 255 reads back as -2, so
    // only the wider forms come back signed here.
    EXPECT_EQ(DecodeInteger(Bytes({255}), 1), 255);
    EXPECT_EQ(DecodeInteger(Bytes({254, 255}), 2), -2);
    EXPECT_EQ(DecodeInteger(Bytes({4, 3, 2, 1}), 4), 0x01020304);
    // a text of the wrong length is refused
    EXPECT_FALSE(DecodeInteger(Bytes({1, 2}), 1).has_value());
    EXPECT_FALSE(DecodeInteger(Bytes({1, 2, 3}), 4).has_value());
    EXPECT_FALSE(DecodeInteger(Bytes({1, 2, 3}), 3).has_value());
}

// Every frame is 170, then the payload length, then the payload. For example, a move is 24, 7, 2,
// four real bytes and a trailing 7, which is 8 bytes.
TEST(TracorProtocol, CommandsFrameWithStartByteAndCount) {
    struct Case {
        const char* name;
        QByteArray message;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"remote on", Frame(RemotePayload(true)), Bytes({170, 2, 2, 1})},
        {"local", Frame(RemotePayload(false)), Bytes({170, 2, 2, 0})},
        {"read spectrometer 2 crystal", Frame(ReadVariablePayload(17, kCrystalType)),
         Bytes({170, 3, 5, 17, 11})},
        {"stop all", Frame(StopAllPayload()), Bytes({170, 1, 9})},
        {"move spectrometer 1 to 1.0", Frame(MovePayload(24, 7, 2, 1.0f)),
         Bytes({170, 8, 24, 7, 2, 0, 0, 128, 64, 7})},
        {"move X to 2.0", Frame(MovePayload(16, 1, 1, 2.0f)),
         Bytes({170, 8, 16, 1, 1, 0, 0, 0, 65, 7})},
        {"count 1 s on spectrometer 3", Frame(CountPayload(26, 1.0f)),
         Bytes({170, 6, 26, 1, 0, 0, 128, 64})},
        {"crystal LIF on spectrometer 2", Frame(ChangeCrystalPayload(25, 2)),
         Bytes({170, 3, 25, 2, 2})},
        {"stop spectrometer 1", Frame(WriteVariablePayload(255, kStopType, 16.0f)),
         Bytes({170, 7, 6, 255, 14, 0, 0, 128, 66})},
    };
    // One Subcodes record is shared across all the cases, because CheckMessage writes into it for
    // each message sent.
    Subcodes subcodes{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.bytes);
        // and every one passes the checker
        EXPECT_FALSE(CheckMessage(Direction::Sent, c.message, subcodes).has_value());
    }
    // Each byte is right-aligned in a field four characters wide, so 7 prints as three spaces and
    // a 7.
    EXPECT_EQ(PrintableBytes(Bytes({170, 7, 6, 0})), " 170   7   6   0");
}

// An empty count means no fixed length is known. For commands 16 to 31 the expected count depends
// on the subcode, and a received 18 or 24 gives a count only for some subcodes.
TEST(TracorProtocol, ByteCountRules) {
    struct Case {
        Direction direction;
        int command;
        int subcode;
        std::optional<int> count;
    };
    const Case cases[] = {
        {Direction::Sent, 1, 0, 2},       {Direction::Sent, 2, 0, 2},
        {Direction::Sent, 3, 0, 10},      {Direction::Sent, 4, 0, 2},
        {Direction::Sent, 5, 0, 3},       {Direction::Sent, 6, 0, 7},
        {Direction::Sent, 7, 0, 2},       {Direction::Sent, 9, 0, 1},
        {Direction::Sent, 8, 0, {}},      {Direction::Sent, 16, 1, 8},
        {Direction::Sent, 23, 1, 8},      {Direction::Sent, 16, 2, {}},
        {Direction::Sent, 24, 1, 6},      {Direction::Sent, 31, 2, 3},
        {Direction::Sent, 24, 3, 14},     {Direction::Sent, 24, 4, 22},
        {Direction::Sent, 24, 5, {}},     {Direction::Sent, 24, 6, 12},
        {Direction::Sent, 24, 7, 8},      {Direction::Sent, 32, 1, {}},
        {Direction::Received, 1, 0, 5},   {Direction::Received, 2, 0, 1},
        {Direction::Received, 5, 0, 6},   {Direction::Received, 6, 0, 2},
        {Direction::Received, 7, 0, 2},   {Direction::Received, 9, 0, 1},
        {Direction::Received, 3, 0, {}},  {Direction::Received, 18, 1, 2},
        {Direction::Received, 18, 7, {}}, {Direction::Received, 24, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction == Direction::Sent ? "sent " : "received ")
                                        << c.command << "/" << c.subcode);
        EXPECT_EQ(ExpectedByteCount(c.direction, c.command, c.subcode), c.count);
    }
}

// Each error names the fault and then prints the whole frame through PrintableBytes. The
// count-mismatch errors label that frame "TRACOR Output String" instead of "TRACOR String".
TEST(TracorProtocol, CheckerNamesWhatIsWrongWithAMessageToSend) {
    struct Case {
        QByteArray message;
        QString text;
    };
    // 170, 3, 5, 1 is 4 bytes where 3 + 2 = 5 are needed. 5 with count 2 fails because a sent 5
    // needs 3. 24 with subcode 1 needs 6, not 2.
    const Case cases[] = {
        {Bytes({171, 1, 9}),
         "Output string does not contain character <170> as the first character\r\n"
         "TRACOR String:  171   1   9"},
        {Bytes({170, 3, 5, 1}),
         "Output string is not equal to the byte count plus 2\r\nTRACOR String:  170   3   5   1"},
        {Bytes({170, 1, 40}), "Command number  40 is invalid\r\nTRACOR String:  170   1  40"},
        {Bytes({170, 1, 0}), "Command number  0 is invalid\r\nTRACOR String:  170   1   0"},
        {Bytes({170, 2, 5, 1}),
         "Output string command number  5 does not match byte count of  2\r\n"
         "TRACOR Output String:  170   2   5   1"},
        {Bytes({170, 2, 24, 1}),
         "Output string command number  24 does not match byte count of  2\r\n"
         "TRACOR Output String:  170   2  24   1"},
    };
    for (const Case& c : cases) {
        // A fresh Subcodes for each case keeps one message's subcode from changing how the next is
        // judged.
        Subcodes subcodes{};
        // value_or("sound") turns a passing check into a string that no expected text equals, so a
        // check that wrongly passes shows up as a mismatch.
        EXPECT_EQ(CheckMessage(Direction::Sent, c.message, subcodes).value_or("sound"), c.text);
    }
}

TEST(TracorProtocol, ReceivedCountsFollowTheSubcodeLastSent) {
    Subcodes subcodes{};
    // a stage move (subcode 1) is answered by two bytes: command and status
    ASSERT_FALSE(CheckMessage(Direction::Sent, Frame(MovePayload(17, 1, 2, 5.0f)), subcodes));
    // Sending records the payload's second byte as the subcode of command 17.
    EXPECT_EQ(subcodes[17], 1);
    // Because the recorded subcode is 1, a reply to 17 must carry 2 bytes, so the 3-byte reply
    // below is refused.
    EXPECT_FALSE(CheckMessage(Direction::Received, Bytes({170, 2, 17, 1}), subcodes));
    EXPECT_EQ(CheckMessage(Direction::Received, Bytes({170, 3, 17, 1, 0}), subcodes)
                  .value_or("sound"),
              "Input string command number  17 does not match byte count of  3\r\n"
              "TRACOR Input String:  170   3  17   1   0");
    // a read's reply is a status and a real
    EXPECT_TRUE(CheckMessage(Direction::Received, Bytes({170, 2, 5, 1}), subcodes).has_value());
    // A command 5 reply counts 6: the command, a status byte and four real bytes.
    EXPECT_FALSE(CheckMessage(Direction::Received, Bytes({170, 6, 5, 1, 0, 0, 128, 64}), subcodes));
}

TEST(TracorProtocol, ReceivedHeaderStartByteAndCount) {
    // Counts 1 and 32 pass while 0 and 33 fail, so the accepted counts run from 1 to 32.
    EXPECT_FALSE(CheckReceivedHeader(170, 1));
    EXPECT_FALSE(CheckReceivedHeader(170, 32));
    EXPECT_EQ(CheckReceivedHeader(171, 6).value_or("sound"),
              "Input string does not begin with an ASCII <170>\r\n"
              "TRACOR Input String: 1st byte =  171, 2nd byte =  6");
    EXPECT_EQ(CheckReceivedHeader(170, 0).value_or("sound"),
              "Bad byte count  0 in input string\r\n"
              "TRACOR Input String: 1st byte =  170, 2nd byte =  0");
    EXPECT_EQ(CheckReceivedHeader(170, 33).value_or("sound"),
              "Bad byte count  33 in input string\r\n"
              "TRACOR Input String: 1st byte =  170, 2nd byte =  33");
}

TEST(TracorProtocol, StatusTexts) {
    EXPECT_EQ(StatusText(129), " (Busy performing previous command)");
    EXPECT_EQ(StatusText(132),
              " (Crystal change error, for example, illegal crystal code or crystal not found)");
    EXPECT_EQ(StatusText(236),
              " (The axis position is at or above the configured high limit position (software "
              "limit) and the axis has hit the upper limit switch (hardware limit))");
    // Any status without a text of its own, including 0 and values just below 129 or above 236,
    // gets the same unknown-error text.
    for (int status : {0, 2, 127, 253})
        EXPECT_EQ(StatusText(status), " (Unknown error, returned status byte is not equal to one)");
}

TEST(TracorProtocol, CrystalCodesAndMotorNumbers) {
    // Codes 1 to 17 name crystals; 0 and 18 give the empty string.
    EXPECT_EQ(CrystalOfCode(1), "PET");
    EXPECT_EQ(CrystalOfCode(10), "MICA");
    EXPECT_EQ(CrystalOfCode(17), "SPCL");
    EXPECT_EQ(CrystalOfCode(0), "");
    EXPECT_EQ(CrystalOfCode(18), "");
    // The name is trimmed and matched regardless of case; an unknown or empty name gives code 0.
    EXPECT_EQ(CodeOfCrystal(" lif "), 2);
    EXPECT_EQ(CodeOfCrystal("LDE1"), 14);
    EXPECT_EQ(CodeOfCrystal("LDE2"), 0);
    EXPECT_EQ(CodeOfCrystal(""), 0);

    // three spectrometers and the stage axes X, Y, Z
    const int commands[] = {0, 24, 25, 26, 16, 17, 18, 0};
    const int variables[] = {0, 16, 17, 18, 1, 2, 3, 0};
    for (int motor = 0; motor <= 7; ++motor) {
        EXPECT_EQ(MotorCommand(motor, 3, 3), commands[motor]) << motor;
        EXPECT_EQ(MotorVariable(motor, 3, 3), variables[motor]) << motor;
    }
    // The last argument limits the stage axes: with 1, motor 5 (the Y axis) has no command.
    EXPECT_EQ(MotorCommand(5, 3, 1), 0);  // only X is fitted

    // The first argument chooses the byte; 0 leaves 0, and 3 repeats the second argument.
    EXPECT_EQ(MoveDirection(1, 0), 2);
    EXPECT_EQ(MoveDirection(2, 0), 1);
    EXPECT_EQ(MoveDirection(0, 0), 0);
    EXPECT_EQ(MoveDirection(3, 2), 2);  // the previous move's byte again
}
