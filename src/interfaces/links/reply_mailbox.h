#pragma once
// Replies that carry their identity (a command number, a keyword and a unit)
// are filed here by that identity, the key, until the operation that waits
// for them takes them. A request that goes out says which key its reply will
// carry (`expect`); a reply for a key nobody expects any more (its wait timed
// out or was cancelled, the interface was cleared) is dropped when it comes,
// with a trace line in debug mode, so a late reply never answers a later
// request. A reply that comes twice before it is taken replaces the first.
//
// One mailbox per link: it lives beside the link in the driver and is emptied
// with it.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class ReplyMailbox {
  public:
    // `linkName` heads the trace line of a dropped reply ("CommSerialPort").
    explicit ReplyMailbox(QString linkName = {}) : linkName_(std::move(linkName)) {}
    void setLinkName(const QString& name) { linkName_ = name; }

    // A request went out whose reply will carry `key`.
    void expect(const QString& key);
    // Nobody waits for `key` any more: a reply that is filed already is
    // dropped, and so is one that comes later.
    void forget(const QString& key);
    bool expecting(const QString& key) const { return expected_.contains(key); }

    // Files `reply` under `key`; true when it is kept. A reply for a key
    // nobody expects is dropped (trace line "<link> dropped a late reply
    // (<key>): <bytes>" in debug mode) and the result is false.
    bool file(const QString& key, const QByteArray& reply);
    // Whether a reply for `key` is waiting.
    bool has(const QString& key) const { return replies_.contains(key); }
    // Takes the reply for `key` (the key is then no longer expected), or
    // nothing when none has come.
    std::optional<QByteArray> take(const QString& key);

    // Drops the replies filed and not taken (the link was cleared); the
    // requests still outstanding keep their keys.
    void clear() { replies_.clear(); }
    // Forgets every reply and every expectation (the interface opens anew).
    void reset();
    bool empty() const { return replies_.isEmpty(); }
    // Replies dropped since the mailbox was made (for the tests).
    int droppedCount() const { return dropped_; }

  private:
    QString linkName_;
    QSet<QString> expected_;
    QHash<QString, QByteArray> replies_;
    int dropped_ = 0;
};
