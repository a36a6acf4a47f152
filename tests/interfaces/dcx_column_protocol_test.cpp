// The JEOL column controller's framing and replies, as byte vectors.

#include <gtest/gtest.h>

#include "interfaces/dcx/column_protocol.h"

// Framing trims spaces and any CR or LF from both ends of the text, then puts a line feed in front
// and a carriage return at the end. The log form shows the line feed as <LF> and leaves the
// carriage return out.
TEST(DcxColumnProtocol, ACommandIsFramedByALineFeedAndACarriageReturn) {
    struct Case {
        QString text;
        QByteArray bytes;
        QString log;
    } cases[] = {
        {"\nACCS", "\nACCS\r", "<LF>ACCS"},
        {"ACCS", "\nACCS\r", "<LF>ACCS"},
        {"\n  ACCS 30  ", "\nACCS 30\r", "<LF>ACCS 30"},
        {"  ACCS\r\n", "\nACCS\r", "<LF>ACCS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZylColumnCommandBytes(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(ZylColumnCommandLogText(c.text), c.log) << c.text.toStdString();
    }
}

// ZylColumnReplyLength gives how many bytes of the buffer one reply takes, or -1 while more are
// needed. A carriage return ends the reply and is counted: "!0ON\r!3\r" takes 5 and leaves the
// second reply. Without one, 32 bytes still wait, but the 33rd ends the read whatever it is. So
// thirtyTwo+"y" also takes 33.
TEST(DcxColumnProtocol, AReplyReadEndsAtItsCarriageReturnOrAfter33Characters) {
    const QByteArray thirtyTwo = "!0" + QByteArray(30, 'x');
    struct Case {
        QByteArray buffer;
        qsizetype taken;
    } cases[] = {
        {"", -1},
        {"!0ON", -1},
        {"!0ON\r", 5},
        {"!0ON\r!3\r", 5},
        {"\r", 1},
        {thirtyTwo, -1},
        {thirtyTwo + "\r", 33},
        {thirtyTwo + "y", 33},
        {thirtyTwo + "y\r", 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZylColumnReplyLength(c.buffer), c.taken) << c.buffer.toStdString();
}

// "!0" gives Ok with the data trimmed, even when empty. Any other code after the bang is Refused,
// and its text goes into the unknown-code message even when it is a letter or nothing. Data after
// a refusal code is still kept ("!6 ACCS" gives "ACCS"). A leading space means no bang, a lone
// carriage return is Empty, and 33 characters without a carriage return is TooLong.
TEST(DcxColumnProtocol, EveryReplyOfTheControllerHasItsMeaning) {
    const QByteArray thirtyTwo = "!0" + QByteArray(30, 'x');
    struct Case {
        QByteArray taken;
        ZylColumnReplyCheck check;
        QString data;
        QString message;
    } cases[] = {
        {"!0ON\r", ZylColumnReplyCheck::Ok, "ON", ""},
        {"!0  30.0 kV \r", ZylColumnReplyCheck::Ok, "30.0 kV", ""},
        {"!0\r", ZylColumnReplyCheck::Ok, "", ""},
        {thirtyTwo + "\r", ZylColumnReplyCheck::Ok, QString(30, 'x'), ""},
        {"!3\r", ZylColumnReplyCheck::Refused, "",
         "Format error (a nonexistent command was specified)"},
        {"!4\r", ZylColumnReplyCheck::Refused, "",
         "Argument error (an uninterpretable argument was specified)"},
        {"!5\r", ZylColumnReplyCheck::Refused, "",
         "Command execution impossible (busy for other command execution)"},
        {"!6 ACCS\r", ZylColumnReplyCheck::Refused, "ACCS",
         "Command execution impossible (mismatch in interpretation of the entered command)"},
        {"!9\r", ZylColumnReplyCheck::Refused, "",
         "Unknown error from Zyl serial port (error code was 9)"},
        {"!A\r", ZylColumnReplyCheck::Refused, "",
         "Unknown error from Zyl serial port (error code was A)"},
        {"!\r", ZylColumnReplyCheck::Refused, "",
         "Unknown error from Zyl serial port (error code was )"},
        {"ON\r", ZylColumnReplyCheck::NoBang, "",
         "Bang (!) was not returned as first character in input string"},
        {" !0ON\r", ZylColumnReplyCheck::NoBang, "",
         "Bang (!) was not returned as first character in input string"},
        {"\r", ZylColumnReplyCheck::Empty, "", "Input string is zero length"},
        {thirtyTwo + "y", ZylColumnReplyCheck::TooLong, "", "Input string is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken.toStdString());
        const ZylColumnReply reply = ZylParseColumnReply(c.taken);
        EXPECT_EQ(reply.check, c.check);
        EXPECT_EQ(reply.data, c.data);
        EXPECT_EQ(ZylColumnReplyMessage(reply), c.message);
        // The parsed text never keeps the carriage return, whatever the case.
        EXPECT_FALSE(reply.text.contains('\r'));
    }
}
