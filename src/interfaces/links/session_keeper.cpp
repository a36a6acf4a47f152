/*
 * Moves one session through connecting, the login script and readiness without waiting: each call
 * goes only as far as the link's events, the clock and the login steps allow. enter() is where
 * every state begins, restarting the step count and the phase clock that poll() measures bounds
 * against. A failure keeps its title and text until the next start() or close(), and its time
 * holds off retries in mayTry().
 */
#include "interfaces/links/session_keeper.h"

#include "shell/clock.h"

SessionKeeper::SessionKeeper(ByteLink& link, ReconnectPolicy policy, Connect connect,
                             LoginStep login, TimeoutText timeoutText)
    : link_(link),
      policy_(policy),
      connect_(std::move(connect)),
      login_(std::move(login)),
      timeoutText_(std::move(timeoutText)) {}

double SessionKeeper::attemptSeconds(int steps) const {
    // With 60 s to connect and 60 s per step, three steps give 240 s.
    return policy_.connectSeconds + steps * policy_.stepSeconds;
}

void SessionKeeper::enter(SessionState state) {
    state_ = state;
    step_ = 0;
    phaseStarted_ = Clock::now();
    if (state == SessionState::Failed) failedAt_ = phaseStarted_;
}

void SessionKeeper::start() {
    failureProcedure_.clear();
    failureText_.clear();
    dropped_ = false;
    // The state is Connecting before connect_ runs, so a connected() that comes at once is not
    // ignored.
    enter(SessionState::Connecting);
    if (connect_) connect_();
}

void SessionKeeper::close() {
    enter(SessionState::Closed);
    dropped_ = false;
    failureProcedure_.clear();
    failureText_.clear();
}

void SessionKeeper::connected() {
    if (state_ != SessionState::Connecting) return;
    enter(SessionState::LoggingIn);
}

void SessionKeeper::lost(const QString& reason) {
    switch (state_) {
        case SessionState::Connecting:
            // a loss has no title of its own: the driver names the session
            fail(QString(), reason);
            break;
        case SessionState::LoggingIn:
            // what the far end said before it went may say why (a login refused)
            advanceLogin();
            if (state_ == SessionState::LoggingIn) fail(QString(), reason);
            break;
        case SessionState::Ready:
            enter(SessionState::Closed);
            // Set after enter(), which leaves it alone; only start() and close() clear it.
            dropped_ = true;
            break;
        case SessionState::Closed:
        case SessionState::Failed:
            break;
    }
}

void SessionKeeper::fail(const QString& procedure, const QString& text) {
    failureProcedure_ = procedure;
    failureText_ = text;
    enter(SessionState::Failed);
}

bool SessionKeeper::mayTry() const {
    if (state_ == SessionState::Closed) return true;
    if (state_ != SessionState::Failed) return false;
    // Retry 10 s and failed at 100 s: false at 109.9, true from 110.
    return Clock::now() - failedAt_ >= policy_.retrySeconds;
}

void SessionKeeper::advanceLogin() {
    // the login goes as far as what has come allows, one step after another
    for (int guard = 0; state_ == SessionState::LoggingIn && guard < 64; ++guard) {
        const int step = step_;
        const Progress progress = login_ ? login_(*this, step) : Progress::LoggedIn;
        if (state_ != SessionState::LoggingIn) break;  // failed inside, or lost
        if (progress == Progress::Waiting) break;
        if (progress == Progress::Failed) {
            if (state_ == SessionState::LoggingIn) fail(QString(), link_.name() + " could not log in");
            break;
        }
        if (progress == Progress::LoggedIn) {
            enter(SessionState::Ready);
            break;
        }
        step_ = step + 1;
        // Each finished step restarts the phase clock, so every step gets its own stepSeconds.
        phaseStarted_ = Clock::now();
    }
}

SessionState SessionKeeper::poll() {
    advanceLogin();
    const bool connecting = state_ == SessionState::Connecting;
    if (connecting || state_ == SessionState::LoggingIn) {
        const double bound = connecting ? policy_.connectSeconds : policy_.stepSeconds;
        // A bound counts as passed only strictly after it; if timeoutText_ leaves the text empty,
        // the default reads like "name: no connection within 60 seconds".
        if (Clock::now() - phaseStarted_ > bound) {
            QString procedure;
            QString text;
            if (timeoutText_) timeoutText_(state_, step_, procedure, text);
            if (text.isEmpty())
                text = link_.name() + (connecting ? ": no connection within " : ": no login within ") +
                       QString::number(bound) + " seconds";
            fail(procedure, text);
        }
    }
    return state_;
}
