#pragma once
// The main window's second socket, SocketPGT, meant for the link to an
// energy-dispersive spectrometer. This program never opens it; it has its two
// event handlers: bytes that arrive are taken from the socket into the EDS
// receive buffer, and a socket error is shown in a plain message titled
// "SocketError" (ErrorFlag set), the socket being closed when its state (as
// the old socket control numbered them) is 1, open, or 3, connection pending.

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

#include "interfaces/links/tcp_link.h"

class EdsSocket : public QObject {
  public:
    explicit EdsSocket(QObject* parent = nullptr);

    TcpLink& link() { return link_; }
    const QByteArray& receiveBuffer() const { return buffer_; }

    // the event handlers
    void SocketPGTDataArrival(qsizetype count);
    void SocketPGTError(int code, const QString& text);

    // The socket's state as the old socket control numbered it: 0 closed,
    // 1 open, 2 listening, 3 connection pending, 4 resolving host,
    // 6 connecting, 7 connected, 8 closing.
    static int ControlState(QAbstractSocket::SocketState state);

  private:
    TcpLink link_;
    QByteArray buffer_;
};
