/*
 * Keeps a reply only while its key is expected. A reply that arrives after forget or reset is
 * counted in dropped_ and traced instead of kept.
 */
#include "interfaces/links/reply_mailbox.h"

#include "interfaces/links/link_trace.h"

void ReplyMailbox::expect(const QString& key) { expected_.insert(key); }

void ReplyMailbox::forget(const QString& key) {
    expected_.remove(key);
    replies_.remove(key);
}

bool ReplyMailbox::file(const QString& key, const QByteArray& reply) {
    if (!expected_.contains(key)) {
        ++dropped_;
        LinkTraceEvent(linkName_.isEmpty() ? QStringLiteral("link") : linkName_,
                       "dropped a late reply (" + key + "): " + LinkTraceText(reply));
        return false;
    }
    replies_.insert(key, reply);
    return true;
}

std::optional<QByteArray> ReplyMailbox::take(const QString& key) {
    const auto found = replies_.find(key);
    if (found == replies_.end()) return std::nullopt;
    // Taking a reply also ends its expectation, so a duplicate reply that arrives afterwards is
    // dropped.
    QByteArray reply = std::move(found.value());
    replies_.erase(found);
    expected_.remove(key);
    return reply;
}

void ReplyMailbox::reset() {
    expected_.clear();
    replies_.clear();
}
