/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of one handler on the event loop: the signal handler
 * writes the signal number as a byte to a socket pair, and a notifier on the other end reads it.
 * The application object must exist before installing, since it owns the notifier.
 */
#include "app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

int signalPipe[2] = {-1, -1};
std::function<void(int)> handler;

// Async-signal-safe: one byte on the pipe and nothing else.
void NoteSignal(int signal) {
    // The interrupted code may still read errno, so the write must not change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void InstallTerminationSignals(std::function<void(int signal)> onSignal) {
    handler = std::move(onSignal);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("vellograph: signal handling");
        // Without the pair, no handler is installed and the signals keep their default action.
        return;
    }
    // lives as long as the application, which deletes it
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1 && handler) handler(byte);
    });
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by a signal are restarted rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
