#include "interfaces/links/rlogin_client.h"

#include <unistd.h>

#include <QHostAddress>
#include <QSignalBlocker>

#include "interfaces/links/link_trace.h"

namespace {

constexpr int kDefaultAckMilliseconds = 30000;
constexpr quint16 kLowestReservedPort = 512;
constexpr quint16 kHighestReservedPort = 1023;

}  // namespace

QByteArray RloginHandshake(const QByteArray& localUser, const QByteArray& remoteUser,
                           const QByteArray& terminal) {
    QByteArray message(1, '\0');
    for (const QByteArray& field : {localUser, remoteUser, terminal}) {
        message += field;
        message += '\0';
    }
    return message;
}

RloginAcknowledgement ReadRloginAcknowledgement(const QByteArray& bytes) {
    RloginAcknowledgement ack;
    if (bytes.isEmpty()) return ack;
    if (bytes.at(0) == '\0') {
        ack.kind = RloginAcknowledgement::Accepted;
        ack.rest = bytes.mid(1);
        return ack;
    }
    ack.kind = RloginAcknowledgement::Refused;
    // the reason is the server's own text: keep it one readable line
    constexpr qsizetype kMaxReason = 200;
    QString reason;
    for (qsizetype i = bytes.at(0) == '\x01' ? 1 : 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c == '\r' || c == '\n') {
            if (!reason.trimmed().isEmpty()) break;
            continue;
        }
        if (c < 0x20 || c == 0x7f) continue;
        reason += QChar(c);
        if (reason.size() >= kMaxReason) break;
    }
    ack.refusal = reason.trimmed();
    return ack;
}

RloginClient::RloginClient(int index, QObject* parent)
    : TcpLink("Jeol Rlogin [" + QString::number(index) + "]", parent), index_(index) {
    // the host drops the session when it is gone; a disconnect event is the
    // driver's to handle, so the link shows no message of its own
    setReportsLoss(false);
    ackTimer_.setSingleShot(true);
    ackTimer_.setInterval(kDefaultAckMilliseconds);
    connect(&ackTimer_, &QTimer::timeout, this, [this] {
        const QString text = "The rlogin server did not acknowledge the connection";
        emit sessionError(index_, RloginNoAcknowledgement, text);
        abort();
        reportLost(name() + ": " + text);
    });
    connect(this, &TcpLink::disconnected, this, [this] {
        ackTimer_.stop();
        acknowledged_ = false;
        emit sessionDisconnected(index_);
    });
    connect(this, &TcpLink::socketError, this,
            [this](int code, const QString& text) { emit sessionError(index_, code, text); });
}

QByteArray RloginClient::localUserName() {
    QByteArray user = qgetenv("USER");
    if (user.isEmpty()) user = qgetenv("LOGNAME");
    if (user.isEmpty()) user = "vellograph";
    return user;
}

void RloginClient::connectToHost(const QString& hostAddress, const QString& remoteUser,
                                 quint16 port) {
    abort();
    acknowledged_ = false;
    remoteUser_ = remoteUser.trimmed().toLatin1();
    hostAddress_ = hostAddress;
    port_ = port;
    retriedUnreserved_ = false;
    retryPending_ = false;
    // only the rlogin port's server checks where a session comes from; a
    // server on another port (a simulator) is reached from an ordinary port
    reservedPort_ = false;
    if (port == Port) bindReservedPort();
    connectTo(hostAddress, port);
}

bool RloginClient::recoverFromError(QAbstractSocket::SocketError error) {
    // A connect from a port bound beforehand reports a refused connection as
    // the bound address in use, and two sessions to the same host may pick
    // the same reserved port: once, the session connects again from an
    // ordinary port, which then tells what really happened.
    // the failed attempt may report itself more than once before it is gone
    if (retryPending_) return true;
    if (error != QAbstractSocket::AddressInUseError || !reservedPort_ || acknowledged_ ||
        retriedUnreserved_)
        return false;
    retriedUnreserved_ = true;
    retryPending_ = true;
    reservedPort_ = false;
    QTimer::singleShot(0, this, [this] {
        retryPending_ = false;
        socket().abort();
        connectTo(hostAddress_, port_);
    });
    return true;
}

void RloginClient::bindReservedPort() {
    // rlogin servers trust a reserved source port; only a privileged program
    // gets one, and any other port still reaches servers that do not insist
    reservedPort_ = false;
    // a port that is taken is no error of the session: try the next quietly
    const QSignalBlocker quiet(&socket());
    // of an address's own family: a socket bound for IPv4 cannot reach ::1
    // (the system's answer has no reason Qt knows: "Unknown error")
    const QHostAddress any = QHostAddress(hostAddress_).protocol() == QAbstractSocket::IPv6Protocol
                                 ? QHostAddress::AnyIPv6
                                 : QHostAddress::AnyIPv4;
    for (quint16 port = kHighestReservedPort; port >= kLowestReservedPort; --port) {
        if (socket().bind(any, port)) {
            reservedPort_ = true;
            return;
        }
        if (socket().error() != QAbstractSocket::AddressInUseError) break;
    }
}

bool RloginClient::isOpen() const { return acknowledged_ && TcpLink::isOpen(); }

quint16 RloginClient::localPort() { return socket().localPort(); }

void RloginClient::onConnected() {
    // written straight to the socket: the session is not open until acknowledged
    const QByteArray opening = RloginHandshake(localUserName(), remoteUser_, terminalType());
    LinkTrace(name(), LinkDirection::Sent, opening);
    socket().write(opening);
    ackTimer_.start();
}

void RloginClient::onBytes(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (!acknowledged_) {
        const RloginAcknowledgement ack = ReadRloginAcknowledgement(data);
        if (ack.kind == RloginAcknowledgement::Pending) return;
        ackTimer_.stop();
        if (ack.kind == RloginAcknowledgement::Refused) {
            QString text = "The rlogin server refused the connection";
            if (!ack.refusal.isEmpty()) text += ": " + ack.refusal;
            emit sessionError(index_, RloginNoAcknowledgement, text);
            abort();
            reportLost(name() + ": " + text);
            return;
        }
        acknowledged_ = true;
        data = ack.rest;
        LinkTraceEvent(name(), "logged in");
        emit sessionConnected(index_);
    }
    if (data.isEmpty()) return;
    appendReceived(data);
    emit sessionRead(index_, static_cast<int>(data.size()));
}

bool RloginClient::sendPassword(const QString& password) {
    return writeSecret(password.toLatin1() + "\r\n");
}

bool RloginClient::sendText(const QString& text) {
    if (text.isEmpty()) return true;
    return write(text.toLatin1());
}
