/*
 * Wraps a QTcpSocket as a ByteLink: the socket's signals feed received bytes, the connect and the
 * disconnect into the link, and its errors become socketError events, link errors or one report of
 * loss. closing_ marks a close or abort made here, so the signals that follow it are not taken as
 * the far end going. Subclasses see bytes and the connect first and may claim an error through
 * recoverFromError().
 */
#include "interfaces/links/tcp_link.h"

#include "interfaces/links/link_trace.h"
#include "shell/number_format.h"

TcpLink::TcpLink(const QString& name, QObject* parent) : ByteLink(name, parent) {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { onBytes(socket_.readAll()); });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        LinkTraceEvent(this->name(), "connected to " + peerName());
        onConnected();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, &TcpLink::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpLink::onError);
}

TcpLink::~TcpLink() {
    // The handlers are cut off before the abort, so the signals it raises do not run them on a
    // link being destroyed.
    disconnect(&socket_, nullptr, this, nullptr);
    socket_.abort();
}

void TcpLink::connectTo(const QString& hostAddress, quint16 port) {
    // a socket bound to its local port beforehand (rlogin) keeps the binding
    if (socket_.state() != QAbstractSocket::BoundState) abort();
    resetState();
    closing_ = false;
    LinkTraceEvent(name(), "connecting to " + hostAddress + ":" + QString::number(port));
    socket_.connectToHost(hostAddress, port);
}

bool TcpLink::isOpen() const {
    // A socket still connected does not count once the link has been reported lost.
    return socket_.state() == QAbstractSocket::ConnectedState && !lost();
}

bool TcpLink::isConnecting() const {
    const auto state = socket_.state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

void TcpLink::close() {
    if (socket_.state() == QAbstractSocket::UnconnectedState) return;
    // Set before disconnectFromHost, so the disconnected signal it leads to is not a loss.
    closing_ = true;
    socket_.disconnectFromHost();
    LinkTraceEvent(name(), "closed");
}

void TcpLink::abort() {
    if (socket_.state() == QAbstractSocket::UnconnectedState) return;
    closing_ = true;
    socket_.abort();
}

QString TcpLink::peerName() const {
    return socket_.peerAddress().toString() + ":" + QString::number(socket_.peerPort());
}

bool TcpLink::writeBytes(const QByteArray& bytes) {
    // A write that buffered fewer bytes than given, or failed, fails with the socket's error text.
    if (socket_.write(bytes) != bytes.size()) {
        setLastError(name() + ": " + socket_.errorString());
        return false;
    }
    // out now, not on the next turn of the event loop: the reply can only
    // come once the request has left
    socket_.flush();
    return true;
}

void TcpLink::onError(QAbstractSocket::SocketError error) {
    // While closing, the subclass is not asked and the event is still emitted, but nothing is
    // reported lost.
    if (!closing_ && recoverFromError(error)) return;
    const QString text = socket_.errorString();
    emit socketError(static_cast<int>(error), text);
    if (closing_) return;
    switch (error) {
        case QAbstractSocket::RemoteHostClosedError:
            // the disconnected signal reports it
            break;
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::NetworkError:
            reportLost(name() + ": " + text);
            break;
        default:
            reportError(name() + ": " + text);
            // Other errors are reported; they end the link only when the socket has dropped.
            if (socket_.state() == QAbstractSocket::UnconnectedState)
                reportLost(name() + ": " + text);
            break;
    }
}

void TcpLink::onDisconnected() {
    emit disconnected();
    if (closing_) return;
    reportLost(name() + ": the connection was closed by the other end");
}

QString SocketErrorEventText(int code, const QString& text) {
    int number = code;
    // Refused becomes 10061 and so on; a code not listed keeps its Qt number in the text.
    switch (static_cast<QAbstractSocket::SocketError>(code)) {
        case QAbstractSocket::ConnectionRefusedError:
            number = 10061;
            break;
        case QAbstractSocket::RemoteHostClosedError:
            number = 10054;
            break;
        case QAbstractSocket::HostNotFoundError:
            number = 11001;
            break;
        case QAbstractSocket::SocketTimeoutError:
            number = 10060;
            break;
        case QAbstractSocket::NetworkError:
            number = 10065;
            break;
        default:
            break;
    }
    return "Error" + NumberText(number) + ": " + text;
}
