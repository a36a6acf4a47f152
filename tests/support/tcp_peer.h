#pragma once
// A loopback TCP peer for the socket link tests: it listens on 127.0.0.1 on
// a free port, takes one connection and plays the instrument by script. It
// stops listening by itself after a while even if a test forgets it.

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "scripted_peer.h"

class TcpPeer : public ScriptedPeer {
    Q_OBJECT

  public:
    explicit TcpPeer(QObject* parent = nullptr);
    ~TcpPeer() override;

    quint16 port() const { return server_.serverPort(); }
    bool hasConnection() const { return socket_ != nullptr; }
    // Refuses connections from now on (the port stays taken).
    void stopAccepting() { server_.pauseAccepting(); }
    void closeNow() override;
    // A reset instead of an orderly close, as when the peer process dies.
    void killNow() override;

  signals:
    void peerConnected();

  protected:
    void writeRaw(const QByteArray& bytes) override;
    // For the rlogin server: bytes before they reach the script.
    virtual void incoming(const QByteArray& bytes) { feed(bytes); }
    QTcpSocket* socket() const { return socket_; }

  private:
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QTimer lifetime_;
};
