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
    : link_(link), procedure_(procedure), seconds_(seconds) {}

bool LinkExchange::send(const QByteArray& request) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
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
    if (quiet_) {
        Shell.ErrorFlag = true;
        return false;
    }
    ReportFailure(procedure_, link_.lastError().isEmpty() ? link_.name() + " is not open"
                                                          : link_.lastError());
    Shell.ErrorFlag = true;
    return false;
}

bool LinkExchange::read(const ReplyEnd& end, QByteArray& reply) {
    qsizetype length = -1;
    bool tooLong = false;
    qsizetype checkedSize = -1;
    auto complete = [&] {
        // the finder runs again only when something new has come
        if (link_.bytesAvailable() == checkedSize) return false;
        checkedSize = link_.bytesAvailable();
        length = end.find(link_.received());
        if (length >= 0) return true;
        tooLong = link_.bytesAvailable() > end.limit();
        return tooLong;
    };
    // a link that is not open has nothing more to give than what it holds
    if (!link_.isOpen() && end.find(link_.received()) < 0) {
        Shell.ErrorFlag = false;
        return fail(ExchangeEnd::LinkFailed, end.description(), link_.failureCount());
    }
    if (!waitFor(complete, end.description())) return false;
    if (tooLong) {
        end_ = ExchangeEnd::TooLong;
        const qsizetype received = link_.bytesAvailable();
        // what came cannot be told apart into replies any more: start afresh
        link_.takeAll();
        if (!quiet_)
            ReportFailure(procedure_, "The reply from " + link_.name() + " grew to " +
                                      QString::number(received) + " bytes without " +
                                      end.description());
        Shell.ErrorFlag = true;
        return false;
    }
    reply = link_.take(length);
    return true;
}

bool LinkExchange::request(const QByteArray& request, const ReplyEnd& end, QByteArray& reply) {
    if (!send(request)) return false;
    return read(end, reply);
}

bool LinkExchange::waitFor(const std::function<bool()>& done, const QString& what) {
    Shell.ErrorFlag = false;
    end_ = ExchangeEnd::Reply;
    const int failuresBefore = link_.failureCount();
    bool linkFailed = false;
    const WaitEnd waited = WaitBounded(
        [&] {
            if (done()) return true;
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
        seconds_);
    switch (waited) {
        case WaitEnd::Done:
            if (!linkFailed) return true;
            return fail(ExchangeEnd::LinkFailed, what, failuresBefore);
        case WaitEnd::TimedOut:
            return fail(ExchangeEnd::TimedOut, what, failuresBefore);
        case WaitEnd::Cancelled:
            return fail(ExchangeEnd::Cancelled, what, failuresBefore);
        case WaitEnd::Failed:
            break;
    }
    // the driver's condition failed and has shown its message
    end_ = ExchangeEnd::LinkFailed;
    Shell.ErrorFlag = true;
    return false;
}

bool LinkExchange::fail(ExchangeEnd end, const QString& what, int failuresBefore) {
    end_ = end;
    switch (quiet_ ? ExchangeEnd::Cancelled : end) {
        case ExchangeEnd::TimedOut:
            ReportFailure(procedure_, timeoutText_.isEmpty()
                                          ? ExchangeTimeoutText(link_.name(), seconds_, what)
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
