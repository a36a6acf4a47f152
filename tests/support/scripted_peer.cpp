/*
 * Subclasses pass each received chunk to feed, which records it and answers by the rules; deliver
 * sends a reply whole or cut into timed pieces through the subclass's writeRaw.
 */
#include "scripted_peer.h"

#include <QTimer>

void ScriptedPeer::replyTo(const QByteArray& request, const QByteArray& reply, bool once) {
    rules_.append({request, [reply](const QByteArray&) { return reply; }, once});
}

void ScriptedPeer::answerLines(const QByteArray& terminator, Answer answer) {
    rules_.append({terminator, std::move(answer), false});
}

void ScriptedPeer::send(const QByteArray& bytes) {
    if (!bytes.isEmpty()) writeRaw(bytes);
}

void ScriptedPeer::sendLater(const QByteArray& bytes, int milliseconds) {
    QTimer::singleShot(milliseconds, this, [this, bytes] { send(bytes); });
}

void ScriptedPeer::sendGarbage(int count, int first) {
    QByteArray noise;
    // Values wrap past 255: count 3 from 0xfe gives 0xfe, 0xff, 0x00.
    for (int i = 0; i < count; ++i) noise += static_cast<char>((first + i) & 0xff);
    send(noise);
}

void ScriptedPeer::feed(const QByteArray& bytes) {
    all_ += bytes;
    pending_ += bytes;
    emit bytesReceived();
    if (silent_) return;
    // Rules are tried in the order added and the scan restarts after each answer, so a chunk
    // holding two requests gets two replies; bytes before a match are consumed with it.
    for (bool answered = true; answered;) {
        answered = false;
        for (Rule& rule : rules_) {
            if (rule.once && rule.used) continue;
            const qsizetype at = pending_.indexOf(rule.request);
            if (at < 0) continue;
            const qsizetype end = at + rule.request.size();
            const QByteArray request = pending_.left(end);
            pending_.remove(0, end);
            rule.used = true;
            deliver(rule.answer(request));
            answered = true;
            break;
        }
    }
}

void ScriptedPeer::deliver(const QByteArray& reply) {
    if (reply.isEmpty()) return;
    if (pieceSize_ <= 0) {
        if (replyDelay_ > 0)
            sendLater(reply, replyDelay_);
        else
            send(reply);
        return;
    }
    int delay = replyDelay_;
    // With pieces of 4 bytes, gap 1 and delay 0, a 10-byte reply goes as 4, 4 and 2 bytes at 0, 1
    // and 2 ms.
    for (qsizetype at = 0; at < reply.size(); at += pieceSize_) {
        sendLater(reply.mid(at, pieceSize_), delay);
        delay += pieceGap_;
    }
}
