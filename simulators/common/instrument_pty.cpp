/*
 * Opens a pseudo-terminal's master end non-blocking and keeps its terminal end open as well. It
 * sets the line raw and emits readable whenever the master has bytes. readAvailable drains the
 * master until it would block, and write pushes every byte, polling when the buffer is full. close
 * drops the notifier first, then both descriptors.
 */
#include "instrument_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>

namespace {
constexpr int kFullBufferWaitMs = 1000;
}

InstrumentPty::InstrumentPty(QObject* parent) : QObject(parent) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    // path_ is set before the raw-mode step, so devicePath() is known even when tcgetattr fails.
    path_ = QString::fromLocal8Bit(ptsname(master_));
    // On failure open gives -1, which close() then skips.
    keeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    // no echo, no line editing, no character translation: the bytes as sent
    termios raw{};
    if (tcgetattr(master_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &InstrumentPty::readable);
}

InstrumentPty::~InstrumentPty() { close(); }

void InstrumentPty::close() {
    notifier_.reset();
    if (master_ >= 0) ::close(master_);
    if (keeper_ >= 0) ::close(keeper_);
    master_ = -1;
    keeper_ = -1;
}

QByteArray InstrumentPty::readAvailable() {
    QByteArray bytes;
    if (master_ < 0) return bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, n);
            continue;
        }
        // EINTR retries; EAGAIN (nothing left) and a read of 0 end the drain with what was
        // gathered so far.
        if (n < 0 && errno == EINTR) continue;
        // EIO: no terminal side at all any more; nothing will come, so stop
        // being woken for it
        if (n < 0 && errno == EIO && notifier_) notifier_->setEnabled(false);
        return bytes;
    }
}

void InstrumentPty::write(const QByteArray& bytes) {
    if (master_ < 0) return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd writable{master_, POLLOUT, 0};
            // Waits at most kFullBufferWaitMs for room; on a timeout or a poll error the unwritten
            // rest is dropped.
            if (::poll(&writable, 1, kFullBufferWaitMs) <= 0) return;
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}
