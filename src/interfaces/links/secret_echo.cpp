/*
 * Replaces the watched password with eight asterisks where it stands at a line start and ends in
 * CR or LF. A tail that may still be the start of the echo is held until the next bytes arrive.
 * previous_ carries the last passed byte across calls, and seen_ limits how long a watch lasts.
 */
#include "interfaces/links/secret_echo.h"

namespace {

bool StartsALine(char previous) {
    return previous == '\n' || previous == '\r' || previous == ' ' || previous == ':';
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void SecretEchoMask::watch(const QByteArray& secret) {
    reset();
    secret_ = secret;
}

void SecretEchoMask::reset() {
    secret_.clear();
    held_.clear();
    previous_ = '\n';
    seen_ = 0;
}

void SecretEchoMask::stop() {
    secret_.clear();
    seen_ = 0;
}

QByteArray SecretEchoMask::flush() {
    QByteArray rest;
    rest.swap(held_);
    return rest;
}

QByteArray SecretEchoMask::pass(const QByteArray& bytes) {
    if (secret_.isEmpty()) return flush() + bytes;
    const QByteArray text = held_ + bytes;
    held_.clear();
    seen_ += bytes.size();
    const qsizetype n = secret_.size();
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // secret_ is checked again on each pass because a mask clears it partway through the loop.
        if (!secret_.isEmpty() && StartsALine(previous_)) {
            const qsizetype left = text.size() - i;
            // Example: for secret "abc", the tail "ab" is held and "ax" passes. Even a full "abc"
            // waits for the line end that must follow it.
            if (left <= n) {
                // all that is left may be the start of the echo: wait for more
                if (secret_.startsWith(QByteArrayView(text).sliced(i))) {
                    held_ = text.mid(i);
                    break;
                }
            } else if (QByteArrayView(text).sliced(i, n) == secret_ && IsLineEnd(text.at(i + n))) {
                out += "********";
                i += n;
                previous_ = '*';
                stop();
                continue;
            }
        }
        previous_ = text.at(i);
        out += text.at(i);
        ++i;
    }
    // a watch that has seen plenty without an echo ends; what it holds is no echo
    if (!secret_.isEmpty() && seen_ > WatchBytes) {
        stop();
        out += flush();
    }
    return out;
}
