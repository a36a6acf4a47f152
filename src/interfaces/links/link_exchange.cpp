#include "interfaces/links/link_exchange.h"

#include <algorithm>
#include <cmath>

#include <poll.h>

#include "interfaces/links/link_trace.h"
#include "shell/clock.h"
#include "shell/bounded_wait.h"
#include "shell/failure.h"
#include "shell/shell_state.h"

namespace {

qsizetype ThroughFirst(const QByteArray& buffer, const QByteArray& mark) {
    if (mark.isEmpty()) return -1;
    const qsizetype at = buffer.indexOf(mark);
    return at < 0 ? -1 : at + mark.size();
}

// Between two turns of the event loop the wait rests on the link itself,
// for at most a millisecond: bytes arriving end the rest at once, and the
// program does not spin a core while an instrument takes its time. Only
// the link is looked at, nothing is read: the event loop reads it next.
void RestOnLink(const ByteLink& link) {
    if (Clock::isManual()) return;
    const int fd = link.descriptor();
    if (fd < 0) return;
    pollfd ready{fd, POLLIN, 0};
    ::poll(&ready, 1, 1);
}

}  // namespace

ReplyEnd ReplyEnd::Bytes(qsizetype count) {
    const qsizetype n = std::max<qsizetype>(count, 0);
    ReplyEnd end([n](const QByteArray& buffer) { return buffer.size() >= n ? n : -1; },
                 QString::number(n) + (n == 1 ? " byte" : " bytes"));
    end.limit_ = std::max(end.limit_, n);
    return end;
}

ReplyEnd ReplyEnd::Terminator(const QByteArray& terminator) {
    return ReplyEnd([terminator](const QByteArray& buffer) { return ThroughFirst(buffer, terminator); },
                    "a reply ending in " + LinkTraceText(terminator));
}

ReplyEnd ReplyEnd::Prompt(const QByteArray& prompt) {
    return ReplyEnd([prompt](const QByteArray& buffer) { return ThroughFirst(buffer, prompt); },
                    "the prompt " + LinkTraceText(prompt));
}

ReplyEnd ReplyEnd::Predicate(Finder finder, const QString& description) {
    return ReplyEnd(std::move(finder), description);
}

qsizetype BoundedLineLength(const QByteArray& buffer, char terminator, qsizetype maxLength) {
    const qsizetype end = buffer.indexOf(terminator);
    if (end >= 0 && end <= maxLength) return end + 1;
    if (buffer.size() > maxLength) return maxLength + 1;
    return -1;
}

std::optional<QByteArray> BoundedLineContent(const QByteArray& taken, char terminator) {
    if (!taken.endsWith(terminator)) return std::nullopt;
    return taken.chopped(1);
}

ReplyEnd& ReplyEnd::limit(qsizetype bytes) {
    limit_ = std::max<qsizetype>(bytes, 1);
    return *this;
}

qsizetype ReplyEnd::find(const QByteArray& buffer) const {
    if (!finder_) return -1;
    const qsizetype n = finder_(buffer);
    // a finder that claims more than there is has not found a reply
    if (n < 0 || n > buffer.size()) return -1;
    return n;
}

QString ExchangeTimeoutText(const QString& link, double seconds, const QString& what) {
    const long rounded = std::lround(seconds);
    return "No reply from " + link + " within " + QString::number(rounded) +
           (rounded == 1 ? " second" : " seconds") + " (waiting for " + what + ")";
}

LinkExchange::LinkExchange(ByteLink& link, const QString& procedure, double seconds)
    : link_(link), procedure_(procedure), seconds_(seconds), created_(Clock::now()) {
    link_.beginUse();
}

LinkExchange::~LinkExchange() { link_.endUse(); }

double LinkExchange::deadlineSeconds() const {
    const double remaining = deadline_ ? std::max(0.0, *deadline_ - Clock::now()) : seconds_;
    return BeamOffRunning() ? std::min(remaining, BeamOffWaitSeconds) : remaining;
}

double LinkExchange::remainingSeconds() const {
    // a device that has failed already is only probed until it answers again
    return link_.episodeOpen() ? std::min(deadlineSeconds(), ByteLink::QuietProbeSeconds)
                               : deadlineSeconds();
}

double LinkExchange::turnSeconds() const {
    return std::max(remainingSeconds(), kDefaultInstrumentWaitSeconds);
}

double LinkExchange::timeoutSeconds() const {
    return deadline_ ? std::max(0.0, *deadline_ - created_) : seconds_;
}

bool LinkExchange::awaitTurn() {
    link_.serveWaiters();
    if (!link_.busy()) return true;
    const int failuresBefore = link_.failureCount();
    bool linkFailed = false;
    // the turn comes when the exchange before ends, itself bounded: a short
    // exchange of our own (a request sent without a reply) still waits for it
    const WaitEnd waited = WaitBounded(
        [&] {
            link_.serveWaiters();
            if (!link_.busy() || link_.disposed()) return true;
            if (link_.failureCount() != failuresBefore || link_.lost()) {
                linkFailed = true;
                return true;
            }
            RestOnLink(link_);
            return false;
        },
        turnSeconds());
    const QString what = QStringLiteral("the end of an earlier exchange");
    if (link_.disposed()) return closedUnderWait();
    if (waited == WaitEnd::Done && !linkFailed) {
        Shell.ErrorFlag = false;
        return true;
    }
    if (waited == WaitEnd::TimedOut) {
        // the device has not failed: another exchange holds it too long
        end_ = ExchangeEnd::TimedOut;
        if (!quiet_) {
            TakeBeamOffBeforeReport();
            ReportFailure(procedure_, ExchangeTimeoutText(link_.name(), turnSeconds(), what));
        }
        Shell.ErrorFlag = true;
        return false;
    }
    return failedWait(waited, what, failuresBefore);
}

bool LinkExchange::dropLateReplies() {
    if (!link_.repliesCarryNoIdentity()) return true;
    auto drop = [&] {
        if (link_.bytesAvailable() == 0) return;
        LinkTraceEvent(link_.name(), "dropped a late reply: " + LinkTraceText(link_.received()));
        link_.takeAll();
    };
    drop();
    if (!link_.replyMayBeLate()) return true;
    link_.setReplyMayBeLate(false);
    const double quietFrom = Clock::now();
    const WaitEnd waited = WaitBounded(
        [&] {
            drop();
            const double since = std::max(quietFrom, link_.lastArrival());
            if (Clock::now() - since >= ByteLink::LateReplyQuietSeconds) return true;
            RestOnLink(link_);
            return false;
        },
        ByteLink::LateReplyDrainSeconds);
    drop();
    // the rest of a reply that ran past its limit has gone with the rest
    link_.setOverlongRest(false);
    if (waited == WaitEnd::Cancelled) return fail(ExchangeEnd::Cancelled, {}, link_.failureCount());
    // a link that never falls quiet is read as it is: its replies will show
    Shell.ErrorFlag = false;
    return true;
}

bool LinkExchange::send(const QByteArray& request) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
    episodeBefore_ = link_.episodeOpen();
    if (!awaitTurn()) return false;
    if (!dropLateReplies()) return false;
    const int failuresBefore = link_.failureCount();
    if (link_.write(request)) return true;
    // a write the link refused because of a failure it has shown (a full
    // output buffer on the serial line) is not shown twice
    if (link_.failureCount() != failuresBefore && link_.failureShown()) {
        end_ = ExchangeEnd::NotSent;
        Shell.ErrorFlag = true;
        return false;
    }
    end_ = ExchangeEnd::NotSent;
    // a link that is gone has said so once: the episode goes on quietly
    const bool gone = link_.lost() || !link_.isOpen();
    if (quiet_ || (gone && link_.episodeOpen())) {
        Shell.ErrorFlag = true;
        return false;
    }
    if (gone) link_.openEpisode();
    TakeBeamOffBeforeReport();
    ReportFailure(procedure_, link_.lastError().isEmpty() ? link_.name() + " is not open"
                                                          : link_.lastError());
    Shell.ErrorFlag = true;
    return false;
}

// Takes a whole reply off the front of `link`'s buffer: its length, 0 when
// it is not whole yet, or -(what had come) when it grew beyond its limit
// (what came cannot be told apart into replies any more: it is dropped, and
// so is the rest of it up to its end, as it comes).
static qsizetype TakeWhole(ByteLink& link, const ReplyEnd& end, QByteArray& reply) {
    qsizetype length = end.find(link.received());
    if (length >= 0 && link.overlongRest()) {
        link.take(length);
        link.setOverlongRest(false);
        length = end.find(link.received());
    }
    if (length >= 0) {
        reply = link.take(length);
        return std::max<qsizetype>(length, 1);
    }
    if (link.bytesAvailable() <= end.limit()) return 0;
    const qsizetype received = link.bytesAvailable();
    link.takeAll();
    if (link.overlongRest()) return 0;  // the same reply still running on: said already
    link.setOverlongRest(true);
    return -received;
}

bool LinkExchange::tooLong(const ReplyEnd& end, qsizetype received) {
    end_ = ExchangeEnd::TooLong;
    // the rest of what ran past its limit may still be on its way
    link_.setReplyMayBeLate(true);
    if (!quiet_) {
        TakeBeamOffBeforeReport();
        ReportFailure(procedure_, "The reply from " + link_.name() + " grew to " +
                                      QString::number(received) + " bytes without " +
                                      end.description());
    }
    Shell.ErrorFlag = true;
    return false;
}

bool LinkExchange::take(const ReplyEnd& end, QByteArray& reply) {
    end_ = ExchangeEnd::Reply;
    const qsizetype taken = TakeWhole(link_, end, reply);
    return taken < 0 ? tooLong(end, -taken) : taken > 0;
}

bool LinkExchange::read(const ReplyEnd& end, QByteArray& reply) {
    qsizetype taken = 0;
    qsizetype checkedSize = -1;
    // The reply is taken off the link as soon as it is whole, also when the
    // condition is asked by an exchange that waits its turn meanwhile.
    auto complete = [&] {
        if (taken != 0) return true;
        // the finder runs again only when something new has come
        if (link_.bytesAvailable() == checkedSize) return false;
        checkedSize = link_.bytesAvailable();
        taken = TakeWhole(link_, end, reply);
        return taken != 0;
    };
    // a link that is not open has nothing more to give than what it holds
    if (!link_.isOpen() && end.find(link_.received()) < 0) {
        Shell.ErrorFlag = false;
        return fail(ExchangeEnd::LinkFailed, end.description(), link_.failureCount());
    }
    if (!wait(complete, end.description(), true)) return false;
    return taken < 0 ? tooLong(end, -taken) : true;
}

bool LinkExchange::request(const QByteArray& request, const ReplyEnd& end, QByteArray& reply) {
    if (!send(request)) return false;
    return read(end, reply);
}

bool LinkExchange::waitFor(const std::function<bool()>& done, const QString& what) {
    return wait(done, what, false);
}

bool LinkExchange::wait(const std::function<bool()>& done, const QString& what, bool forReply) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
    episodeBefore_ = link_.episodeOpen();
    // a wait for a reply takes its turn on the link and holds it until the
    // reply has come; a wait for anything else (a login finished in link
    // events) leaves the link to whatever brings it about
    if (forReply && !awaitTurn()) return false;
    const int failuresBefore = link_.failureCount();
    bool linkFailed = false;
    bool closedUnder = false;
    ByteLink::Waiter self;
    self.condition = done;
    struct Registration {
        ByteLink& link;
        ByteLink::Waiter* waiter;
        ~Registration() {
            if (waiter) link.removeWaiter(waiter);
        }
    } registration{link_, forReply ? &self : nullptr};
    if (forReply) link_.addWaiter(&self);
    const WaitEnd waited = WaitBounded(
        [&] {
            // answered while another exchange waited its turn inside our wait
            if (self.satisfied) return true;
            if (self.failed) {
                Shell.ErrorFlag = true;
                return false;
            }
            self.evaluating = true;
            const bool met = done();
            self.evaluating = false;
            if (met) return true;
            if (link_.disposed()) {
                closedUnder = true;
                return true;
            }
            // bytes that came before the link failed are still read above;
            // a link still connecting is not a failure (a wait for the connection)
            if (link_.failureCount() != failuresBefore || link_.lost()) {
                linkFailed = true;
                return true;
            }
            // unread bytes already waiting wake the rest at once
            RestOnLink(link_);
            return false;
        },
        // a condition of the driver's own (a login with bounds of its own)
        // has its whole time: only a reply is a probe of a silent device
        forReply ? remainingSeconds() : deadlineSeconds());
    // the wait is over: what follows (the beam put off, a message) may use the link
    link_.removeWaiter(&self);
    if (closedUnder) return closedUnderWait();
    if (waited == WaitEnd::Done && !linkFailed) {
        link_.closeEpisode();
        return true;
    }
    return failedWait(waited, what, failuresBefore);
}

bool LinkExchange::failedWait(WaitEnd waited, const QString& what, int failuresBefore) {
    switch (waited) {
        case WaitEnd::Done:  // ended by the link failing under it
            return fail(ExchangeEnd::LinkFailed, what, failuresBefore);
        case WaitEnd::TimedOut:
            return fail(ExchangeEnd::TimedOut, what, failuresBefore);
        case WaitEnd::Cancelled:
            return fail(ExchangeEnd::Cancelled, what, failuresBefore);
        case WaitEnd::Failed:
            break;
    }
    // the condition failed and has shown its message
    end_ = ExchangeEnd::LinkFailed;
    Shell.ErrorFlag = true;
    return false;
}

bool LinkExchange::send(const QByteArray& request, ReplyMailbox& mailbox, const QString& key,
                        const std::function<void()>& fileWaiting) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
    episodeBefore_ = link_.episodeOpen();
    if (!awaitTurn()) return false;
    if (fileWaiting) {
        for (qsizetype before = -1; link_.bytesAvailable() > 0 && link_.bytesAvailable() != before;) {
            before = link_.bytesAvailable();
            fileWaiting();
            if (Shell.ErrorFlag) {
                end_ = ExchangeEnd::LinkFailed;
                return false;
            }
        }
    }
    mailbox.expect(key);
    if (send(request)) return true;
    mailbox.forget(key);
    return false;
}

bool LinkExchange::rest(double seconds, const std::function<bool()>& settled) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
    episodeBefore_ = link_.episodeOpen();
    const double until = Clock::now() + std::min(std::max(0.0, seconds), remainingSeconds());
    const int failuresBefore = link_.failureCount();
    bool linkFailed = false;
    const WaitEnd waited = WaitBounded(
        [&] {
            if (settled && settled()) return true;
            if (Shell.ErrorFlag) return false;
            if (link_.disposed()) return true;
            if (link_.failureCount() != failuresBefore) {
                linkFailed = true;
                return true;
            }
            return Clock::now() >= until;
        },
        std::max(0.0, until - Clock::now()) + 1.0);
    if (link_.disposed()) return closedUnderWait();
    if (waited == WaitEnd::Failed) {
        end_ = ExchangeEnd::LinkFailed;
        Shell.ErrorFlag = true;
        return false;
    }
    if (waited == WaitEnd::Cancelled) return fail(ExchangeEnd::Cancelled, {}, failuresBefore);
    if (linkFailed) return fail(ExchangeEnd::LinkFailed, "the device to take its command", failuresBefore);
    Shell.ErrorFlag = false;
    return true;
}

bool LinkExchange::awaitReply(ReplyMailbox& mailbox, const QString& key,
                              const std::function<void()>& fileWaiting, QByteArray& reply,
                              const QString& what) {
    if (!mailbox.expecting(key) && !mailbox.has(key)) mailbox.expect(key);
    const bool got = wait(
        [&] {
            if (std::optional<QByteArray> filed = mailbox.take(key)) {
                reply = std::move(*filed);
                return true;
            }
            if (fileWaiting) fileWaiting();
            if (Shell.ErrorFlag) return false;
            if (std::optional<QByteArray> filed = mailbox.take(key)) {
                reply = std::move(*filed);
                return true;
            }
            return false;
        },
        what, true);
    if (!got) mailbox.forget(key);
    return got;
}

bool LinkExchange::closedUnderWait() {
    // the interface closed while this waited (the program ends): nothing to say
    end_ = ExchangeEnd::LinkFailed;
    Shell.ErrorFlag = true;
    return false;
}

bool LinkExchange::fail(ExchangeEnd end, const QString& what, int failuresBefore) {
    end_ = end;
    // the reply waited for may still come, after its wait
    if (end == ExchangeEnd::TimedOut || end == ExchangeEnd::Cancelled) link_.setReplyMayBeLate(true);
    const bool deviceFailed = end == ExchangeEnd::TimedOut || end == ExchangeEnd::LinkFailed;
    // the device has been silent or gone since a failure that was shown:
    // this one is part of the same episode
    const bool quiet = quiet_ || (deviceFailed && episodeBefore_);
    // only a failure that is shown begins an episode
    if (deviceFailed && !quiet_) link_.openEpisode();
    // a failure of the instrument takes the beam off the sample before its
    // message; Cancel shows nothing and leaves the beam to what the operator
    // does next (Stop puts it back to its default state)
    if (!quiet && end != ExchangeEnd::Cancelled) TakeBeamOffBeforeReport();
    switch (quiet ? ExchangeEnd::Cancelled : end) {
        case ExchangeEnd::TimedOut:
            ReportFailure(procedure_, timeoutText_.isEmpty()
                                          ? ExchangeTimeoutText(link_.name(), timeoutSeconds(), what)
                                          : timeoutText_);
            break;
        case ExchangeEnd::LinkFailed: {
            const bool newFailure = link_.failureCount() != failuresBefore;
            if (newFailure && link_.failureShown()) break;
            QString text = newFailure ? link_.failureText() : link_.lastError();
            if (text.isEmpty()) text = link_.name() + " is not open";
            ReportFailure(procedure_, text);
            break;
        }
        default:
            break;
    }
    Shell.ErrorFlag = true;
    return false;
}

bool ReportLinkUnavailable(ByteLink& link, const QString& procedure, const QString& text) {
    if (!text.isEmpty() && !link.episodeOpen()) {
        link.openEpisode();
        ReportInstrumentFailure(procedure, text);
    }
    Shell.ErrorFlag = true;
    return false;
}
