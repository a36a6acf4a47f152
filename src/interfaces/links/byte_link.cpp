/*
 * Implements the part every driver link shares. Writes pass through the trace to the subclass's
 * writeBytes, and received bytes are traced, buffered and signalled. Failures update the last
 * error, the failure count and its text, which waits compare. The link also tracks exchanges that
 * wait for replies and lets serveWaiters run their conditions. It is freed either in Dispose or
 * when the last exchange on it ends.
 */
#include "interfaces/links/byte_link.h"

#include <algorithm>

#include "interfaces/links/link_trace.h"
#include "shell/failure.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "shell/shell_state.h"

ByteLink::ByteLink(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

bool ByteLink::write(const QByteArray& bytes) {
    if (!isOpen()) {
        lastError_ = name_ + " is not open";
        return false;
    }
    // An empty write succeeds without a trace line or a call to writeBytes.
    if (bytes.isEmpty()) return true;
    LinkTrace(name_, LinkDirection::Sent, bytes);
    return writeBytes(bytes);
}

bool ByteLink::writeSecret(const QByteArray& bytes) {
    if (!isOpen()) {
        lastError_ = name_ + " is not open";
        return false;
    }
    LinkTraceSecret(name_);
    // Watches the trimmed bytes, so an echo without the line ending is still masked in the trace.
    echoMask_.watch(bytes.trimmed());
    return writeBytes(bytes);
}

QByteArray ByteLink::take(qsizetype count) {
    // left() stops at the buffer's end, and remove uses the size actually taken, so a count past
    // the end takes everything.
    const QByteArray front = buffer_.left(count);
    buffer_.remove(0, front.size());
    return front;
}

QByteArray ByteLink::takeAll() {
    QByteArray all;
    // Swapping hands over the bytes without a copy and leaves the buffer empty.
    all.swap(buffer_);
    return all;
}

void ByteLink::clear() {
    discardOutput();
    buffer_.clear();
}

void ByteLink::appendReceived(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    // Only the trace sees the masked copy; the buffer keeps the real bytes.
    LinkTrace(name_, LinkDirection::Received, echoMask_.pass(bytes));
    buffer_.append(bytes);
    lastArrival_ = Clock::now();
    emit dataArrived(bytes.size());
}

void ByteLink::openEpisode() { episodeOpen_ = true; }

void ByteLink::closeEpisode() {
    if (!episodeOpen_) return;
    episodeOpen_ = false;
    IOWriteLog(name_ + ": the instrument answers again");
}

void ByteLink::reportLost(const QString& reason) {
    // Only the first loss counts until resetState clears lost_.
    if (lost_) return;
    lost_ = true;
    // a loss the link shows itself begins the episode; one it leaves to its
    // driver begins it when the driver says so
    if (reportsLoss_) episodeOpen_ = true;
    lastError_ = reason;
    ++failures_;
    failureText_ = reason;
    // Marked shown only when the link reports the loss itself on the next line.
    failureShown_ = reportsLoss_;
    LinkTraceEvent(name_, "lost: " + reason);
    // the beam goes off the sample before the operator reads of the loss
    if (reportsLoss_) ReportInstrumentFailure(name_, reason);
    emit linkLost(reason);
}

void ByteLink::reportError(const QString& text) {
    lastError_ = text;
    ++failures_;
    failureText_ = text;
    failureShown_ = false;
    LinkTraceEvent(name_, "error: " + text);
    emit linkError(text);
}

void ByteLink::noteShownFailure(const QString& text) {
    lastError_ = text;
    ++failures_;
    failureText_ = text;
    failureShown_ = true;
}

void ByteLink::resetState() {
    echoMask_.reset();
    retired_ = false;
    replyMayBeLate_ = false;
    overlongRest_ = false;
    buffer_.clear();
    lastError_.clear();
    lost_ = false;
}

void ByteLink::removeWaiter(Waiter* waiter) {
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

bool ByteLink::busy() const {
    return std::any_of(waiters_.begin(), waiters_.end(), [](const Waiter* w) {
        return !w->satisfied && !w->failed && !w->evaluating;
    });
}

void ByteLink::serveWaiters() {
    // Each condition starts with ErrorFlag clear, so a failure it raises is charged to that
    // waiter. The caller's flag comes back afterwards.
    const bool errorBefore = Shell.ErrorFlag;
    // a copy: a condition may start (and end) an exchange of its own
    const std::vector<Waiter*> waiting = waiters_;
    for (Waiter* w : waiting) {
        if (w->satisfied || w->failed || w->evaluating || !w->condition) continue;
        // Skips a waiter that an earlier condition in this pass removed from the list.
        if (std::find(waiters_.begin(), waiters_.end(), w) == waiters_.end()) continue;
        Shell.ErrorFlag = false;
        w->evaluating = true;
        const bool done = w->condition();
        w->evaluating = false;
        if (Shell.ErrorFlag)
            w->failed = true;
        else if (done)
            w->satisfied = true;
    }
    Shell.ErrorFlag = errorBefore;
}

void ByteLink::endUse() {
    // Deletes only a disposed link whose last exchange has just ended; an owned link just drops
    // the count.
    if (--uses_ > 0 || !disposed_) return;
    delete this;
}

void ByteLink::retire() {
    retired_ = true;
    episodeOpen_ = false;
    close();
}

void ByteLink::Dispose(std::unique_ptr<ByteLink> link) {
    if (!link) return;
    link->close();
    // With no exchange in progress, the unique_ptr frees the link when this returns.
    if (link->uses_ == 0) return;  // freed here
    link->disposed_ = true;
    link.release();  // the last exchange on it frees it
}
