// The SESAME command texts, number formats and reply readings as pure
// functions: literal lines, so that the driver and our simulator cannot
// share a mistake unseen.

#include "interfaces/sesame/sesame_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pairs the text a protocol function built with the literal line it must equal, so a formatting
// slip shared by the driver and the simulator still fails here.
struct TextCase {
    QString actual;
    const char* expected;
};

}  // namespace

// Positions get four decimals, count times two, PHA levels two in a field of 6, gains two in a
// field of 9, and bias a whole number in a field of 6; a zero before the point is dropped even
// after a minus sign, so -0.25 gives "-.2500".
TEST(SesameProtocol, NumberFormatsHaveNoLeadingZeroAndTheirWidths) {
    // Each actual text is built when the array is built, so a function that throws or crashes
    // stops the whole table and not a single case.
    const TextCase cases[] = {
        {SesamePositionText(85.1234f), "85.1234"},
        {SesamePositionText(0.5f), ".5000"},
        {SesamePositionText(134.6351f), "134.6351"},
        {SesamePositionText(-0.25f), "-.2500"},
        {SesamePositionText(12.0f), "12.0000"},
        {SesameCountTimeText(10.0f), "10.00"},
        {SesameCountTimeText(0.5f), ".50"},
        {SesameCountTimeText(0.125f), ".13"},
        {SesamePhaLevelText(0.5f), "   .50"},
        {SesamePhaLevelText(9.0f), "  9.00"},
        {SesamePhaLevelText(10.0f), " 10.00"},
        {SesameGainText(16.0f), "    16.00"},
        {SesameGainText(0.75f), "      .75"},
        {SesameBiasText(1700.0f), "  1700"},
        {SesameBiasText(1699.6f), "  1700"},
        {SesameBiasText(0.4f), "     0"},
        {SesameBiasText(0.0f), "     0"},
    };
    // EXPECT rather than ASSERT, so every wrong format in the table is reported in one run.
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Faraday 1 means IN and any other value seen here (2 or 0) means OUT; labels are trimmed (" 2 "
// gives "2PREXEC"), and the stage status channel is 6 for stage 1 and 8 for stage 3.
TEST(SesameProtocol, CommandTexts) {
    const TextCase cases[] = {
        {SesameFaradayCommand(1), "IN"},
        {SesameFaradayCommand(2), "OUT"},
        {SesameFaradayCommand(0), "OUT"},
        {SesameCountTimeCommand(1, 10.0f), "1PRTIME 10.00"},
        {SesameCountTimeCommand(3, 0.5f), "3PRTIME .50"},
        {SesameCountStartCommand(" 2 "), "2PREXEC"},
        {SesameStatusCommand(1), "STATUS 1"},
        {SesameStatusCommand(SesameStageStatusChannel(1)), "STATUS 6"},
        {SesameStatusCommand(SesameStageStatusChannel(3)), "STATUS 8"},
        {SesameCountTimeInquiry("1"), "1INQ PRTIME"},
        {SesameCountsInquiry("1"), "1INQ PRCNT"},
        {SesameStopAllCommand, "STOP ALL"},
        {SesameSpectrometerMoveCommand("1", 85.1234f), "1SP 85.1234"},
        {SesameSpectrometerMoveCommand("1", 0.5f), "1SP .5000"},
        {SesameStageMoveCommand(" X", 12.5f), "X 12.5000"},
        {SesameSpectrometerPositionInquiry("2"), "2INQ SP"},
        {SesameStagePositionInquiry("Y "), "INQ Y"},
        {SesameSelectSpectrometerCommand(4), "DEFSP 4"},
        {SesameCrystalCommand("LIF"), "XTAL LIF"},
        {SesameCrystalInquiry(2), "2INQ XTAL"},
    };
    // A stage axis goes before its move value ("X 12.5000") but after INQ ("INQ Y"), while a
    // spectrometer label always leads ("2INQ SP").
    for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
    // every command goes out trimmed with one carriage return
    EXPECT_EQ(SesameCommandBytes(SesameSpectrometerMoveCommand("1", 85.1234f)),
              QByteArray("1SP 85.1234\r"));
    // Only the ends are trimmed; the space inside "AUTOBL N" stays.
    EXPECT_EQ(SesameCommandBytes("  AUTOBL N "), QByteArray("AUTOBL N\r"));
    // An empty command still goes out as a lone carriage return.
    EXPECT_EQ(SesameCommandBytes(""), QByteArray("\r"));
}

// SesameReplyLength returns how many bytes make one reply: up to and including the CR, at most 33
// when no CR comes within the first 33, and -1 while fewer than 33 bytes hold no CR yet, as with
// an empty buffer, "12" or 32 'x'.
TEST(SesameProtocol, ReplyLinesEndAtTheCarriageReturnAndAtMost32Characters) {
    // Exactly 32 characters, the longest reply that is still Ok.
    const QByteArray line32(32, 'A');
    struct Case {
        QByteArray buffer;
        qsizetype length;
        SesameLineCheck check;
        const char* text;
    } cases[] = {
        {"0\r", 2, SesameLineCheck::Ok, "0"},
        {"0\rSP1", 2, SesameLineCheck::Ok, "0"},   // the next line stays
        {"\n-3\r", 4, SesameLineCheck::Ok, "-3"},  // the LF of a CR LF before it
        {"\r", 1, SesameLineCheck::Empty, ""},
        {"\n\r", 2, SesameLineCheck::Empty, ""},
        {line32 + "\r", 33, SesameLineCheck::Ok, nullptr},
        {line32 + "B\r", 33, SesameLineCheck::TooLong, nullptr},
        {line32 + "B", 33, SesameLineCheck::TooLong, nullptr},
        {QByteArray(200, '\x80'), 33, SesameLineCheck::TooLong, nullptr},
    };
    // SCOPED_TRACE prints the buffer, since several cases share a length and a check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer.toStdString());
        // ASSERT ends the test, because a slice of the wrong length would make the line check
        // meaningless.
        ASSERT_EQ(SesameReplyLength(c.buffer), c.length);
        // Only the measured prefix is read, as a caller would do; for "0\rSP1" that is 2 bytes, so
        // "SP1" is left for the next line.
        const SesameReplyLine line = SesameReadReplyLine(c.buffer.left(c.length));
        EXPECT_EQ(line.check, c.check);
        // A null text skips the text check; the 32-character text is checked on its own below.
        if (c.text) {
            EXPECT_EQ(line.text, c.text);
        }
    }
    // A 32-character line and its CR come back whole, with nothing cut off.
    EXPECT_EQ(SesameReadReplyLine(line32 + "\r").text, QString(line32));
    // not yet a whole line
    for (const QByteArray& partial : {QByteArray(), QByteArray("12"), QByteArray(32, 'x')})
        EXPECT_EQ(SesameReplyLength(partial), -1);
}

// Leading spaces and text after the number are allowed (" 0 READY" is Done), and ".5" counts as
// above zero; a line with no number, or one out of float range such as "1e999", gives no status at
// all.
TEST(SesameProtocol, StatusRepliesBelowZeroAreErrorsAboveZeroBusy) {
    struct Case {
        const char* reply;
        std::optional<SesameStatus> status;
    } cases[] = {
        {"-3", SesameStatus::Error},
        {" -1", SesameStatus::Error},
        {"0", SesameStatus::Done},
        {" 0 READY", SesameStatus::Done},
        {"1", SesameStatus::Busy},
        {"2", SesameStatus::Busy},
        {".5", SesameStatus::Busy},
        // a line that is no number is no status, least of all "done"
        {"READY", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1e999", std::nullopt},
    };
    // The streamed reply names the failing case, since the table carries no other label.
    for (const Case& c : cases) EXPECT_EQ(SesameParseStatus(c.reply), c.status) << c.reply;
}

TEST(SesameProtocol, NumbersAreReadWhereTheRepliesPutThem) {
    // the counting time from character 12 on, the counts in the last 8
    // characters, a stage position from character 14 on
    EXPECT_EQ(SesameParseCountTime("SP1 PRTIME   2.40"), 2.4f);
    EXPECT_EQ(SesameParseCountTime("ABCDEFGHIJK1.5"), 1.5f);
    EXPECT_EQ(SesameParseCountTime("SP1 PRTIME"), std::nullopt);
    EXPECT_EQ(SesameParseCounts("SP1 PRCNT     1234"), 1234.0f);
    // Only the last 8 of 11 digits are read, giving 12345678; a shorter reply such as "17" is read
    // whole.
    EXPECT_EQ(SesameParseCounts("99912345678"), 12345678.0f);
    EXPECT_EQ(SesameParseCounts("17"), 17.0f);
    EXPECT_EQ(SesameParseCounts("SP1 PRCNT ------"), std::nullopt);
    EXPECT_EQ(SesameParseSpectrometerPosition(" 85.1234"), 85.1234f);
    EXPECT_EQ(SesameParseSpectrometerPosition("-.5"), -0.5f);
    EXPECT_EQ(SesameParseSpectrometerPosition("SP 85"), std::nullopt);
    EXPECT_EQ(SesameParseStagePosition("X POSITION = 12.5000"), 12.5f);
    // Thirteen characters are skipped, so "-4" starts at character 14.
    EXPECT_EQ(SesameParseStagePosition("1234567890123-4"), -4.0f);
    EXPECT_EQ(SesameParseStagePosition("X POSITION ="), std::nullopt);
    // The crystal name is the first six characters with their trailing spaces, or the whole reply
    // when it is shorter, as with "TAP".
    EXPECT_EQ(SesameCrystalName("LIF    POS 2"), "LIF   ");
    EXPECT_EQ(SesameCrystalName("TAP"), "TAP");
}

// Gain values must match exactly: 0.7500001 and 63.99999 are refused even though each is within
// one float step of a valid gain, and NaN is refused too.
TEST(SesameProtocol, OnlyTheFifteenGainsAreValid) {
    for (float gain : {0.0f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 24.0f,
                       32.0f, 48.0f, 64.0f})
        EXPECT_TRUE(SesameGainIsValid(gain)) << gain;
    for (float gain : {10.0f, 0.7500001f, 63.99999f, -1.0f, 128.0f, 0.5f,
                       std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(SesameGainIsValid(gain)) << gain;
}

// With the presence flags left at their defaults only DEFSP goes out. Gain and bias presence add
// the label-prefixed baseline, the window, the gain and the bias. Integral-differential presence
// alone adds just the window.
TEST(SesameProtocol, PhaCommandsFollowTheHardwareThatIsPresent) {
    SesamePhaRequest r;
    r.spectrometer = 2;
    r.label = "2";
    r.baseline = 0.5f;
    r.window = 9.0f;
    r.gain = 16.0f;
    r.bias = 1700.0f;
    r.maxVoltage = 10.0f;
    EXPECT_EQ(SesamePhaCommands(r), QStringList{"DEFSP 2"});

    r.hardwarePresent = r.gainBiasPresent = true;
    EXPECT_EQ(SesamePhaCommands(r), (QStringList{"DEFSP 2", "2BASELI   .50", "WINDOW  9.00",
                                                 "GAIN    16.00", "BIAS  1700"}));

    // integral mode opens the window to the top; differential keeps it
    r.hardwarePresent = r.gainBiasPresent = false;
    r.integralDifferentialPresent = true;
    r.mode = 0;
    // Here 0.5 + 9 and 10 − 0.5 both give 9.50, so this case cannot tell which sum integral mode
    // uses.
    EXPECT_EQ(SesamePhaCommands(r), (QStringList{"DEFSP 2", "WINDOW  9.50"}));
    r.mode = 1;
    EXPECT_EQ(SesamePhaCommands(r), (QStringList{"DEFSP 2", "WINDOW  9.00"}));
}
