#include "interfaces/links/byte_link.h"

#include "interfaces/links/link_trace.h"
#include "shell/failure.h"

ByteLink::ByteLink(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

bool ByteLink::write(const QByteArray& bytes) {
    if (!isOpen()) {
        lastError_ = name_ + " is not open";
        return false;
    }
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
    echoMask_.watch(bytes.trimmed());
    return writeBytes(bytes);
}

QByteArray ByteLink::take(qsizetype count) {
    const QByteArray front = buffer_.left(count);
    buffer_.remove(0, front.size());
    return front;
}

QByteArray ByteLink::takeAll() {
    QByteArray all;
    all.swap(buffer_);
    return all;
}

void ByteLink::clear() {
    discardOutput();
    buffer_.clear();
}

void ByteLink::appendReceived(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    LinkTrace(name_, LinkDirection::Received, echoMask_.pass(bytes));
    buffer_.append(bytes);
    emit dataArrived(bytes.size());
}

void ByteLink::reportLost(const QString& reason) {
    if (lost_) return;
    lost_ = true;
    lastError_ = reason;
    ++failures_;
    failureText_ = reason;
    failureShown_ = reportsLoss_;
    LinkTraceEvent(name_, "lost: " + reason);
    if (reportsLoss_) ReportFailure(name_, reason);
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
    buffer_.clear();
    lastError_.clear();
    lost_ = false;
}
