/*
 * Listens on a loopback port the system picks; the first connection becomes the link and each
 * later one is aborted. Bytes read go to incoming, which the rlogin server overrides.
 */
#include "tcp_peer.h"

#include <sys/socket.h>

namespace {
constexpr int kLifetimeMilliseconds = 60000;
}

TcpPeer::TcpPeer(QObject* parent) : ScriptedPeer(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* next = server_.nextPendingConnection();
        if (socket_) {
            next->abort();
            next->deleteLater();
            return;
        }
        socket_ = next;
        connect(socket_, &QTcpSocket::readyRead, this, [this] { incoming(socket_->readAll()); });
        emit peerConnected();
    });
    lifetime_.setSingleShot(true);
    connect(&lifetime_, &QTimer::timeout, this, [this] {
        server_.close();
        closeNow();
    });
    // After a minute listening stops and the link closes in order, freeing the port of a forgotten
    // peer.
    lifetime_.start(kLifetimeMilliseconds);
}

TcpPeer::~TcpPeer() {
    if (socket_) socket_->abort();
}

void TcpPeer::closeNow() {
    if (!socket_) return;
    socket_->flush();
    socket_->disconnectFromHost();
}

void TcpPeer::killNow() {
    if (!socket_) return;
    // SO_LINGER on with a zero timeout makes the abort send a reset instead of an orderly close.
    linger hard{1, 0};
    setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
               sizeof hard);
    socket_->abort();
}

void TcpPeer::writeRaw(const QByteArray& bytes) {
    if (socket_) socket_->write(bytes);
}
