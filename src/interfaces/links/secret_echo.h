#pragma once
// Keeps the echo of a password out of the traces of what a link receives.
// A far end that echoes what it is typed sends the password back, perhaps a
// few bytes at a time; the trace of received bytes passes through here, which
// puts "********" where the echo stands and holds back a tail that may still
// turn out to be its start until the next bytes tell.
//
// Only an echo is masked: the password standing alone, where a typed line
// would begin (the start of what came after it was sent, or after a line
// end, a blank or the colon of "Password:") and followed by a line end. A
// short password is therefore not masked wherever its characters happen to
// appear in later text. The watch ends with the first echo masked, or once
// WatchBytes have come without one.

#include <QByteArray>

class SecretEchoMask {
  public:
    static constexpr qsizetype WatchBytes = 4096;

    // Starts watching for the echo of `secret` (the password without its line end).
    void watch(const QByteArray& secret);
    void reset();
    bool watching() const { return !secret_.isEmpty(); }

    // What of `bytes` (just received) may be traced now.
    QByteArray pass(const QByteArray& bytes);
    // What is held back, to be traced as it is (the link closed).
    QByteArray flush();

  private:
    void stop();

    QByteArray secret_;
    QByteArray held_;
    char previous_ = '\n';
    qsizetype seen_ = 0;
};
