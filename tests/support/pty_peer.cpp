#include "pty_peer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

PtyPeer::PtyPeer(QObject* parent) : ScriptedPeer(parent) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(ptsname(master_));
    // holding the terminal side open keeps the instrument's side readable
    // while the program has it closed (it never reads from this one)
    keeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios raw{};
    if (tcgetattr(master_, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPeer::readMaster);
}

PtyPeer::~PtyPeer() { closeNow(); }

void PtyPeer::closeNow() {
    notifier_.reset();
    if (master_ >= 0) ::close(master_);
    if (keeper_ >= 0) ::close(keeper_);
    master_ = -1;
    keeper_ = -1;
}

void PtyPeer::writeRaw(const QByteArray& bytes) {
    if (master_ < 0) return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
}

void PtyPeer::readMaster() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            feed(QByteArray(chunk, n));
            continue;
        }
        if (n < 0 && errno == EIO && notifier_) notifier_->setEnabled(false);
        return;
    }
}
