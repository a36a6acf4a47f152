#pragma once
// A loopback rlogin server for the rlogin tests: the server side of the
// session opening (it reads the NUL, the local user, the remote user and the
// terminal, and acknowledges with a NUL unless told not to), then a script
// for the rest: a "Password:" prompt, the host prompt, replies.

#include <QStringList>

#include "tcp_peer.h"

class RloginServer : public TcpPeer {
    Q_OBJECT

  public:
    explicit RloginServer(QObject* parent = nullptr) : TcpPeer(parent) {}

    // Whether the opening is acknowledged (default yes), and what follows the
    // acknowledgement (a "Password:" prompt, typically).
    void setAcknowledges(bool acknowledges) { acknowledges_ = acknowledges; }
    void setGreeting(const QByteArray& greeting) { greeting_ = greeting; }
    // Answers the opening with `reply` instead of the acknowledgement (a
    // refusal: a byte 1 and the reason).
    void setRefusal(const QByteArray& reply) { refusal_ = reply; }

    bool openingComplete() const { return fields_.size() >= 4; }
    // The opening as received: an empty field, the local user, the remote
    // user and the terminal.
    QList<QByteArray> openingFields() const { return fields_; }
    QByteArray openingBytes() const { return opening_; }

  protected:
    void incoming(const QByteArray& bytes) override;

  private:
    QByteArray opening_;
    QList<QByteArray> fields_;
    bool acknowledges_ = true;
    QByteArray greeting_;
    QByteArray refusal_;
};
