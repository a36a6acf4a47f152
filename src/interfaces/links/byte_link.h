#pragma once
// What every driver link (serial line, TCP socket, rlogin session) offers:
// bytes out, a receive buffer filled by the event loop, and notice of the
// link closing or failing. Drivers read the buffer through the bounded
// exchange (link_exchange.h), never by polling the device themselves.
//
// The buffer holds every byte received and not yet taken, unchanged (NUL
// and bytes above 127 included). Data arrives only while the event loop
// runs: during a bounded exchange, a delay or between timer ticks.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "interfaces/links/secret_echo.h"

class ByteLink : public QObject {
    Q_OBJECT

  public:
    // `name` heads the link's trace lines and messages ("CommSerialPort").
    explicit ByteLink(const QString& name, QObject* parent = nullptr);

    const QString& name() const { return name_; }
    virtual bool isOpen() const = 0;

    // Sends `bytes` as they are; false (and `lastError()`) when the link is
    // not open or the write failed.
    bool write(const QByteArray& bytes);
    // The same for a password: the trace shows asterisks in its place, and
    // so does the trace of its echo, should the far end send it back
    // (secret_echo.h).
    bool writeSecret(const QByteArray& bytes);

    // The bytes received and not yet taken.
    const QByteArray& received() const { return buffer_; }
    qsizetype bytesAvailable() const { return buffer_.size(); }
    // Takes up to `count` bytes from the front of the buffer.
    QByteArray take(qsizetype count);
    QByteArray takeAll();
    // Discards unsent output where the link can, and every byte received.
    void clear();

    virtual void close() = 0;

    // The operating system's descriptor of the open link, -1 when there is
    // none: a wait rests on it until bytes come instead of spinning.
    virtual int descriptor() const { return -1; }

    // The text of the last failure, empty when there was none.
    const QString& lastError() const { return lastError_; }
    // True once the far end has closed or the device has gone away.
    bool lost() const { return lost_; }
    // Every failure of the link (a loss, a line error, a failed read) counts
    // here, with its text and whether it has been shown already. A wait on the
    // link compares the count before and after: a failure that happens while
    // the event loop runs inside a wait cannot travel through ErrorFlag, which
    // the wait's yields put back.
    int failureCount() const { return failures_; }
    const QString& failureText() const { return failureText_; }
    bool failureShown() const { return failureShown_; }
    // Whether the link shows its loss itself (once, titled with its name);
    // otherwise whoever waits on it says so. On by default.
    void setReportsLoss(bool reports) { reportsLoss_ = reports; }

    // One message per episode: once a wait on the link has ended in a shown
    // failure of the device (silent past its deadline, the link lost), the
    // waits for a reply after it fail quietly, and briefly (QuietProbeSeconds
    // at most), until the device answers again; that is logged ("<link>: the
    // instrument answers again"). One rule for every driver. The episode
    // belongs to the device, not to one connection: a link connected again
    // (a session the host dropped) keeps it until the device answers.
    static constexpr double QuietProbeSeconds = 2.0;
    bool episodeOpen() const { return episodeOpen_; }
    void openEpisode();
    // The device answered: an open episode ends, with its log line.
    void closeEpisode();

    // For a protocol whose replies carry no identity (a bare number): after
    // a wait ended without its reply (a time-out, Cancel), that reply may
    // still come. The next exchange then first drops what comes until the
    // link has been quiet for LateReplyQuietSeconds (at most
    // LateReplyDrainSeconds), so a late reply is never read as the answer to
    // the next request. Protocols with identified replies use a
    // ReplyMailbox instead.
    static constexpr double LateReplyQuietSeconds = 0.2;
    static constexpr double LateReplyDrainSeconds = 2.0;
    void setRepliesCarryNoIdentity(bool on) { repliesCarryNoIdentity_ = on; }
    bool repliesCarryNoIdentity() const { return repliesCarryNoIdentity_; }
    void setReplyMayBeLate(bool late) { replyMayBeLate_ = late; }
    bool replyMayBeLate() const { return replyMayBeLate_; }
    // The clock-service time the last bytes came.
    double lastArrival() const { return lastArrival_; }

    // A reply that grew past its limit has been dropped, and what follows of
    // it up to its end is still to come: the exchange drops that too, so the
    // next reply is read whole.
    bool overlongRest() const { return overlongRest_; }
    void setOverlongRest(bool rest) { overlongRest_ = rest; }

    // --- the bounded exchange's bookkeeping (link_exchange.h) ---

    // An exchange waiting on the link for its reply. Only one exchange at a
    // time talks on a link: one that starts while another waits (a window
    // event served inside that wait) waits its turn, and meanwhile asks the
    // waiting one's condition for it, so the reply it waits for is taken
    // aside for it as it comes and never read as the newcomer's.
    struct Waiter {
        std::function<bool()> condition;
        bool satisfied = false;   // the condition held while another exchange waited its turn
        bool failed = false;      // ... or failed there (its message has been shown)
        bool evaluating = false;  // the condition runs now: what it starts is its own
    };
    void addWaiter(Waiter* waiter) { waiters_.push_back(waiter); }
    void removeWaiter(Waiter* waiter);
    // Whether an exchange waits on the link for a reply that has not come.
    bool busy() const;
    // Asks every waiting exchange's condition once (see Waiter).
    void serveWaiters();

    // Exchanges in progress on the link. A link is never freed under one:
    // `Dispose` closes it at once and frees it when the last one ends.
    void beginUse() { ++uses_; }
    void endUse();
    int uses() const { return uses_; }
    // Closed for good by its owner (the interface closed): a wait on it ends
    // at once, quietly.
    bool disposed() const { return disposed_ || retired_; }
    static void Dispose(std::unique_ptr<ByteLink> link);
    // The same for a link its owner keeps for a later use (the main window's
    // rlogin sessions): closed, every wait on it ends at once, quietly, and
    // the failures of this use are forgotten; opening it again brings it back.
    void retire();

  signals:
    // New bytes were appended to the buffer (`count` of them).
    void dataArrived(qsizetype count);
    // The far end closed the link, or the device went away; sent once.
    void linkLost(const QString& reason);
    // A failure of the link that does not end it.
    void linkError(const QString& text);

  protected:
    virtual bool writeBytes(const QByteArray& bytes) = 0;
    virtual void discardOutput() {}
    // For the subclasses: bytes arrived, the link ended, a failure.
    void appendReceived(const QByteArray& bytes);
    void reportLost(const QString& reason);
    void reportError(const QString& text);
    // A failure that has been shown already (a serial line error event).
    void noteShownFailure(const QString& text);
    void resetState();
    void setLastError(const QString& text) { lastError_ = text; }

  private:
    QString name_;
    QByteArray buffer_;
    SecretEchoMask echoMask_;
    QString lastError_;
    bool lost_ = false;
    bool reportsLoss_ = true;
    int failures_ = 0;
    QString failureText_;
    bool failureShown_ = false;
    std::vector<Waiter*> waiters_;
    bool episodeOpen_ = false;
    bool repliesCarryNoIdentity_ = false;
    bool replyMayBeLate_ = false;
    bool overlongRest_ = false;
    double lastArrival_ = 0.0;
    int uses_ = 0;
    bool disposed_ = false;  // freed by the last exchange on it
    bool retired_ = false;
};
