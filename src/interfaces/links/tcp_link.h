#pragma once
// A TCP connection of a driver (the main window's SocketJeol and SocketPGT):
// an asynchronous connect by address and port, bytes unchanged both ways,
// and the socket's errors as numbered events with their text. The far end
// closing, resetting or never answering the connect ends the link, reported
// once.

#include <QTcpSocket>

#include "interfaces/links/byte_link.h"

class TcpLink : public ByteLink {
    Q_OBJECT

  public:
    explicit TcpLink(const QString& name, QObject* parent = nullptr);
    ~TcpLink() override;

    // Starts connecting; `connected` or `linkLost` follows from the event loop.
    void connectTo(const QString& hostAddress, quint16 port);
    bool isOpen() const override;
    bool isConnecting() const;
    int descriptor() const override { return static_cast<int>(socket_.socketDescriptor()); }
    // Closes after the unsent output has gone.
    void close() override;
    // Drops the connection at once.
    void abort();

    QString peerName() const;
    // Used by the rlogin client to bind a reserved local port first.
    QTcpSocket& socket() { return socket_; }

  signals:
    void connected();
    void disconnected();
    // The socket's error event: its code (QAbstractSocket::SocketError) and text.
    void socketError(int code, const QString& text);

  protected:
    bool writeBytes(const QByteArray& bytes) override;
    // Bytes as they arrive; the rlogin client takes its acknowledgement here.
    virtual void onBytes(const QByteArray& bytes) { appendReceived(bytes); }
    virtual void onConnected() { emit connected(); }
    // A subclass that can get round `error` (connecting again another way)
    // does so and returns true: the error is then neither an event nor a loss.
    virtual bool recoverFromError(QAbstractSocket::SocketError) { return false; }

  private:
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();

    QTcpSocket socket_;
    bool closing_ = false;
};

// The text of a socket's error event as the operators of the old program
// know it: "Error 10061: Connection refused", with the Windows socket number
// for refused, reset, host not found, timed out and unreachable (others keep
// the number of our socket layer).
QString SocketErrorEventText(int code, const QString& text);
