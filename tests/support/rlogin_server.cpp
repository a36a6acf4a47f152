/*
 * Collects the rlogin opening byte by byte, answers it, then hands leftover and later bytes to the
 * script.
 */
#include "rlogin_server.h"

void RloginServer::incoming(const QByteArray& bytes) {
    if (openingComplete()) return feed(bytes);
    QByteArray rest = bytes;
    while (!rest.isEmpty() && !openingComplete()) {
        const char c = rest.at(0);
        rest.remove(0, 1);
        opening_ += c;
        if (c == '\0') {
            fields_ = opening_.split('\0');
            // Each NUL ends a field, so four NULs give four fields and complete the opening.
            fields_.removeLast();  // after the closing NUL
        }
    }
    if (!openingComplete()) return;
    if (!refusal_.isEmpty()) return writeRaw(refusal_);
    if (!acknowledges_) return;
    writeRaw(QByteArray(1, '\0') + greeting_);
    if (!rest.isEmpty()) feed(rest);
}
