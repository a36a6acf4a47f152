// The rlogin client against a loopback rlogin server: the session opening,
// the acknowledgement, the events with their session index, a server that
// never acknowledges, and a password that never reaches a trace.

#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpSocket>

#include "interfaces/links/link_exchange.h"
#include "interfaces/links/link_trace.h"
#include "interfaces/links/rlogin_sessions.h"
#include "link_fixture.h"
#include "pump.h"
#include "rlogin_server.h"

// The handshake builder is checked on its own first: a leading NUL, then three fields each ended
// by a NUL, so "tom", "jeol" and "vt100/9600" come to 1 + 4 + 5 + 11 = 21 bytes.
TEST_F(LinkTest, TheOpeningCarriesTheUsersAndTheTerminalEachEndedByANul) {
    EXPECT_EQ(RloginHandshake("tom", "jeol", "vt100/9600"),
              QByteArray("\0tom\0jeol\0vt100/9600\0", 21));

    RloginServer server;
    server.setGreeting("Password:");
    // The 3 given here is the session index that every event of this client carries, as the
    // connected and read lists below show.
    RloginClient session(3);
    QList<int> connectedIndexes, readIndexes;
    QObject::connect(&session, &RloginClient::sessionConnected,
                     [&](int index) { connectedIndexes << index; });
    QObject::connect(&session, &RloginClient::sessionRead,
                     [&](int index, int) { readIndexes << index; });
    // The remote user is given with blanks on both sides, and the server's third field is "probe",
    // so the client trims the name before it sends the opening.
    session.connectToHost("127.0.0.1", "  probe ", server.port());
    // The wait is asserted so that a greeting that never comes ends the test here instead of
    // failing every check below.
    ASSERT_TRUE(PumpUntil([&] { return session.received().contains("Password:"); }));

    ASSERT_TRUE(server.openingComplete());
    const QList<QByteArray> fields = server.openingFields();
    // The opening starts with a NUL, so the first field the server splits off is empty; the local
    // user name follows it and then the trimmed remote user.
    EXPECT_EQ(fields.value(0), "");
    EXPECT_EQ(fields.value(1), RloginClient::localUserName());
    EXPECT_EQ(fields.value(2), "probe");
    EXPECT_EQ(fields.value(3), "vt100/9600");
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(connectedIndexes, QList<int>{3});
    EXPECT_EQ(readIndexes.value(0), 3);
    // The server sends its one-byte acknowledgement ahead of the greeting, yet only the 9 bytes
    // "Password:" are held as received, so the client takes the acknowledgement off before the
    // data.
    EXPECT_EQ(session.received(), "Password:") << "the acknowledgement is not data";

    // a reserved local port where the system grants one, an ordinary one otherwise
    EXPECT_GT(session.localPort(), 0);
    // Which kind of port was used is not fixed by the test, only that the flag agrees with the
    // port: a local port below 1024 counts as reserved.
    EXPECT_EQ(session.usedReservedPort(), session.localPort() < 1024);
}

TEST_F(LinkTest, AServerThatNeverAcknowledgesEndsInAnErrorEventAndALogLine) {
    RloginServer server;
    server.setAcknowledges(false);
    // This session comes by reference out of the sessions that RemoteCmdJeol() returns, so it
    // outlives the test; the timeout is set back and the handler is disconnected before the
    // checks.
    RloginSessions& sessions = RemoteCmdJeol();
    RloginClient& session = sessions[2];
    // A short acknowledge timeout lets the test see the failure quickly, since this server never
    // sends the acknowledgement.
    session.setAcknowledgeTimeout(50);
    QList<int> errorIndexes;
    auto connection =
        QObject::connect(&session, &RloginClient::sessionError,
                         [&](int index, int, const QString&) { errorIndexes << index; });
    session.connectToHost("127.0.0.1", "probe", server.port());
    ASSERT_TRUE(PumpUntil([&] { return session.lost(); }));
    // Disconnecting here keeps the handler, which writes to a local list, from running after the
    // test returns, because the shared session goes on living.
    QObject::disconnect(connection);
    session.setAcknowledgeTimeout(30000);

    EXPECT_TRUE(server.openingComplete());
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(errorIndexes.value(0), 2);
    // The log line holds the session name, its index in brackets, the code 10060 and the text; the
    // stream output prints the whole pending log when the line is not found.
    EXPECT_TRUE(Log.PendingLogText.contains(
        "Jeol Rlogin [2] error  10060: The rlogin server did not acknowledge the connection"))
        << Log.PendingLogText.toStdString();
    EXPECT_EQ(messageCount(), 0) << "the session's error is a log line, not a message";
}

TEST_F(LinkTest, TheHostDroppingTheSessionIsADisconnectEventWithItsIndex) {
    RloginServer server;
    RloginClient session(4);
    QList<int> disconnected;
    QObject::connect(&session, &RloginClient::sessionDisconnected,
                     [&](int index) { disconnected << index; });
    session.connectToHost("127.0.0.1", "probe", server.port());
    ASSERT_TRUE(PumpUntil([&] { return session.isOpen(); }));
    // The server closes its end after the session is open, and the client must report that as a
    // disconnect carrying its index 4, with no message box.
    server.closeNow();
    ASSERT_TRUE(PumpUntil([&] { return !disconnected.isEmpty(); }));
    EXPECT_EQ(disconnected, QList<int>{4});
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(LinkTest, ThePasswordNeverReachesTheTrace) {
    // the whole log, also what is flushed into the window meanwhile
    QPlainTextEdit window;
    // Attaching a window makes the log text that is flushed during the test end up there, so the
    // whole trace can be searched afterwards.
    AttachLogWindow(&window);
    // Traces are written only in debug mode (see TracesAreWrittenInDebugModeOnly), so without this
    // the password check would pass with nothing traced at all.
    Shell.DebugMode = true;
    RloginServer server;
    server.setGreeting("Password:");
    server.replyTo("\r\n", "Last login: today\r\nHOST]%>\r\n", true);
    RloginClient session(1);
    session.connectToHost("127.0.0.1", "probe", server.port());
    ASSERT_TRUE(PumpUntil([&] { return session.received().contains("Password:"); }));
    const QString password = "Tr0ub4dor&3";
    ASSERT_TRUE(session.sendPassword(password));
    ASSERT_TRUE(PumpUntil([&] { return session.received().contains("]%>"); }));
    // The password did reach the server, followed by CR LF, so sendPassword adds the line end and
    // only the trace is masked.
    EXPECT_TRUE(server.receivedBytes().contains(password.toLatin1() + "\r\n"));

    IODumpLog();
    AttachLogWindow(nullptr);
    // The window's lines end in "\n" and the pending log's lines in "\r\n"; the window text is
    // changed to match before both are joined into one trace.
    const QString trace = window.toPlainText().replace("\n", "\r\n") + Log.PendingLogText;
    EXPECT_FALSE(trace.contains(password));
    // Part of the password is searched for too, so that an echo traced in pieces would also be
    // caught.
    EXPECT_FALSE(trace.contains("Tr0ub"));
    // The trace shows eight asterisks for this 11-character password; the exchange test below
    // shows the same eight for the 4-character "pw-9", so the length is not given away.
    EXPECT_TRUE(trace.contains("Jeol Rlogin [1] sent: ********"));
    EXPECT_TRUE(trace.contains("Jeol Rlogin [1] received: Password:"));
    EXPECT_TRUE(
        trace.contains("Jeol Rlogin [1] received: Last login: today<CR><LF>HOST]%><CR><LF>"));
}

TEST(LinkTrace, TextShowsAsTextBinaryAsHexAndLongTransfersAreClipped) {
    // Printable text is traced as it is, with CR and LF shown as <CR> and <LF>.
    EXPECT_EQ(LinkTraceText("xm_command spc_posit 2 1\r\n"), "xm_command spc_posit 2 1<CR><LF>");
    // Bytes that are not text are traced as two-digit lowercase hex separated by blanks, so these
    // 5 bytes give 5 pairs.
    EXPECT_EQ(LinkTraceText(QByteArray("\x00\x00\x27\x0f\x80", 5)), "00 00 27 0f 80");
    const QString clipped = LinkTraceText(QByteArray(1000, 'a'));
    // A transfer of 1000 bytes is cut to its first LinkTraceClip characters, and the full length
    // is added at the end.
    EXPECT_TRUE(clipped.startsWith(QString(LinkTraceClip, 'a')));
    EXPECT_TRUE(clipped.endsWith(" ... (1000 bytes)"));
    EXPECT_EQ(LinkTraceLine("CommSerialPort", LinkDirection::Received, "!0\r"),
              "CommSerialPort received: !0<CR>");
}

TEST_F(LinkTest, TracesAreWrittenInDebugModeOnly) {
    LinkTrace("SocketJeol", LinkDirection::Sent, "abc");
    // The fixture leaves debug mode off, so the first trace call writes nothing.
    EXPECT_TRUE(Log.PendingLogText.isEmpty());
    Shell.DebugMode = true;
    LinkTrace("SocketJeol", LinkDirection::Sent, "abc");
    // Once debug mode is on, each trace is one log line of name, direction and text, ended by CR
    // LF.
    EXPECT_EQ(Log.PendingLogText, "SocketJeol sent: abc\r\n");
}

TEST(RloginAcknowledgement, ANulAcceptsAnythingElseRefusesWithTheServersReason) {
    using Kind = RloginAcknowledgement::Kind;
    struct Case {
        QByteArray bytes;
        Kind kind;
        QByteArray rest;
        QString refusal;
    };
    // Each row gives the bytes read, the expected kind, the bytes left after the acknowledgement
    // and the refusal text; an empty input is still pending rather than refused.
    const Case cases[] = {
        {"", Kind::Pending, "", ""},
        {QByteArray("\0", 1), Kind::Accepted, "", ""},
        {QByteArray("\0Password:", 10), Kind::Accepted, "Password:", ""},
        {QByteArray("\0\0\xff", 3), Kind::Accepted, QByteArray("\0\xff", 2), ""},
        {"\x01Permission denied.\r\n", Kind::Refused, "", "Permission denied."},
        {"\x01\r\n\x07 Host  is down \r\nsecond line", Kind::Refused, "", "Host  is down"},
        {"garbage", Kind::Refused, "", "garbage"},
        {"\x01", Kind::Refused, "", ""},
        {"\x01" + QByteArray(1000, 'x'), Kind::Refused, "", QString(200, 'x')},
    };
    // After a NUL, every byte that follows is passed on as data unchanged, even another NUL and
    // 0xff. A first byte of 0x01, or any other byte, is a refusal. Its reason is the first line
    // that is not blank, with the bell byte dropped and the outer blanks trimmed while the inner
    // double blank stays; "garbage" with no marker is its own reason, and 1000 x's are cut to 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const RloginAcknowledgement ack = ReadRloginAcknowledgement(c.bytes);
        EXPECT_EQ(ack.kind, c.kind);
        EXPECT_EQ(ack.rest, c.rest);
        EXPECT_EQ(ack.refusal, c.refusal);
    }
}

TEST_F(LinkTest, AServerThatRefusesEndsTheSessionWithItsReason) {
    RloginServer server;
    server.setRefusal("\x01Permission denied.\r\n");
    RloginClient session(0);
    QStringList errors;
    QObject::connect(&session, &RloginClient::sessionError,
                     [&](int, int, const QString& text) { errors << text; });
    session.connectToHost("127.0.0.1", "probe", server.port());
    ASSERT_TRUE(PumpUntil([&] { return session.lost(); }));
    EXPECT_FALSE(session.isOpen());
    // one error event: trying reserved ports that are taken is not one
    EXPECT_EQ(errors, QStringList{"The rlogin server refused the connection: Permission denied."});
    // The refusal bytes are not counted as received data, so received() stays empty.
    EXPECT_EQ(session.received(), "") << "the refusal is not data";
}

TEST_F(LinkTest, ALoginThroughTheExchangeWaitsForEachPromptAndKeepsThePasswordOutOfTheTrace) {
    QPlainTextEdit window;
    AttachLogWindow(&window);
    Shell.DebugMode = true;
    RloginServer server;
    server.setGreeting("Password:");
    server.setReplyPieces(3, 2);  // the host answers a few bytes at a time
    server.replyTo("pw-9\r\n", "Last login: today\r\nHOST]%> ", true);
    // Every other line the server gets is echoed back trimmed, followed by "ok" and a new prompt,
    // the way a host shell echoes a command.
    server.answerLines("\r\n", [](const QByteArray& line) {
        return line.trimmed() + "\r\nok\r\nHOST]%> ";
    });
    RloginClient session(5);
    session.connectToHost("127.0.0.1", "probe", server.port());

    LinkExchange exchange(session, "JeolRloginPassword", 10.0);
    // The exchange waits for the connection under its own wait and description before it reads any
    // prompt.
    ASSERT_TRUE(exchange.waitFor([&] { return session.isOpen(); }, "the rlogin connection"));
    QByteArray reply;
    ASSERT_TRUE(exchange.read(ReplyEnd::Prompt("Password:"), reply));
    ASSERT_TRUE(session.sendPassword("pw-9"));
    ASSERT_TRUE(exchange.read(ReplyEnd::Prompt("]%>"), reply));
    // The reply ends where the prompt text ends, so the blank the server sent after "]%>" is not
    // taken.
    EXPECT_EQ(reply, "Last login: today\r\nHOST]%>");
    ASSERT_TRUE(exchange.request("xm_command spc_posit 2 1\r\n", ReplyEnd::Prompt("]%>"), reply));
    // The blank left over from the last reply opens this one; the echoed command follows it, so a
    // read takes from where the last one stopped.
    EXPECT_EQ(reply, " xm_command spc_posit 2 1\r\nok\r\nHOST]%>");
    EXPECT_EQ(messageCount(), 0);
    IODumpLog();
    AttachLogWindow(nullptr);
    const QString trace = window.toPlainText() + Log.PendingLogText;
    // Even when the server's echo of "pw-9\r\n" comes in pieces of a few bytes, no piece of it may
    // reach the trace.
    EXPECT_FALSE(trace.contains("pw-9"));
    EXPECT_TRUE(trace.contains("Jeol Rlogin [5] sent: ********"));
    EXPECT_TRUE(trace.contains("Jeol Rlogin [5] sent: xm_command spc_posit 2 1<CR><LF>"));
}

// A session to the rlogin port binds a reserved local port first; an IPv6
// host is reached from one of its own family, so where nothing listens the
// answer is the refusal, not an error of a socket of the wrong family.
TEST_F(LinkTest, AnIpv6HostIsToldApartFromASocketOfTheWrongFamily) {
    {
        // A socket bound to the IPv6 loopback on any port shows whether this machine has IPv6 at
        // all; the test is skipped without it.
        QTcpSocket probe;
        if (!probe.bind(QHostAddress::LocalHostIPv6, 0))
            GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    // The short and the full IPv6 form of the loopback address, plus an IPv4 one, must all end in
    // the same refusal.
    for (const char* host : {"::1", "0:0:0:0:0:0:0:1", "127.0.0.1"}) {
        RloginClient session(0);
        QString text;
        QObject::connect(&session, &RloginClient::sessionError,
                         [&](int, int, const QString& t) { text = t; });
        // No port is given here, so the session tries the default port, where nothing listens
        // during the test.
        session.connectToHost(host, "probe");
        ASSERT_TRUE(PumpUntil([&] { return !text.isEmpty(); })) << host;
        EXPECT_EQ(text.toStdString(), "Connection refused") << host;
    }
}
