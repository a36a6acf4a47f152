// The bounded exchange against real pseudo-terminals and loopback sockets:
// replies whole, in pieces and several in one read; every byte value; the
// deadline on the clock service and Cancel; a peer that goes silent, closes,
// is killed, a pty whose far end closes, a line error while waiting, a peer
// that sends garbage: each ends in one message, never a hang.

#include "interfaces/links/link_exchange.h"

#include <QTimer>
#include <memory>

#include "interfaces/links/serial_link.h"
#include "interfaces/links/tcp_link.h"
#include "link_fixture.h"
#include "pty_peer.h"
#include "pump.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "tcp_peer.h"

namespace {

// A link and its far end, over a loopback socket or a pseudo-terminal.
struct Pair {
    virtual ~Pair() = default;
    virtual ByteLink& link() = 0;
    virtual ScriptedPeer& peer() = 0;
    virtual const char* kind() const = 0;
};

struct SocketPair : Pair {
    TcpPeer far;
    TcpLink near{"SocketJeol"};
    SocketPair() {
        near.connectTo("127.0.0.1", far.port());
        PumpUntil([&] { return near.isOpen() && far.hasConnection(); });
    }
    ByteLink& link() override { return near; }
    ScriptedPeer& peer() override { return far; }
    const char* kind() const override { return "socket"; }
};

struct PtyPair : Pair {
    PtyPeer far;
    SerialLink near;
    PtyPair() {
        SerialLineSettings line;
        line.device = far.devicePath();
        line.settingsText = "9600,N,8,1";
        near.open(line);
    }
    ByteLink& link() override { return near; }
    ScriptedPeer& peer() override { return far; }
    const char* kind() const override { return "pty"; }
};

std::unique_ptr<Pair> MakePair(bool pty) {
    if (pty) return std::make_unique<PtyPair>();
    return std::make_unique<SocketPair>();
}

class ExchangeTest : public LinkTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        pair = MakePair(GetParam());
        ASSERT_TRUE(pair->link().isOpen()) << pair->kind();
    }
    void TearDown() override {
        pair.reset();
        Shell.CancelRequested = false;
        LinkTest::TearDown();
    }
    ByteLink& link() { return pair->link(); }
    ScriptedPeer& peer() { return pair->peer(); }
    // Sends `first` now and `rest` only once the link has read `first`: the
    // reply certainly comes in two pieces.
    void sendSplit(const QByteArray& first, const QByteArray& rest) {
        const qsizetype held = link().bytesAvailable() + first.size();
        auto arrived = std::make_shared<QMetaObject::Connection>();
        *arrived = QObject::connect(&link(), &ByteLink::dataArrived, &link(),
                                    [this, held, rest, arrived] {
                                        if (link().bytesAvailable() < held) return;
                                        QObject::disconnect(*arrived);
                                        peer().send(rest);
                                    });
        peer().send(first);
    }

    std::unique_ptr<Pair> pair;
};

}  // namespace

TEST_P(ExchangeTest, ARequestGetsItsReplyWholeInPiecesOrWithOthersInOneRead) {
    peer().answerLines("\r", [](const QByteArray& request) {
        return "=" + request.left(request.size() - 1) + "\r";
    });
    LinkExchange exchange(link(), "TRACORStringInput", 5.0);
    QByteArray reply;

    ASSERT_TRUE(exchange.request("P1\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(reply, "=P1\r");

    // the reply comes a byte at a time
    peer().setReplyPieces(1, 1);
    ASSERT_TRUE(exchange.request("LONGER REQUEST\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(reply, "=LONGER REQUEST\r");
    peer().setReplyPieces(0);

    // three replies in one read: each read takes one, in order
    peer().send("=A\r=B\r=C\r");
    ASSERT_TRUE(PumpUntil([&] { return link().bytesAvailable() == 9; }));
    for (const char* expected : {"=A\r", "=B\r", "=C\r"}) {
        ASSERT_TRUE(exchange.read(ReplyEnd::Terminator("\r"), reply));
        EXPECT_EQ(reply, expected);
    }
    EXPECT_EQ(link().bytesAvailable(), 0);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_P(ExchangeTest, EveryByteValueComesBackExactlyByCountPromptAndPredicate) {
    const QByteArray frame = EveryByteValue();
    LinkExchange exchange(link(), "SX100GetCounts", 5.0);
    QByteArray reply;

    peer().replyTo("?", frame, true);
    ASSERT_TRUE(exchange.request("?", ReplyEnd::Bytes(frame.size()), reply));
    EXPECT_EQ(reply, frame);

    // a host's prompt after its output, and output before it in two pieces
    sendSplit("Last login: today\r\n", "HOST]%>");
    ASSERT_TRUE(exchange.read(ReplyEnd::Prompt("]%>"), reply));
    EXPECT_EQ(reply, "Last login: today\r\nHOST]%>");

    // a binary frame with its length in front, NUL bytes inside
    const QByteArray binary("\x04\x00\xff\x00\x80", 5);
    sendSplit(binary.left(2), binary.mid(2) + "\x01");
    auto lengthFirst = ReplyEnd::Predicate(
        [](const QByteArray& b) -> qsizetype {
            if (b.isEmpty()) return -1;
            const qsizetype n = 1 + static_cast<unsigned char>(b.at(0));
            return b.size() >= n ? n : -1;
        },
        "a frame");
    ASSERT_TRUE(exchange.read(lengthFirst, reply));
    EXPECT_EQ(reply, binary);
    EXPECT_EQ(link().received(), "\x01") << "what follows stays for the next read";
    EXPECT_EQ(messageCount(), 0);
}

TEST_P(ExchangeTest, ASilentPeerEndsAtTheDeadlineOnTheClockServiceWithTheDriversMessage) {
    peer().goSilent();
    // a minute and a half of instrument time, without waiting for it
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.5);
    const double start = Clock::now();
    LinkExchange exchange(link(), "TRACORStringInput", 90.0);
    QByteArray reply = "untouched";
    EXPECT_FALSE(exchange.request("P1\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TimedOut);
    EXPECT_GE(Clock::now() - start, 90.0);
    EXPECT_LT(Clock::now() - start, 93.0);
    EXPECT_EQ(reply, "untouched");
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "TRACORStringInput");
    EXPECT_EQ(lastMessage().text, "No reply from " + link().name() +
                                      " within 90 seconds (waiting for a reply ending in <CR>)");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);

    // silent again: the waits after it fail quietly, and only briefly
    Dialogs().shownMessages.clear();
    const double again = Clock::now();
    EXPECT_FALSE(exchange.read(ReplyEnd::Terminator("\r"), reply));
    EXPECT_LT(Clock::now() - again, ByteLink::QuietProbeSeconds + 2.5);
    EXPECT_EQ(messageCount(), 0);
    // until it answers: that is logged, and the next silence is a new episode
    Shell.DebugMode = true;
    peer().send("late\r");
    Clock::useSystem();
    ASSERT_TRUE(exchange.seconds(5.0).read(ReplyEnd::Terminator("\r"), reply));
    EXPECT_TRUE(Log.PendingLogText.contains(link().name() + ": the instrument answers again"));
    Clock::useManual(2.0e9);
    Clock::setAdvancePerRead(0.5);

    // the instrument's own text where it has one
    exchange.timeoutText("Timeout waiting for TRACOR response");
    EXPECT_FALSE(exchange.read(ReplyEnd::Terminator("\r"), reply));
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text, "Timeout waiting for TRACOR response");
}

TEST_P(ExchangeTest, CancelEndsTheWaitWithoutAMessageAndTheHourglassShowsMeanwhile) {
    peer().goSilent();
    bool hourglassWhileWaiting = false;
    QTimer::singleShot(20, [&] {
        hourglassWhileWaiting = HourglassPointerShown();
        Shell.CancelRequested = true;
    });
    LinkExchange exchange(link(), "SESAMEGetCounts", 60.0);
    QByteArray reply;
    EXPECT_FALSE(exchange.request("C\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::Cancelled);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(hourglassWhileWaiting);
    EXPECT_FALSE(HourglassPointerShown());
    EXPECT_EQ(messageCount(), 0);
}

TEST_P(ExchangeTest, APeerThatGoesAwayMidReplyEndsTheWaitWithOneMessage) {
    // closed in the orderly way, killed, or (pty) its far end closed
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "closed");
        pair = MakePair(GetParam());
        Dialogs().shownMessages.clear();
        peer().replyTo("?", "half a rep");
        QTimer::singleShot(30, [&] { kill ? peer().killNow() : peer().closeNow(); });
        LinkExchange exchange(link(), "JeolGetCounts", 60.0);
        QByteArray reply;
        // the loss ends the wait, not the minute's deadline
        EXPECT_FALSE(exchange.request("?", ReplyEnd::Terminator("\r"), reply));
        EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::LinkFailed);
        EXPECT_TRUE(Shell.ErrorFlag);
        PumpFor(20);
        ASSERT_EQ(messageCount(), 1) << "the link's message, not another";
        EXPECT_EQ(lastMessage().title, link().name());

        // the next exchange on the lost link fails at once, without even the
        // brief probe of a silent device: the loss has been said
        Dialogs().shownMessages.clear();
        Clock::useManual(1.0e9);
        Clock::setAdvancePerRead(0.001);
        EXPECT_FALSE(exchange.request("?", ReplyEnd::Terminator("\r"), reply));
        EXPECT_LT(Clock::now() - 1.0e9, ByteLink::QuietProbeSeconds / 2);
        Clock::useSystem();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(messageCount(), 0);
    }
}

TEST_P(ExchangeTest, ARepliesEndThatNeverComesInAFloodOfGarbageEndsAtItsLimit) {
    peer().replyTo("?", QByteArray());
    QTimer::singleShot(10, [&] { peer().sendGarbage(3000); });
    LinkExchange exchange(link(), "SX100ReadReply", 60.0);
    QByteArray reply;
    ReplyEnd end = ReplyEnd::Terminator("\r\n");
    end.limit(1024);
    EXPECT_FALSE(exchange.request("?", end, reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TooLong);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "SX100ReadReply");
    EXPECT_TRUE(lastMessage().text.startsWith("The reply from " + link().name() + " grew to "))
        << lastMessage().text.toStdString();
    EXPECT_TRUE(lastMessage().text.endsWith(" bytes without a reply ending in <CR><LF>"));
}

TEST_P(ExchangeTest, OtherLinksAndTimersAreServedWhileAnExchangeWaits) {
    // a second link whose bytes arrive while the first waits
    SocketPair other;
    ASSERT_TRUE(other.near.isOpen());
    // the reply comes only once a timer has run five times inside the wait
    // and the other link has taken its bytes: a wait that served neither
    // would end at its deadline
    peer().goSilent();
    int ticks = 0;
    bool replied = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) other.far.send("meanwhile");
        if (!replied && ticks >= 5 && other.near.received() == "meanwhile") {
            replied = true;
            peer().send("late\r");
        }
    });
    timer.start(1);
    LinkExchange exchange(link(), "JeolGetCounts", 5.0);
    QByteArray reply;
    ASSERT_TRUE(exchange.request("?", ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(reply, "late\r");
    EXPECT_EQ(other.near.received(), "meanwhile");
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(messageCount(), 0);
}

TEST_P(ExchangeTest, AConditionOfTheDriversOwnIsWaitedForTheSameWay) {
    bool loggedIn = false;
    QTimer::singleShot(20, [&] { loggedIn = true; });
    LinkExchange exchange(link(), "JeolRloginPassword", 5.0);
    EXPECT_TRUE(exchange.waitFor([&] { return loggedIn; }, "the login"));

    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(1.0);
    EXPECT_FALSE(exchange.seconds(10).waitFor([] { return false; }, "the login"));
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text,
              "No reply from " + link().name() + " within 10 seconds (waiting for the login)");
}

INSTANTIATE_TEST_SUITE_P(Links, ExchangeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Pty" : "Socket";
                         });

TEST_F(LinkTest, ALineErrorWhileWaitingEndsTheExchangeWithTheMainWindowsMessageOnly) {
    PtyPeer peer;
    SerialLink link;
    SerialLineCounters counters;
    link.setCounterSource([&] { return std::optional(counters); });
    SerialLineSettings line;
    line.device = peer.devicePath();
    ASSERT_TRUE(link.open(line));
    // a framing error comes with the first bytes of the reply
    peer.answerLines("\r", [&](const QByteArray&) {
        counters.framing += 1;
        return QByteArray("?");
    });
    LinkExchange exchange(link, "TRACORStringInput", 60.0);
    QByteArray reply;
    EXPECT_FALSE(exchange.request("P1\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_TRUE(Shell.ErrorFlag) << "the wait's yields put ErrorFlag back; the exchange sets it";
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::LinkFailed);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "CommSerialPort");
    EXPECT_EQ(lastMessage().text, "Framing Error");
}

TEST(ReplyEnd, DescribesItselfAndFindsOnlyWholeReplies) {
    struct Case {
        ReplyEnd end;
        QByteArray buffer;
        qsizetype found;
        QString description;
    };
    const Case cases[] = {
        {ReplyEnd::Bytes(3), "ab", -1, "3 bytes"},
        {ReplyEnd::Bytes(3), "abcd", 3, "3 bytes"},
        {ReplyEnd::Bytes(1), "a", 1, "1 byte"},
        {ReplyEnd::Terminator("\r\n"), "12.5\r", -1, "a reply ending in <CR><LF>"},
        {ReplyEnd::Terminator("\r\n"), "12.5\r\n13\r\n", 6, "a reply ending in <CR><LF>"},
        {ReplyEnd::Prompt("]%>"), "out\r\nHOST]%> ", 12, "the prompt ]%>"},
        {ReplyEnd::Prompt(QByteArray("\0", 1)), QByteArray("ab\0c", 4), 3, "the prompt 00"},
        {ReplyEnd::Predicate([](const QByteArray&) { return qsizetype(99); }, "a liar"), "ab",
         -1, "a liar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString());
        EXPECT_EQ(c.end.find(c.buffer), c.found);
        EXPECT_EQ(c.end.description(), c.description);
    }
}

TEST_P(ExchangeTest, AQuietExchangeEndsLikeAnyOtherButShowsNothing) {
    peer().goSilent();
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.5);
    LinkExchange exchange(link(), "TRACORFaraday", 5.0);
    exchange.quiet();
    QByteArray reply;
    EXPECT_FALSE(exchange.request("P1\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TimedOut);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(link().episodeOpen()) << "nothing was shown: no episode begins";
    // a reply run past its limit is dropped all the same
    Clock::useSystem();
    peer().sendGarbage(40);
    EXPECT_FALSE(exchange.read(ReplyEnd::Terminator("\r\n").limit(16), reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TooLong);
    EXPECT_EQ(link().bytesAvailable(), 0);
    EXPECT_EQ(messageCount(), 0);
}

TEST_P(ExchangeTest, TheRestOfAReplyThatRanPastItsLimitIsNeverTheNextReply) {
    // replies that carry no identity: a bare line
    link().setRepliesCarryNoIdentity(true);
    peer().replyTo("?", QByteArray(20, 'x'));
    peer().replyTo("P", "=P\r");
    LinkExchange exchange(link(), "SESAMEStringInput", 5.0);
    QByteArray reply;
    // the rest of the long line comes once the message is up: it is still on
    // its way when the next request is made
    Dialogs().onMessageShown = [&](const ShownMessage&) { peer().send("xxxx\r"); };
    EXPECT_FALSE(exchange.request("?", ReplyEnd::Terminator("\r").limit(16), reply));
    Dialogs().onMessageShown = nullptr;
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TooLong);
    ASSERT_EQ(messageCount(), 1);
    ASSERT_TRUE(exchange.request("P", ReplyEnd::Terminator("\r").limit(16), reply));
    EXPECT_EQ(reply, "=P\r");
    EXPECT_EQ(messageCount(), 1);
}

TEST_P(ExchangeTest, AnAbsoluteDeadlineBoundsEveryWaitOfTheExchangeTogether) {
    peer().goSilent();
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.25);
    const double start = Clock::now();
    LinkExchange exchange(link(), "JeolStringClear", 60.0);
    exchange.until(start + 20.0);
    // the first wait ends by its own condition after about 8 seconds ...
    EXPECT_TRUE(exchange.waitFor([&] { return Clock::now() >= start + 8.0; }, "a first step"));
    // ... and the second has what is left of the 20, not 20 of its own
    QByteArray reply;
    EXPECT_FALSE(exchange.read(ReplyEnd::Terminator("\r"), reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TimedOut);
    EXPECT_GE(Clock::now(), start + 20.0);
    EXPECT_LT(Clock::now(), start + 22.0);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text, "No reply from " + link().name() +
                                      " within 20 seconds (waiting for a reply ending in <CR>)");
    // a deadline already past ends the next wait at once
    Dialogs().shownMessages.clear();
    EXPECT_FALSE(exchange.waitFor([] { return false; }, "a last step"));
    EXPECT_LT(Clock::now(), start + 23.0);
    EXPECT_DOUBLE_EQ(exchange.remainingSeconds(), 0.0);
}

TEST_P(ExchangeTest, AnExchangeStartedInsideAnotherOnesWaitWaitsItsTurnAndTheRepliesNeverCross) {
    // the instrument answers every request, slowly
    peer().answerLines("\r", [](const QByteArray& request) {
        return "=" + request.left(request.size() - 1) + "\r";
    });
    peer().setReplyDelay(60);
    // a window event (a rate-meter tick) asks something while the first waits
    QByteArray innerReply;
    bool innerOk = false;
    bool outerWaiting = false;
    bool innerStartedInsideOuter = false;
    // as soon as the instrument has the first request (its answer is 60 ms
    // away, and this event comes before it)
    QMetaObject::Connection asked;
    asked = QObject::connect(&peer(), &ScriptedPeer::bytesReceived, &peer(), [&] {
        if (!peer().receivedBytes().contains("OUTER\r")) return;
        QObject::disconnect(asked);
        QTimer::singleShot(0, [&] {
            innerStartedInsideOuter = outerWaiting;
            LinkExchange inner(link(), "SESAMEGetMotorPosition", 5.0);
            innerOk = inner.request("INNER\r", ReplyEnd::Terminator("\r"), innerReply);
        });
    });
    LinkExchange outer(link(), "SESAMEGetCounts", 5.0);
    QByteArray outerReply;
    outerWaiting = true;
    ASSERT_TRUE(outer.request("OUTER\r", ReplyEnd::Terminator("\r"), outerReply));
    outerWaiting = false;
    ASSERT_TRUE(PumpUntil([&] { return innerOk; }));
    EXPECT_TRUE(innerStartedInsideOuter) << "the inner event ran inside the outer wait";
    EXPECT_EQ(outerReply, "=OUTER\r");
    EXPECT_EQ(innerReply, "=INNER\r");
    // the second request went out only after the first one's reply had come
    EXPECT_EQ(peer().receivedBytes(), "OUTER\rINNER\r");
    EXPECT_EQ(messageCount(), 0);
}

TEST_P(ExchangeTest, WaitingForTheTurnIsBoundedAndCancelEndsIt) {
    peer().goSilent();
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "time-out");
        Dialogs().shownMessages.clear();
        Shell.CancelRequested = false;
        ExchangeEnd innerEnd = ExchangeEnd::Reply;
        bool innerDone = false;
        // the first event served inside the outer wait
        QTimer::singleShot(0, [&] {
            if (cancel) {
                QTimer::singleShot(30, [] { Shell.CancelRequested = true; });
            } else {
                // a minute of waiting for the turn, on the clock service
                Clock::useManual(1.0e9);
                Clock::setAdvancePerRead(0.5);
            }
            LinkExchange inner(link(), "SESAMEGetMotorPosition", 0.2);
            QByteArray reply;
            inner.request("INNER\r", ReplyEnd::Terminator("\r"), reply);
            innerEnd = inner.lastEnd();
            innerDone = true;
            Clock::useSystem();
        });
        LinkExchange outer(link(), "SESAMEGetCounts", cancel ? 60.0 : 1.0);
        QByteArray reply;
        EXPECT_FALSE(outer.request("OUTER\r", ReplyEnd::Terminator("\r"), reply));
        ASSERT_TRUE(innerDone);
        EXPECT_EQ(innerEnd, cancel ? ExchangeEnd::Cancelled : ExchangeEnd::TimedOut);
        EXPECT_FALSE(peer().receivedBytes().contains("INNER")) << "never sent out of turn";
        if (!cancel) {
            ASSERT_GE(messageCount(), 1);
            EXPECT_EQ(Dialogs().shownMessages.first().text,
                      "No reply from " + link().name() +
                          " within 60 seconds (waiting for the end of an earlier exchange)");
        } else {
            EXPECT_EQ(messageCount(), 0);
        }
        peer().clearReceived();
    }
    Shell.CancelRequested = false;
}

TEST_P(ExchangeTest, ALinkDisposedWhileAnExchangeWaitsLivesUntilTheExchangeEnds) {
    // the link is the driver's; the exchange waits on it when the interface closes
    if (!GetParam()) GTEST_SKIP() << "one kind of link is enough";
    PtyPeer far;
    auto serial = std::make_unique<SerialLink>();
    SerialLineSettings line;
    line.device = far.devicePath();
    ASSERT_TRUE(serial->open(line));
    far.goSilent();
    ByteLink* raw = serial.get();
    QTimer::singleShot(20, [&] { ByteLink::Dispose(std::move(serial)); });
    {
        LinkExchange exchange(*raw, "TRACORStringInput", 60.0);
        QByteArray reply;
        // the close ends the wait, not the minute's deadline
        EXPECT_FALSE(exchange.request("P1\r", ReplyEnd::Terminator("\r"), reply));
        EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::LinkFailed);
        EXPECT_EQ(messageCount(), 0);
        EXPECT_FALSE(serial);
        EXPECT_EQ(raw->uses(), 1) << "still there for the exchange that waited on it";
        EXPECT_FALSE(raw->isOpen());
    }
}

TEST_F(LinkTest, TheMailboxKeepsOnlyRepliesSomeoneWaitsForAndTracesTheRest) {
    Shell.DebugMode = true;
    ReplyMailbox mailbox("CommSerialPort");
    struct Step {
        const char* action;  // expect, file, take, forget, clear (reset)
        const char* key;
        QByteArray reply;
        bool result;  // file: kept; take: a reply came back
    };
    const Step steps[] = {
        {"file", "5", "late", false},       // nobody asked: dropped
        {"expect", "5", {}, true},
        {"take", "5", {}, false},           // nothing yet
        {"file", "5", "first", true},
        {"file", "5", "second", true},      // replaces the untaken one
        {"take", "5", "second", true},
        {"file", "5", "again", false},      // taken: no longer expected
        {"expect", "24", {}, true},
        {"expect", "6", {}, true},
        {"forget", "24", {}, true},         // its wait ended: a late reply is dropped
        {"file", "24", "late", false},
        {"file", "6", "ok", true},
        {"clear", "", {}, true},
        {"take", "6", {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.key);
        const QString action = step.action;
        if (action == "expect") mailbox.expect(step.key);
        if (action == "forget") mailbox.forget(step.key);
        if (action == "clear") mailbox.reset();
        if (action == "file") {
            EXPECT_EQ(mailbox.file(step.key, step.reply), step.result);
        }
        if (action == "take") {
            const std::optional<QByteArray> got = mailbox.take(step.key);
            EXPECT_EQ(got.has_value(), step.result);
            if (got) {
                EXPECT_EQ(*got, step.reply);
            }
        }
    }
    EXPECT_EQ(mailbox.droppedCount(), 3);
    EXPECT_TRUE(Log.PendingLogText.contains("CommSerialPort dropped a late reply (24): late"));
}

TEST_F(LinkTest, AReplyThatComesAfterItsWaitEndedNeverAnswersTheNextRequest) {
    PtyPeer peer;
    SerialLink link;
    SerialLineSettings line;
    line.device = peer.devicePath();
    ASSERT_TRUE(link.open(line));
    ReplyMailbox mailbox(link.name());
    // replies "<key>:<text>\n"; the driver's framing files them by key
    auto fileWaiting = [&] {
        const qsizetype end = link.received().indexOf('\n');
        if (end < 0) return;
        const QByteArray frame = link.take(end + 1).trimmed();
        const qsizetype colon = frame.indexOf(':');
        mailbox.file(QString::fromLatin1(frame.left(colon)), frame.mid(colon + 1));
    };
    // the first answer comes after its wait has ended (nothing answers the
    // request until then)
    {
        LinkExchange exchange(link, "TRACORVariableRead", 0.05);
        QByteArray reply;
        ASSERT_TRUE(exchange.send("READ 2\r", mailbox, "2", fileWaiting));
        EXPECT_FALSE(exchange.awaitReply(mailbox, "2", fileWaiting, reply, "the value"));
        EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TimedOut);
    }
    peer.send("2:85.1\n");
    ASSERT_TRUE(PumpUntil([&] { return link.bytesAvailable() > 0; }));
    // the next read of the same value gets its own answer, not the late one
    peer.replyTo("READ 2", "2:12.5\n", true);
    LinkExchange exchange(link, "TRACORVariableRead", 5.0);
    QByteArray reply;
    ASSERT_TRUE(exchange.send("READ 2\r", mailbox, "2", fileWaiting));
    ASSERT_TRUE(exchange.awaitReply(mailbox, "2", fileWaiting, reply, "the value"));
    EXPECT_EQ(reply, "12.5");
    EXPECT_EQ(mailbox.droppedCount(), 1);
}

TEST_P(ExchangeTest, AWholeReplyIsTakenWithoutWaitingAndOneGrownPastItsLimitFails) {
    LinkExchange exchange(link(), "JeolRloginGetResponse", 5.0);
    const ReplyEnd line = ReplyEnd::Terminator("\r\n");
    QByteArray reply;
    EXPECT_FALSE(exchange.take(line, reply));
    EXPECT_FALSE(Shell.ErrorFlag);
    peer().send("one\r\ntwo");
    ASSERT_TRUE(PumpUntil([&] { return link().bytesAvailable() == 8; }));
    ASSERT_TRUE(exchange.take(line, reply));
    EXPECT_EQ(reply, "one\r\n");
    EXPECT_FALSE(exchange.take(line, reply));
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(link().received(), "two") << "a reply not yet whole stays";
    peer().sendGarbage(40);
    ASSERT_TRUE(PumpUntil([&] { return link().bytesAvailable() == 43; }));
    EXPECT_FALSE(exchange.take(ReplyEnd::Terminator("\r\n").limit(16), reply));
    EXPECT_EQ(exchange.lastEnd(), ExchangeEnd::TooLong);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(link().bytesAvailable(), 0);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "JeolRloginGetResponse");
    EXPECT_TRUE(lastMessage().text.startsWith("The reply from " + link().name() + " grew to 43"));
    // the rest of that reply, up to its end, goes the same way as it comes
    peer().send("tail\r\nnext\r\n");
    ASSERT_TRUE(PumpUntil([&] { return link().bytesAvailable() == 12; }));
    ASSERT_TRUE(exchange.take(line, reply));
    EXPECT_EQ(reply, "next\r\n");
    EXPECT_EQ(messageCount(), 1);
}

TEST_P(ExchangeTest, ARestEndsOnceWhatItGaveTheTimeForHasComeAndRunningOutIsNoFailure) {
    LinkExchange exchange(link(), "JeolRloginGetResponse", 60.0);
    QTimer::singleShot(20, [&] { peer().send("done\r"); });
    QElapsedTimer real;
    real.start();
    EXPECT_TRUE(exchange.rest(30.0, [&] { return link().received().contains('\r'); }));
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_TRUE(exchange.rest(0.05, [] { return false; }));
    EXPECT_FALSE(Shell.ErrorFlag);
    // a condition that fails (its message shown) ends it as a failure
    EXPECT_FALSE(exchange.rest(30.0, [] {
        Shell.ErrorFlag = true;
        return false;
    }));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0);
}

namespace {

ByteLink* beamOffLink = nullptr;
double beamOffSeconds = -1;

// A beam-off whose device is silent, asking for a minute.
void SilentBeamOff() {
    const double start = Clock::now();
    LinkExchange exchange(*beamOffLink, "TRACORFaraday", 60.0);
    QByteArray reply;
    exchange.request("CUP IN\r", ReplyEnd::Terminator("\r"), reply);
    beamOffSeconds = Clock::now() - start;
}

}  // namespace

TEST_P(ExchangeTest, AWaitInsideTheBeamOffLastsOnlyTheTimeOfAShortExchange) {
    peer().goSilent();
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.25);
    beamOffLink = &link();
    SetBeamOffHook(SilentBeamOff);
    ReportInstrumentFailure("TRACORGetCounts", "Bad status returned for scaler  1");
    SetBeamOffHook(nullptr);
    EXPECT_GE(beamOffSeconds, BeamOffWaitSeconds - 1.0);
    EXPECT_LE(beamOffSeconds, BeamOffWaitSeconds + 2.0);
    ASSERT_EQ(messageCount(), 1) << "the beam-off's own failure is not shown";
    EXPECT_EQ(lastMessage().title, "TRACORGetCounts");
}

TEST_F(LinkTest, AnUnavailableLinkSaysSoOnceAnEpisodeAcrossReconnectsAndRetiringForgetsIt) {
    TcpPeer first;
    TcpLink link("SocketJeol");
    link.setReportsLoss(false);  // the driver says it
    link.connectTo("127.0.0.1", first.port());
    ASSERT_TRUE(PumpUntil([&] { return link.isOpen() && first.hasConnection(); }));
    first.closeNow();
    ASSERT_TRUE(PumpUntil([&] { return link.lost(); }));
    EXPECT_FALSE(link.episodeOpen()) << "a loss nobody has shown begins no episode";
    for (int call = 0; call < 3; ++call)
        EXPECT_FALSE(ReportLinkUnavailable(link, "JeolRloginGetResponse", "SocketJeol is gone"));
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "JeolRloginGetResponse");
    // Cancel: nothing to show
    Dialogs().shownMessages.clear();
    link.retire();
    EXPECT_FALSE(ReportLinkUnavailable(link, "JeolRloginGetResponse", QString()));
    EXPECT_FALSE(link.episodeOpen());
    EXPECT_EQ(messageCount(), 0);

    // connected again, the device still silent: the same episode
    ReportLinkUnavailable(link, "JeolRloginGetResponse", "SocketJeol is gone");
    TcpPeer second;
    link.connectTo("127.0.0.1", second.port());
    ASSERT_TRUE(PumpUntil([&] { return link.isOpen() && second.hasConnection(); }));
    EXPECT_FALSE(link.disposed()) << "opened again, the link is back";
    EXPECT_TRUE(link.episodeOpen());
    ReportLinkUnavailable(link, "JeolRloginGetResponse", "SocketJeol is gone");
    EXPECT_EQ(messageCount(), 1);
    {
        // a condition of the driver's own (a login) has its whole time even
        // then: only a reply is a brief probe
        LinkExchange login(link, "JeolRloginWaitResponse", 30.0);
        login.quiet();
        Clock::useManual(1.0e9);
        Clock::setAdvancePerRead(0.5);
        EXPECT_FALSE(login.waitFor([] { return false; }, "the login"));
        EXPECT_GE(Clock::now() - 1.0e9, 30.0);
        Clock::useSystem();
        EXPECT_TRUE(link.episodeOpen());
    }
    // until it answers
    second.send("ok\r");
    LinkExchange exchange(link, "JeolRloginWaitResponse", 5.0);
    QByteArray reply;
    ASSERT_TRUE(exchange.read(ReplyEnd::Terminator("\r"), reply));
    EXPECT_TRUE(Log.PendingLogText.contains("SocketJeol: the instrument answers again"));

    // retired under a wait (the interface closed): the wait ends at once, quietly
    second.goSilent();
    QTimer::singleShot(20, [&] { link.retire(); });
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(exchange.seconds(60.0).request("P\r", ReplyEnd::Terminator("\r"), reply));
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_FALSE(link.isOpen());
}
