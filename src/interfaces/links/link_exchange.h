#pragma once
// The one way a driver waits for its device: a bounded exchange on a link.
// It writes a request (or nothing), then waits until the link's receive
// buffer holds a whole reply, takes exactly that reply from the buffer and
// hands it back. What ends a reply is a ReplyEnd: a number of bytes, a
// terminator, a prompt, or a predicate of the driver's own.
//
// The wait is the program's shared bounded wait (shell/bounded_wait.h): the
// deadline comes from the clock service, Cancel in the automation status
// window ends it, the event loop runs meanwhile (timers, windows and every
// link's events) and the hourglass shows. It ends in one of:
//  - the reply: true, the reply taken, whatever followed it left in the
//    buffer for the next read (several replies in one read are not lost);
//  - a time-out: a warning titled with the driver's procedure, in the text
//    the driver gives (the instrument's own message) or "No reply from
//    <link> within N seconds (waiting for <what>)";
//  - Cancel: no message;
//  - the link lost or failing (a far end that closes or is killed, a device
//    pulled out, a serial line error) while it waits: the link's own message
//    when it has shown one already, otherwise a warning titled with the
//    driver's procedure naming the failure; never a hang;
//  - a reply that grows beyond its limit without ending (a device sending
//    garbage): a warning titled with the driver's procedure.
// Every end but the reply sets ErrorFlag and returns false, as the failure
// convention asks; the caller returns at once.
//
// No driver writes a polling loop of its own: anything that waits for bytes
// goes through here.

#include <QByteArray>
#include <QString>
#include <functional>

#include "interfaces/links/byte_link.h"

// What ends a reply, and how to describe it in a message.
class ReplyEnd {
  public:
    // Finds the end of a whole reply at the front of `buffer`: the number of
    // bytes the reply takes, or -1 while it is not complete.
    using Finder = std::function<qsizetype(const QByteArray& buffer)>;

    // Exactly `count` bytes.
    static ReplyEnd Bytes(qsizetype count);
    // Everything up to and including the first `terminator` ("\r", "\r\n").
    static ReplyEnd Terminator(const QByteArray& terminator);
    // Everything up to and including the first appearance of `prompt`
    // (a host's "]%>" or "Password:").
    static ReplyEnd Prompt(const QByteArray& prompt);
    // The driver's own rule (a frame with a length byte, a checksum).
    static ReplyEnd Predicate(Finder finder, const QString& description);

    // A reply longer than this without ending is a failure (default 64 KiB).
    ReplyEnd& limit(qsizetype bytes);
    qsizetype limit() const { return limit_; }

    // The reply's length at the front of `buffer`, or -1.
    qsizetype find(const QByteArray& buffer) const;
    // "12 bytes", "a reply ending in <CR>", "the prompt ]%>".
    const QString& description() const { return description_; }

  private:
    ReplyEnd(Finder finder, QString description)
        : finder_(std::move(finder)), description_(std::move(description)) {}
    Finder finder_;
    QString description_;
    qsizetype limit_ = 64 * 1024;
};

// How an exchange ended.
enum class ExchangeEnd { Reply, TimedOut, Cancelled, LinkFailed, TooLong, NotSent };

// One exchange's settings: the driver procedure whose name heads every
// message, the time allowed and, where the instrument's documentation has
// one, the time-out message.
class LinkExchange {
  public:
    LinkExchange(ByteLink& link, const QString& procedure, double seconds);

    // The time-out message in place of the default one.
    LinkExchange& timeoutText(const QString& text) {
        timeoutText_ = text;
        return *this;
    }
    LinkExchange& seconds(double seconds) {
        seconds_ = seconds;
        return *this;
    }
    // No message at all, whatever the end: for a driver's best-effort step
    // after a failure it has already reported (putting the beam off a sample
    // over a link that has just misbehaved), where a second message would
    // only repeat the first. ErrorFlag is set as usual.
    LinkExchange& quiet(bool quiet = true) {
        quiet_ = quiet;
        return *this;
    }

    // Writes `request`; false after a message when the link cannot take it.
    bool send(const QByteArray& request);
    // Waits for the reply that `end` describes and takes it into `reply`.
    bool read(const ReplyEnd& end, QByteArray& reply);
    // Both: the request, then its reply.
    bool request(const QByteArray& request, const ReplyEnd& end, QByteArray& reply);
    // Waits until `done` holds, the link failing or the deadline, with the
    // same messages (the driver's condition over the buffer or its state,
    // for instance a login finished in link events). `what` names it in the
    // time-out message.
    bool waitFor(const std::function<bool()>& done, const QString& what);

    // How the last call ended.
    ExchangeEnd lastEnd() const { return end_; }

  private:
    bool fail(ExchangeEnd end, const QString& what, int failuresBefore);

    ByteLink& link_;
    QString procedure_;
    double seconds_;
    QString timeoutText_;
    bool quiet_ = false;
    ExchangeEnd end_ = ExchangeEnd::Reply;
};

// The default time-out text: "No reply from <link> within N seconds
// (waiting for <what>)".
QString ExchangeTimeoutText(const QString& link, double seconds, const QString& what);
