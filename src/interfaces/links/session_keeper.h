#pragma once
// Reconnect: the one policy and state machine for a session that a driver
// keeps logged in to a host that may drop it (the JEOL 8900 host's rlogin
// sessions; the JEOL socket next). Drivers on a serial port or a plain
// socket do not reconnect: a link that went stays gone, and the driver says
// so once (see docs/architecture.md).
//
//   Closed --start--> Connecting --connected--> LoggingIn --login done--> Ready
//      ^                   |                        |                      |
//      |                   +--- bound passed, ------+                      |
//      |                        lost, login failed --> Failed              |
//      +---------------------- the far end dropped it ---------------------+
//
// The login is the driver's script of steps. A step never waits: it looks
// at what the link has received, sends what it must and says whether it is
// still waiting, done (the next step begins), logged in, or failed. Every
// phase has its bound from the clock service: the connect, and each step of
// the login. Nothing here waits either: the keeper moves on when it is
// polled (by the driver's readiness during the start-up, or while an
// operation waits for the session), so many sessions log in side by side
// and a host that never answers costs each session its bounds, not their sum.
//
// A session that was ready and was dropped is connected and logged in again
// by its next use (the driver starts an attempt and waits, bounded, while it
// polls). After an attempt failed, uses within
// RetrySeconds fail at once without trying, so a host that is down is not
// tried on every timer tick. Failures are kept with their text; the keeper
// shows nothing itself.

#include <QString>
#include <functional>

#include "interfaces/links/byte_link.h"

enum class SessionState { Closed, Connecting, LoggingIn, Ready, Failed };

struct ReconnectPolicy {
    double connectSeconds = 60.0;  // for the far end to take the connection
    double stepSeconds = 60.0;     // for each step of the login
    double retrySeconds = 10.0;    // after a failed attempt, before the next one
};

class SessionKeeper {
  public:
    enum class Progress { Waiting, Next, LoggedIn, Failed };
    // Starts connecting the link (asynchronously).
    using Connect = std::function<void()>;
    // Step `step` (from 0) of the login; on Failed it has called fail().
    using LoginStep = std::function<Progress(SessionKeeper& keeper, int step)>;
    // The failure for a phase whose bound passed: title and text.
    using TimeoutText = std::function<void(SessionState state, int step, QString& procedure,
                                           QString& text)>;

    SessionKeeper(ByteLink& link, ReconnectPolicy policy, Connect connect, LoginStep login,
                  TimeoutText timeoutText);

    SessionState state() const { return state_; }
    int step() const { return step_; }
    const ReconnectPolicy& policy() const { return policy_; }
    // The most time one attempt can take: the connect and `steps` login steps.
    double attemptSeconds(int steps) const;

    // Starts an attempt: Connecting.
    void start();
    // Ends the session by our choice: Closed, nothing kept.
    void close();
    // The link's events.
    void connected();
    void lost(const QString& reason);
    // Advances the attempt: the login step while logging in, the bounds.
    // Never waits.
    SessionState poll();

    // For a login step or the driver: the attempt failed with `text`, to be
    // shown titled `procedure` (empty text: nothing to show, Cancel).
    void fail(const QString& procedure, const QString& text);
    const QString& failureProcedure() const { return failureProcedure_; }
    const QString& failureText() const { return failureText_; }

    // Whether a use may try again now (Closed, or Failed more than
    // retrySeconds ago); a Ready session needs no try.
    bool mayTry() const;
    // Whether the session was ready once and then dropped (the next use
    // connects again).
    bool dropped() const { return dropped_; }

  private:
    void enter(SessionState state);
    void advanceLogin();

    ByteLink& link_;
    ReconnectPolicy policy_;
    Connect connect_;
    LoginStep login_;
    TimeoutText timeoutText_;
    SessionState state_ = SessionState::Closed;
    int step_ = 0;
    double phaseStarted_ = 0;
    double failedAt_ = 0;
    bool dropped_ = false;
    QString failureProcedure_;
    QString failureText_;
};
