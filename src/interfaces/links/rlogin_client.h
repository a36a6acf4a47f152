#pragma once
// One rlogin session (RFC 1282) on a TCP connection: the client's opening
// (a NUL, the local user, the remote user and the terminal, each ended by a
// NUL), the server's NUL acknowledgement, then text both ways. A session to
// the rlogin port (513) connects from a reserved local port (512..1023)
// where the system allows it, and from an ordinary port otherwise; a
// session to any other port (a simulator's) from an ordinary port. Its events carry the session's
// index, as the main window's six sessions RemoteCmdJeol(0..5) report them.
//
// A password is sent with sendPassword(), which keeps it out of every trace.

#include <QTimer>

#include "interfaces/links/tcp_link.h"

// The client's opening message of an rlogin session.
QByteArray RloginHandshake(const QByteArray& localUser, const QByteArray& remoteUser,
                           const QByteArray& terminal);

// What the first bytes from the server say about the opening: a NUL accepts
// it (anything after the NUL is the host's first output); any other first
// byte refuses it, and the server's text, up to its first line end, with
// control bytes dropped, says why (servers send a byte 1 before it).
struct RloginAcknowledgement {
    enum Kind { Pending, Accepted, Refused };
    Kind kind = Pending;
    QByteArray rest;  // Accepted: the bytes after the NUL
    QString refusal;  // Refused: the server's reason, possibly empty
};
RloginAcknowledgement ReadRloginAcknowledgement(const QByteArray& bytes);

class RloginClient : public TcpLink {
    Q_OBJECT

  public:
    static constexpr quint16 Port = 513;

    explicit RloginClient(int index, QObject* parent = nullptr);

    int index() const { return index_; }

    // Connects to `hostAddress` as `remoteUser` (trimmed). The session is
    // open once the server has acknowledged; `sessionConnected` follows.
    void connectToHost(const QString& hostAddress, const QString& remoteUser, quint16 port = Port);
    // True once the server has acknowledged the opening.
    bool isOpen() const override;
    // Sends `password` and a carriage return + line feed; traced as asterisks.
    bool sendPassword(const QString& password);
    // Sends `text` as single-byte characters.
    bool sendText(const QString& text);

    // How long the server may take to acknowledge the opening before the
    // session gives up with an error event (milliseconds).
    void setAcknowledgeTimeout(int milliseconds) { ackTimer_.setInterval(milliseconds); }
    // The local port the session connected from (reserved or not).
    quint16 localPort();
    // Whether it got a reserved one.
    bool usedReservedPort() const { return reservedPort_; }

    static QByteArray localUserName();
    static QByteArray terminalType() { return "vt100/9600"; }

  signals:
    void sessionConnected(int index);
    void sessionDisconnected(int index);
    // `count` bytes were added to the receive buffer.
    void sessionRead(int index, int count);
    // The session's error event: code and text.
    void sessionError(int index, int code, const QString& text);

  protected:
    void onBytes(const QByteArray& bytes) override;
    void onConnected() override;
    bool recoverFromError(QAbstractSocket::SocketError error) override;

  private:
    void bindReservedPort();

    int index_;
    QByteArray remoteUser_;
    QString hostAddress_;
    quint16 port_ = Port;
    bool retriedUnreserved_ = false;
    bool retryPending_ = false;
    bool acknowledged_ = false;
    bool reservedPort_ = false;
    QTimer ackTimer_;
};

// Error code of the session event when the server does not acknowledge.
inline constexpr int RloginNoAcknowledgement = 10060;
