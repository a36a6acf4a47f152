// The TCP link against a loopback peer: bytes unchanged both ways, a peer
// that closes, is killed or is not there, each reported once.

#include "interfaces/links/tcp_link.h"

#include "link_fixture.h"
#include "pump.h"
#include "tcp_peer.h"

namespace {

// A loopback peer with a link to it; connect() waits until the link is open and the peer has taken
// the connection, so both ends are ready.
struct Connected {
    TcpPeer peer;
    TcpLink link{"SocketJeol"};
    bool connect() {
        link.connectTo("127.0.0.1", peer.port());
        return PumpUntil([&] { return link.isOpen() && peer.hasConnection(); });
    }
};

}  // namespace

TEST_F(LinkTest, TcpBytesPassUnchangedBothWays) {
    Connected c;
    ASSERT_TRUE(c.connect());
    const QByteArray bytes = EveryByteValue();
    ASSERT_TRUE(c.link.write(bytes));
    ASSERT_TRUE(PumpUntil([&] { return c.peer.receivedBytes().size() >= bytes.size(); }));
    EXPECT_EQ(c.peer.receivedBytes(), bytes);
    c.peer.send(bytes);
    ASSERT_TRUE(PumpUntil([&] { return c.link.bytesAvailable() >= bytes.size(); }));
    EXPECT_EQ(c.link.takeAll(), bytes);
}

TEST_F(LinkTest, APeerThatClosesOrIsKilledEndsTheLinkWithOneMessage) {
    // Both a clean close and a killed peer must end in one loss signal and one message, titled
    // with the link's name and starting with it.
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        Dialogs().shownMessages.clear();
        Connected c;
        ASSERT_TRUE(c.connect());
        int lost = 0;
        QObject::connect(&c.link, &ByteLink::linkLost, [&] { ++lost; });
        killed ? c.peer.killNow() : c.peer.closeNow();
        ASSERT_TRUE(PumpUntil([&] { return c.link.lost(); }));
        // Pumping past the loss gives a second report the time to arrive, which the counts would
        // catch.
        PumpFor(20);
        EXPECT_EQ(lost, 1);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().title, "SocketJeol");
        EXPECT_TRUE(lastMessage().text.startsWith("SocketJeol: "))
            << lastMessage().text.toStdString();
        EXPECT_FALSE(c.link.isOpen());
        EXPECT_FALSE(c.link.write("x"));
    }
}

TEST_F(LinkTest, AConnectionRefusedEndsTheLink) {
    quint16 port = 0;
    {
        // The peer is destroyed when this block ends, leaving a port on which nothing listens.
        TcpPeer gone;
        port = gone.port();
    }
    TcpLink link("SocketJeol");
    QList<int> codes;
    QObject::connect(&link, &TcpLink::socketError,
                     [&](int code, const QString&) { codes << code; });
    link.connectTo("127.0.0.1", port);
    ASSERT_TRUE(PumpUntil([&] { return link.lost(); }));
    // A refused connection reports its socket error code once and shows one message.
    EXPECT_EQ(codes, QList<int>{QAbstractSocket::ConnectionRefusedError});
    EXPECT_EQ(messageCount(), 1);
}

TEST_F(LinkTest, ClosingOurselvesIsNoLoss) {
    Connected c;
    ASSERT_TRUE(c.connect());
    // Closing from this side is not a loss: no lost flag and no message, even after pumping.
    c.link.close();
    PumpFor(20);
    EXPECT_FALSE(c.link.lost());
    EXPECT_EQ(messageCount(), 0);
}
