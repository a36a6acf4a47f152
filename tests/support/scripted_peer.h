#pragma once
// The far end of a driver link in the tests: it records every byte the
// program sends and answers by a script. A rule answers a request (a run of
// bytes the program sent) with a reply, whole or in pieces, at once or after
// a delay; helpers send bytes unasked, garbage, go silent, close the link or
// drop it hard. The pseudo-terminal, TCP and rlogin peers share this.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

class ScriptedPeer : public QObject {
    Q_OBJECT

  public:
    using Answer = std::function<QByteArray(const QByteArray& request)>;

    // When the bytes received (and not yet answered) contain `request`, they
    // are consumed through its end and `reply` is sent. A rule answers every
    // time its request comes, unless it was added with once = true.
    void replyTo(const QByteArray& request, const QByteArray& reply, bool once = false);
    // The same with a reply made from the whole request (everything up to and
    // including `terminator`).
    void answerLines(const QByteArray& terminator, Answer answer);
    // Replies are sent this many milliseconds after their request.
    void setReplyDelay(int milliseconds) { replyDelay_ = milliseconds; }
    // Replies are sent in pieces of this many bytes, `gap` ms apart (0: whole).
    void setReplyPieces(int bytes, int gapMilliseconds = 1) {
        pieceSize_ = bytes;
        pieceGap_ = gapMilliseconds;
    }
    // No more replies: requests are recorded and left unanswered.
    void goSilent() { silent_ = true; }

    // Sends `bytes` now, unasked.
    void send(const QByteArray& bytes);
    // Sends `bytes` after `milliseconds`.
    void sendLater(const QByteArray& bytes, int milliseconds);
    // Sends `count` bytes of noise (every value 0..255 in turn, from `first`).
    void sendGarbage(int count, int first = 0x80);

    // Everything the program has sent.
    const QByteArray& receivedBytes() const { return all_; }
    void clearReceived() { all_.clear(); }

    // Closes the far end in the orderly way.
    virtual void closeNow() = 0;
    // Drops it hard (a killed peer).
    virtual void killNow() { closeNow(); }

  signals:
    void bytesReceived();

  protected:
    explicit ScriptedPeer(QObject* parent = nullptr) : QObject(parent) {}
    // For the subclasses: bytes came from the program.
    void feed(const QByteArray& bytes);
    virtual void writeRaw(const QByteArray& bytes) = 0;

  private:
    struct Rule {
        QByteArray request;
        Answer answer;
        bool once = false;
        bool used = false;
    };
    void deliver(const QByteArray& reply);

    QList<Rule> rules_;
    QByteArray pending_;
    QByteArray all_;
    int replyDelay_ = 0;
    int pieceSize_ = 0;
    int pieceGap_ = 1;
    bool silent_ = false;
};
