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
// One exchange at a time per link: an exchange that starts while another
// waits on the same link for its reply (a window event served inside that
// wait) waits its turn, within its own deadline and Cancel, and never takes
// the waiting one's reply: that is taken aside for its owner as it comes.
// The link stays alive while an exchange on it runs (ByteLink::Dispose).
//
// The deadline is relative (`seconds`, counted from the start of each wait)
// or absolute (`until`, a time of the clock service), for a driver whose
// operation has one deadline over several waits.
//
// No driver writes a polling loop of its own: anything that waits for bytes
// goes through here.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "interfaces/links/byte_link.h"
#include "interfaces/links/reply_mailbox.h"
#include "shell/bounded_wait.h"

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
    ~LinkExchange();
    LinkExchange(const LinkExchange&) = delete;
    LinkExchange& operator=(const LinkExchange&) = delete;

    // The time-out message in place of the default one.
    LinkExchange& timeoutText(const QString& text) {
        timeoutText_ = text;
        return *this;
    }
    LinkExchange& seconds(double seconds) {
        seconds_ = seconds;
        deadline_.reset();
        return *this;
    }
    // An absolute deadline on the clock service (Clock::now() based): every
    // wait of this exchange ends by then.
    LinkExchange& until(double deadline) {
        deadline_ = deadline;
        return *this;
    }
    // The time a wait for a reply starting now may take (a device in an
    // episode is only probed briefly).
    double remainingSeconds() const;
    // The time until the deadline, as the beam-off bounds it.
    double deadlineSeconds() const;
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
    // Writes a request whose reply will carry `key`: what is already waiting
    // on the link is filed first (`fileWaiting`, the driver's framing, which
    // takes whole replies off the link into the mailbox), so a late reply
    // for `key` is dropped before the key is expected again.
    bool send(const QByteArray& request, ReplyMailbox& mailbox, const QString& key,
              const std::function<void()>& fileWaiting);
    // Waits until the reply filed under `key` in `mailbox` has come and takes
    // it into `reply`. `fileWaiting` is asked whenever the wait looks. A wait
    // that ends without its reply forgets the key, so a reply that comes
    // later is dropped, not read as the answer to the next request with it.
    bool awaitReply(ReplyMailbox& mailbox, const QString& key,
                    const std::function<void()>& fileWaiting, QByteArray& reply,
                    const QString& what);

    // Takes the reply that `end` describes if it is whole in the buffer
    // now, without waiting: true with the reply; false when it is not
    // whole yet (ErrorFlag untouched), or when it has grown beyond its limit
    // (dropped, the message shown, ErrorFlag set, lastEnd() TooLong).
    bool take(const ReplyEnd& end, QByteArray& reply);

    // Gives the device `seconds` to take what it was sent (a command that
    // is not answered), within the exchange's deadline, with the event loop
    // running. `settled`, when given, ends it early once it holds (what the
    // device was given the time for has come); a `settled` that sets
    // ErrorFlag ends it as a failure. Cancel ends it early (false, ErrorFlag
    // set, no message); so does the link failing (with its message, as any
    // wait). Running out of time is no failure.
    bool rest(double seconds, const std::function<bool()>& settled = {});

    // How the last call ended.
    ExchangeEnd lastEnd() const { return end_; }

  private:
    bool fail(ExchangeEnd end, const QString& what, int failuresBefore);
    bool tooLong(const ReplyEnd& end, qsizetype received);
    bool closedUnderWait();
    // The end of a wait on the link that did not get what it waited for: the
    // link failed under it (`waited` is Done), it timed out, Cancel ended it,
    // or its condition failed with a message of its own.
    bool failedWait(WaitEnd waited, const QString& what, int failuresBefore);
    // waitFor, and the waits for a reply (read, awaitReply), which hold the
    // link's turn until their reply has come
    bool wait(const std::function<bool()>& done, const QString& what, bool forReply);
    // Waits until no other exchange waits on the link; false after the
    // failure (a time-out, Cancel, the link failing).
    bool awaitTurn();
    // On a link whose replies carry no identity: drops what is waiting, and
    // after a wait that ended without its reply, what comes until the link
    // has been quiet briefly.
    bool dropLateReplies();
    double timeoutSeconds() const;
    // How long a wait for the turn may last: the exchange's own time, and
    // never less than the program's default instrument wait.
    double turnSeconds() const;

    ByteLink& link_;
    QString procedure_;
    double seconds_;
    std::optional<double> deadline_;
    bool episodeBefore_ = false;
    double created_;
    QString timeoutText_;
    bool quiet_ = false;
    ExchangeEnd end_ = ExchangeEnd::Reply;
};

// How much of the front of `buffer` one line of at most `maxLength`
// characters takes: through the first `terminator` when it comes within
// them, else the first maxLength + 1 characters (a line too long, taken so
// that the driver can say so); -1 while neither. A driver whose lines have
// a length limit reads them with a ReplyEnd::Predicate over this.
qsizetype BoundedLineLength(const QByteArray& buffer, char terminator, qsizetype maxLength);
// The line such a read took, without its terminator; none when it was a
// line too long (taken without its terminator).
std::optional<QByteArray> BoundedLineContent(const QByteArray& taken, char terminator);

// The default time-out text: "No reply from <link> within N seconds
// (waiting for <what>)".
QString ExchangeTimeoutText(const QString& link, double seconds, const QString& what);

// While the beam is put off after a failure, a wait lasts at most this: the
// beam-off is one short exchange, and the failure's message waits for it.
inline constexpr double BeamOffWaitSeconds = 5.0;

// A link that cannot carry an exchange now (a session that is gone and could
// not be brought back): says so once an episode (ByteLink::openEpisode),
// the beam off first, in a warning titled `procedure`; later calls fail
// quietly until the device answers again. An empty text (Cancel) shows
// nothing and begins no episode. Returns false with ErrorFlag set.
bool ReportLinkUnavailable(ByteLink& link, const QString& procedure, const QString& text);
