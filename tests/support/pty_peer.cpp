/*
 * Bytes the program writes to the terminal side reach the script through feed; replies return
 * through the same pseudo-terminal.
 */
#include "pty_peer.h"

PtyPeer::PtyPeer(QObject* parent) : ScriptedPeer(parent) {
    connect(&pty_, &InstrumentPty::readable, this, [this] {
        const QByteArray bytes = pty_.readAvailable();
        if (!bytes.isEmpty()) feed(bytes);
    });
}

PtyPeer::~PtyPeer() { closeNow(); }

void PtyPeer::closeNow() { pty_.close(); }

void PtyPeer::writeRaw(const QByteArray& bytes) { pty_.write(bytes); }
