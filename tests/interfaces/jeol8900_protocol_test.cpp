// The JEOL 8900 console protocol as pure functions: command lines, lines
// taken from a buffer that fills in pieces, prompt stripping, reply lines
// read into records and filed in their mailboxes, the debug listings and the
// host address with its port.

#include <gtest/gtest.h>

#include "interfaces/jeol8900/jeol8900_protocol.h"

// Each case pairs a request with the exact line it must become; JeolRequest takes keyword, option,
// unit and data in that order. A unit of 0 is left out of the line, as in "stg_posit 2", and
// keyword and data are trimmed, so " 0 " is written "0". JeolDataText drops the zero before the
// point, so 0.5 becomes ".5" and -0.25 "-.25", and whole values lose their fraction, so 0.5f *
// 10.0f is written "5".
TEST(Jeol8900Protocol, CommandLinesWriteTheUnitOnlyAboveZeroAndDataInTheSignedForm) {
    struct Case {
        JeolCommand command;
        QString line;
    };
    const Case cases[] = {
        {JeolRequest("stg_posit", 2, 0), "xm_command stg_posit 2"},
        {JeolRequest("spc_posit", 1, 3, {JeolDataText(85.123f)}), "xm_command spc_posit 1 3 85.123"},
        {JeolRequest("eos_pcd", 1, 0, {"1"}), "xm_command eos_pcd 1 1"},
        {JeolRequest("  spc_xrcnt ", 2, 5, {JeolDataText(0.5f)}), "xm_command spc_xrcnt 2 5 .5"},
        {JeolRequest("stg_displ", 1, 0, {"0", JeolDataText(-0.25f), " 0 "}),
         "xm_command stg_displ 1 0 -.25 0"},
        {JeolRequest("spc_pha", 1, 2,
                     {JeolDataText(0.5f * 10.0f), JeolDataText(9.0f * 10.0f), JeolDataText(0),
                      JeolDataText(32.0f), JeolDataText(1700.0f)}),
         "xm_command spc_pha 1 2 5 90 0 32 1700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(JeolCommandLine(c.command), c.line);
    }
    // Digits after the point are kept as given: 134.6351f keeps all four, and -2.5 keeps the 2
    // before the point.
    EXPECT_EQ(JeolDataText(-2.5f), "-2.5");
    EXPECT_EQ(JeolDataText(134.6351f), "134.6351");
}

// The stream is fed three bytes at a time and every complete line is drained after each piece. The
// first line with its CR LF is 28 bytes, so no line may come out before then: after 27 bytes the
// CR has arrived but the LF has not.
TEST(Jeol8900Protocol, NoLineComesBeforeItsCarriageReturnAndLineFeedHaveArrived) {
    QByteArray buffer;
    QStringList lines;
    // a reply and the host prompt, a few bytes at a time, the terminator split
    const QByteArray whole = "spc_posit READ 2 3 85.1234\r\n  second line \r\n\rthird\r\n";
    for (qsizetype at = 0; at < whole.size(); at += 3) {
        buffer += whole.mid(at, 3);
        while (RloginLineLength(buffer) >= 0) lines << RloginGetData(buffer);
        if (at + 3 < 28) {
            EXPECT_TRUE(lines.isEmpty()) << "after " << at + 3 << " bytes";
        }
    }
    // Lines come out trimmed: the spaces around "second line" and the stray CR before "third" are
    // gone.
    EXPECT_EQ(lines, (QStringList{"spc_posit READ 2 3 85.1234", "second line", "third"}));
    // Each line is taken with its terminator, so nothing is left after the last CR LF.
    EXPECT_TRUE(buffer.isEmpty());

    // a carriage return alone, or a line feed alone, ends no line
    for (const QByteArray& partial : {QByteArray("abc\r"), QByteArray("abc\n"), QByteArray("abc")}) {
        QByteArray b = partial;
        EXPECT_EQ(RloginGetData(b), "");
        EXPECT_EQ(b, partial) << "nothing is taken";
    }
}

// RloginLineLength gives the length of the next complete line, terminator included, or -1. With
// its second argument true, a buffer that ends with the "]%>" marker, trailing space allowed, also
// counts as one line of its whole length. Text after the marker means no line. A CR LF earlier in
// the buffer still decides, so "Last login" plus CR LF gives 12 in both modes.
TEST(Jeol8900Protocol, TheHostPromptWithoutALineEndIsALineOnlyForThePromptWaits) {
    struct Case {
        QByteArray buffer;
        qsizetype plain, prompt;
    };
    const Case cases[] = {
        {"jxa8900[probe]%> ", -1, 17},
        {"jxa8900[probe]%>", -1, 16},
        {"jxa8900[probe]%> xm_comm", -1, -1},  // the prompt and a command on its way
        {"Last login\r\nHOST]%> ", 12, 12},
        {"HOST]", -1, -1},  // the marker split across reads
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer.toStdString());
        EXPECT_EQ(RloginLineLength(c.buffer), c.plain);
        EXPECT_EQ(RloginLineLength(c.buffer, true), c.prompt);
    }
    // The marker split over two reads: nothing comes out until "%> " arrives, and then the prompt
    // comes out without its trailing space.
    QByteArray split = "HOST]";
    EXPECT_EQ(RloginGetData(split, true), "");
    split += "%> ";
    EXPECT_EQ(RloginGetData(split, true), "HOST]%>");
}

// JeolRloginStripPrompt cuts after the first exact "]%>": the prompt runs through it, the rest
// follows, and both are trimmed. With no exact marker, as with "]%%>", the prompt is empty and the
// whole trimmed line is the rest.
TEST(Jeol8900Protocol, ThePromptIsEverythingThroughTheMarkerAndTheRestFollows) {
    struct Case {
        QString line, prompt, rest;
    };
    const Case cases[] = {
        {"jxa8900[probe]%> spc_posit READ 2 3 85.1234", "jxa8900[probe]%>",
         "spc_posit READ 2 3 85.1234"},
        {"  HOST]%>   ", "HOST]%>", ""},
        {"spc_posit READ 2 3 85.1234 ", "", "spc_posit READ 2 3 85.1234"},
        {"HOST]%%> rest", "", "HOST]%%> rest"},  // the marker is exact
        {"a]%>b]%>c", "a]%>", "b]%>c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const StrippedPrompt s = JeolRloginStripPrompt(c.line);
        EXPECT_EQ(s.prompt, c.prompt);
        EXPECT_EQ(s.rest, c.rest);
    }
}

// The set/read word matches in any case and gives option 1 for SET and 2 for READ, but the keyword
// must be lower case, since "STG_POSIT" is ignored. After SET, a negative number is an error code
// followed by the unit. A positive one is read as a count: 2.5 gives 2, and only the first two of
// three values are kept. A quoted value loses its quotes and is lower-cased.
TEST(Jeol8900Protocol, ReplyLinesAreReadIntoRecords) {
    using Kind = JeolReplyParse::Kind;
    struct Case {
        QString rest;
        int16_t unit;
        Kind kind;
        QString command;
        int16_t option, error, replyUnit, count;
        QStringList data;
        QString failure;
    };
    // In spectrometer READ replies the count after READ includes the unit value: "spc_posit READ 2
    // 3 85.1234" has count 2 and data "3" and "85.1234".
    const Case cases[] = {
        {"spc_posit READ 2 3 85.1234", 3, Kind::Reply, "spc_posit", 2, 0, 3, 2, {"3", "85.1234"}, ""},
        {"spc_posit SET -2 3", 1, Kind::Reply, "spc_posit", 1, -2, 3, 0, {}, ""},
        {"spc_xrcnt READ 3 2 10.02 850", 2, Kind::Reply, "spc_xrcnt", 2, 0, 2, 3,
         {"2", "10.02", "850"}, ""},
        {"stg_posit read 3 12.5 -3.25 5", 0, Kind::Reply, "stg_posit", 2, 0, 0, 3,
         {"12.5", "-3.25", "5"}, ""},
        {"spc_cryname READ 3 2 2 \"LIF\"", 2, Kind::Reply, "spc_cryname", 2, 0, 2, 3,
         {"2", "2", "lif"}, ""},
        {"eos_pcd Set 0", 0, Kind::Reply, "eos_pcd", 1, 0, 0, 0, {}, ""},
        {"stg_posit SET 2.5 1 2 3", 0, Kind::Reply, "stg_posit", 1, 0, 0, 2, {"1", "2"}, ""},
        {"STG_POSIT READ 3 1 2 3", 0, Kind::Ignored, "", 0, 0, 0, 0, {}, ""},
        // the echo of a command, banners, the shell's own output
        {"xm_command spc_posit 2 3", 3, Kind::Echo, "", 0, 0, 0, 0, {}, ""},
        {"Last login: Sun Dec 13 from probe", 0, Kind::Ignored, "", 0, 0, 0, 0, {}, ""},
        {"", 0, Kind::Ignored, "", 0, 0, 0, 0, {}, ""},
        // more values announced than sent, or no count at all
        {"spc_posit READ 3 3 85.1", 3, Kind::Failed, "", 0, 0, 0, 0, {}, "Empty string"},
        {"spc_posit READ", 3, Kind::Failed, "", 0, 0, 0, 0, {}, "Empty string"},
        {"spc_posit SET -2", 3, Kind::Failed, "", 0, 0, 0, 0, {}, "Empty string"},
        {"spc_posit READ 99999 1", 3, Kind::Failed, "", 0, 0, 0, 0, {}, "Overflow"},
    };
    // A count larger than the values sent, no count, or an error code with no unit all fail with
    // "Empty string". A count beyond the int16_t range, such as 99999, fails with "Overflow".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest.toStdString());
        const JeolReplyParse p = JeolParseReply(c.rest, c.unit);
        // ASSERT stops a case of the wrong kind before its record is compared; only Reply results
        // carry a record.
        ASSERT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.failure, c.failure);
        if (c.kind != Kind::Reply) continue;
        EXPECT_EQ(p.reply.Command, c.command);
        EXPECT_EQ(p.reply.SetReadOption, c.option);
        EXPECT_EQ(p.reply.ErrorCode, c.error);
        EXPECT_EQ(p.reply.UnitNumber, c.replyUnit);
        EXPECT_EQ(p.reply.NumberOfData, c.count);
        EXPECT_EQ(p.reply.Data, c.data);
        EXPECT_EQ(p.reply.IncomingString, c.rest);
        EXPECT_FALSE(p.reply.SetOrReadString.isEmpty());
    }
}

// 32000 fits an int16_t, but the line holds only 20000 values, so this fails like a short reply.
TEST(Jeol8900Protocol, AReplyAnnouncingMoreValuesThanALongLineHoldsFailsWithoutCopyingItAgain) {
    QString line = "spc_posit READ 32000";
    for (int i = 0; i < 20000; ++i) line += " 1.5";
    const JeolReplyParse p = JeolParseReply(line, 1);
    EXPECT_EQ(p.kind, JeolReplyParse::Failed);
    EXPECT_EQ(p.failure, "Empty string");
}

// JeolFilingKey gives the key "keyword unit option" or a reason it cannot file. A spectrometer
// READ reply is filed under its first value, not the connection, and an error reply under the unit
// it names. Stage and column replies share one key per option, so unit 4 and unit 0 give one key.
// An unknown keyword, or a unit such as 9 or -7, is refused with an empty key.
TEST(Jeol8900Protocol, RepliesAreKeptByKeywordUnitAndOption) {
    struct Case {
        QString line;
        int16_t connection;
        JeolFiling filing;
        QString key;
    };
    const Case cases[] = {
        // received on connection 3 while spectrometer 3 is read
        {"spc_posit READ 2 3 85.1234", 3, JeolFiling::Ok, "spc_posit 3 2"},
        // an error reply keeps the unit it names, whatever connection brought it
        {"spc_posit SET -2 3", 1, JeolFiling::Ok, "spc_posit 3 1"},
        // a spectrometer's reply belongs to the spectrometer of its first value
        {"spc_cryst READ 2 4 1", 2, JeolFiling::Ok, "spc_cryst 4 2"},
        // column and stage replies have one key per option, whatever the unit
        {"stg_posit READ 3 1 2 3", 5, JeolFiling::Ok, "stg_posit 0 2"},
        {"eos_pcd SET 0", 0, JeolFiling::Ok, "eos_pcd 0 1"},
        {"spc_bogus READ 1 1", 1, JeolFiling::UnknownKeyword, ""},
        {"spc_posit READ 2 9 85", 1, JeolFiling::UnitOutOfRange, ""},
        {"spc_posit SET -6 -7", 1, JeolFiling::UnitOutOfRange, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const JeolReplyParse parse = JeolParseReply(c.line, c.connection);
        ASSERT_EQ(parse.kind, JeolReplyParse::Reply);
        QString key;
        EXPECT_EQ(JeolFilingKey(parse.reply, key), c.filing);
        EXPECT_EQ(key, c.key);
        if (c.filing == JeolFiling::Ok) {
            // the key a waiting command asks for is the one its reply is kept under
            const int unit = key.section(' ', 1, 1).toInt();
            EXPECT_EQ(JeolReplyKey(parse.reply.Command, unit, parse.reply.SetReadOption), key);
        }
    }
    EXPECT_EQ(JeolReplyKey("stg_posit", 4, 2), JeolReplyKey("stg_posit", 0, 2));
    EXPECT_NE(JeolReplyKey("spc_posit", 1, 2), JeolReplyKey("spc_posit", 2, 2));
    EXPECT_NE(JeolReplyKey("spc_posit", 1, 1), JeolReplyKey("spc_posit", 1, 2));
}

// The command listing starts with an empty line. Its header says Outgoing for a first argument of
// 1 and Incoming for 2. A built request has an empty SetOrReadString, while a parsed SET reply
// shows "set". Data are listed apart, as a count and one line per value, and a reply without
// values lists nothing.
TEST(Jeol8900Protocol, TheDebugListingsShowEveryFieldAndEachValue) {
    JeolCommand sent = JeolRequest("spc_posit", 1, 3, {"85.123"});
    // The listing's Command String is the OutgoingString field, so it is filled from
    // JeolCommandLine first.
    sent.OutgoingString = JeolCommandLine(sent);
    EXPECT_EQ(JeolRloginCommandListing(1, sent),
              (QStringList{"", "JEOL Rlogin (Outgoing) Command spc_posit is being sent",
                           "     Command String: xm_command spc_posit 1 3 85.123",
                           "     Set/Read Option: 1", "     SetOrReadString: ",
                           "     Error Code: 0", "     Unit Number: 3"}));
    EXPECT_EQ(JeolRloginDataListing(sent),
              (QStringList{"     Number of Data: 1", "     Data: 85.123"}));
    const JeolCommand received = JeolParseReply("spc_posit SET -2 3", 3).reply;
    EXPECT_EQ(JeolRloginCommandListing(2, received).mid(1, 4),
              (QStringList{"JEOL Rlogin (Incoming) Command spc_posit was received",
                           "     Command String: spc_posit SET -2 3", "     Set/Read Option: 1",
                           "     SetOrReadString: set"}));
    EXPECT_TRUE(JeolRloginDataListing(received).isEmpty());
}
