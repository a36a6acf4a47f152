#include "interfaces/jeol8900/jeol8900_rlogin.h"

#include <QList>
#include <algorithm>
#include <memory>
#include <functional>
#include <QMetaObject>

#include "config/settings.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/link_trace.h"
#include "interfaces/links/rlogin_sessions.h"
#include "interfaces/links/session_keeper.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "shell/status_auto.h"

namespace {

QList<QMetaObject::Connection> SessionConnections;

QString Unit(int unit) { return QString::number(unit); }

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

// A line longer than this without its end is garbage from the host.
constexpr qsizetype kLineLimit = 64 * 1024;

// After a line that grew too long, the rest of it up to its end is dropped
// as it comes, so that the next reply is read whole.
void SkipOverlongRest(int unit) {
    if (!JeolRlogin.Overlong[unit]) return;
    RloginClient& session = JeolSession(unit);
    const qsizetype end = session.received().indexOf(RloginLineTerminator);
    if (end < 0) {
        session.takeAll();
        return;
    }
    session.take(end + 2);
    JeolRlogin.Overlong[unit] = false;
}

enum class Taken { Line, None, TooLong };

// Takes the next whole line of `unit`, if there is one.
Taken TakeLine(int unit, bool promptTail, QString& line) {
    SkipOverlongRest(unit);
    RloginClient& session = JeolSession(unit);
    const qsizetype length = RloginLineLength(session.received(), promptTail);
    if (length >= 0) {
        line = RloginLineText(session.take(length));
        return Taken::Line;
    }
    return session.bytesAvailable() > kLineLimit ? Taken::TooLong : Taken::None;
}

void ReportOverlong(int unit, const char* procedure) {
    RloginClient& session = JeolSession(unit);
    const qsizetype size = session.bytesAvailable();
    session.takeAll();
    JeolRlogin.Overlong[unit] = true;
    ReportFailure(procedure, "The reply from " + session.name() + " grew to " +
                                 QString::number(size) + " bytes without a line end");
}

// Waits for the next line on `unit` until `deadline` (a clock reading). On a
// time-out `timeoutText` titled `procedure` (the pointer back to the arrow
// first); Cancel ends it without a message. False with ErrorFlag set.
// `settled`, when given, ends the wait early, without a line, once it holds.
bool NextLine(int unit, const char* procedure, double deadline, const QString& timeoutText,
              bool promptTail, QString& line, const std::function<bool()>& settled = {}) {
    const double remaining = deadline - Clock::now();
    if (remaining <= 0) {
        SetDefaultPointer();
        ReportFailure(procedure, timeoutText);
        return false;
    }
    LinkExchange exchange(JeolSession(unit), procedure, remaining);
    exchange.timeoutText(timeoutText);
    Taken taken = Taken::None;
    bool closed = false;
    if (!exchange.waitFor(
            [&] {
                // the interface closed under the wait (the program ends):
                // nothing more will come, and nothing is to be said
                if (!JeolRlogin.Opened) return closed = true;
                if (settled && settled()) return true;
                taken = TakeLine(unit, promptTail, line);
                return taken != Taken::None;
            },
            promptTail ? "a line or the host prompt" : "a line")) {
        if (exchange.lastEnd() == ExchangeEnd::TimedOut) SetDefaultPointer();
        if (exchange.lastEnd() == ExchangeEnd::Cancelled) StatusAutoWindow().hide();
        // the session's loss has been shown: the unit's later calls fail
        // quietly until it answers again
        if (exchange.lastEnd() == ExchangeEnd::LinkFailed) JeolRlogin.UnitDown[unit] = true;
        return false;
    }
    if (closed) {
        Shell.ErrorFlag = true;
        return false;
    }
    if (taken == Taken::TooLong) {
        ReportOverlong(unit, procedure);
        return false;
    }
    return true;
}

// Hands the reply filed for `awaited` over to it, if there is one: its
// SetOrReadString is then not empty.
bool TakeAwaited(int16_t awaitedOption, JeolCommand& awaited) {
    if (awaitedOption < 1 || awaited.Command.isEmpty()) return false;
    JeolCommand taken;
    if (!JeolRlogin.Mailboxes.take(awaited.Command.trimmed(), awaited.UnitNumber, awaitedOption,
                                   taken))
        return false;
    awaited = taken;
    // a reply carries its keyword's second token; an empty one still means
    // the reply has come
    if (awaited.SetOrReadString.isEmpty()) awaited.SetOrReadString = " ";
    return true;
}

// The reply reader's work on one line (the line already taken): prompt
// stripped, echoes and other output passed over, a reply read, filed and,
// when it is the one awaited, handed over. False with the message shown.
bool FileReplyLine(const QString& line, int16_t awaitedOption, int unit, JeolCommand& awaited) {
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    if (line.isEmpty()) return true;
    const QString rest = JeolRloginStripPrompt(line).rest;
    const JeolReplyParse parse = JeolParseReply(rest, static_cast<int16_t>(unit));
    switch (parse.kind) {
        case JeolReplyParse::Ignored:
        case JeolReplyParse::Echo:
            return true;
        case JeolReplyParse::Failed:
            if (parse.failure == "Empty string")
                ReportFailure("MiscParseStringToString", parse.failure);
            else
                ReportRuntimeFailure(kProcedure, parse.failure);
            return false;
        case JeolReplyParse::Reply:
            break;
    }
    const JeolCommand& reply = parse.reply;
    if (Shell.DebugMode) {
        JeolRloginPrintCommand(2, reply);
        JeolRloginPrintData(reply);
    }
    switch (JeolRlogin.Mailboxes.file(reply)) {
        case JeolReplyMailboxes::Filed::Ok:
            break;
        case JeolReplyMailboxes::Filed::UnknownKeyword:
            ReportFailure(kProcedure, "Unknown command response received: " + reply.Command);
            return false;
        case JeolReplyMailboxes::Filed::UnitOutOfRange:
            ReportFailure(kProcedure, "Spectrometer number out of range in response received: " +
                                          reply.IncomingString.left(200));
            return false;
    }
    TakeAwaited(awaitedOption, awaited);
    return true;
}

std::array<std::unique_ptr<SessionKeeper>, JeolUnitCount> Keepers;

void ConnectSessions() {
    for (const auto& c : SessionConnections) QObject::disconnect(c);
    SessionConnections.clear();
    RloginSessions& sessions = RemoteCmdJeol();
    for (int u = 0; u < JeolUnitCount; ++u) {
        RloginClient& session = sessions[u];
        SessionConnections << QObject::connect(&session, &RloginClient::sessionConnected,
                                               &session, [](int index) {
                                                   if (!JeolRlogin.Opened) return;
                                                   DebugLine("Jeol Rlogin [" + Unit(index) +
                                                             "] connection made");
                                                   JeolKeeper(index).connected();
                                               });
        SessionConnections << QObject::connect(
            &session, &RloginClient::sessionDisconnected, &session, [](int index) {
                if (!JeolRlogin.Opened) return;
                DebugLine("Jeol Rlogin [" + Unit(index) + "] disconnected by the host");
                SessionKeeper& keeper = JeolKeeper(index);
                if (keeper.state() == SessionState::Ready)
                    keeper.lost(JeolSession(index).name() + " is not connected");
            });
        SessionConnections << QObject::connect(&session, &ByteLink::linkLost, &session,
                                               [index = u](const QString& reason) {
                                                   if (!JeolRlogin.Opened) return;
                                                   JeolKeeper(index).lost(reason);
                                               });
    }
}

bool RefusesLogin(const QString& line) {
    return line.contains("incorrect", Qt::CaseInsensitive) ||
           line.contains("denied", Qt::CaseInsensitive);
}

// One look at the login of `unit` (links/session_keeper.h): step 0 the host
// asks for the password, 1 its first prompt, 2 the spectrometer check.
SessionKeeper::Progress LoginStep(int unit, SessionKeeper& keeper, int step) {
    using Progress = SessionKeeper::Progress;
    RloginClient& session = JeolSession(unit);
    if (step == 0) {
        const qsizetype at = session.received().toLower().indexOf("password:");
        if (at < 0) return Progress::Waiting;
        if (Settings.Rlogin_Password.trimmed().isEmpty()) {
            session.abort();
            keeper.fail("RloginPassword", "Password is blank");
            return Progress::Failed;
        }
        if (!session.sendPassword(Settings.Rlogin_Password)) {
            session.abort();
            keeper.fail("RloginPassword", session.lastError());
            return Progress::Failed;
        }
        session.takeAll();
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] password negotiated");
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] waiting for prompt");
        return Progress::Next;
    }
    if (step == 1) {
        for (;;) {
            QString line;
            const Taken taken = TakeLine(unit, true, line);
            if (taken == Taken::None) return Progress::Waiting;
            if (taken == Taken::TooLong) {
                const qsizetype size = session.bytesAvailable();
                session.abort();
                keeper.fail("JeolRloginGetPrompt", "The reply from " + session.name() + " grew to " +
                                                       QString::number(size) +
                                                       " bytes without a line end");
                return Progress::Failed;
            }
            if (RefusesLogin(line)) {
                session.abort();
                keeper.fail("JeolRloginGetPrompt", "The host refused the login on Jeol Rlogin [" +
                                                       Unit(unit) + "]: " + line.left(200));
                return Progress::Failed;
            }
            if (!JeolRloginStripPrompt(line).prompt.isEmpty()) {
                DebugLine("Jeol Rlogin [" + Unit(unit) + "] prompt received");
                if (unit == 0) return Progress::LoggedIn;
                JeolRlogin.Checks[unit] = JeolSpectrometerCheck{};
                return Progress::Next;
            }
        }
    }
    return JeolRloginInitSpectrometer(static_cast<int16_t>(unit), keeper);
}

void TimeoutText(int unit, SessionState state, int step, QString& procedure, QString& text) {
    const QString seconds = QString::number(JeolLoginSeconds);
    if (state == SessionState::Connecting) {
        procedure = "JeolRloginOpenConnection";
        text = "Jeol Rlogin [" + Unit(unit) + "]: no answer from " + JeolRlogin.Address.host +
               " within " + seconds + " seconds";
    } else if (step == 0) {
        procedure = "RloginPassword";
        text = "No \"Password:\" prompt from the host on Jeol Rlogin [" + Unit(unit) + "] within " +
               seconds + " seconds";
    } else if (step == 1) {
        procedure = "JeolRloginGetPrompt";
        text = "No prompt from the host on Jeol Rlogin [" + Unit(unit) + "] within " + seconds +
               " seconds of the password";
    } else {
        procedure = "JeolRloginInitSpectrometer";
        text = "The host did not answer the spectrometer check on Jeol Rlogin [" + Unit(unit) +
               "] within " + seconds + " seconds";
    }
}

void StartConnecting(int unit) {
    JeolRlogin.Mailboxes.clearUnit(static_cast<int16_t>(unit));
    JeolRlogin.Overlong[unit] = false;
    JeolKeeper(unit).start();
}

// A unit that cannot be reached says so once an episode; later calls on it
// fail quietly until it answers again.
bool UnitDown(int unit, const QString& procedure, const QString& text) {
    if (!JeolRlogin.UnitDown[unit]) {
        JeolRlogin.UnitDown[unit] = true;
        if (!text.isEmpty()) ReportFailure(procedure, text);
    }
    Shell.ErrorFlag = true;
    return false;
}

bool UnitAnswers(int unit) {
    if (JeolRlogin.UnitDown[unit]) {
        JeolRlogin.UnitDown[unit] = false;
        IOWriteLog("Jeol Rlogin [" + Unit(unit) + "] answers again");
    }
    return true;
}

// A unit whose session has gone has nothing more to give than the lines it
// holds: true, after its message (once an episode), when it is gone.
bool SessionGone(int unit, const char* procedure) {
    const RloginClient& session = JeolSession(unit);
    if (session.isOpen() || RloginLineLength(session.received()) >= 0) return false;
    UnitDown(unit, procedure,
             session.name() + " is not connected" +
                 (session.lastError().isEmpty() ? QString() : ": " + session.lastError()));
    return true;
}

}  // namespace

RloginClient& JeolSession(int unit) { return RemoteCmdJeol()[unit]; }

SessionKeeper& JeolKeeper(int unit) {
    std::unique_ptr<SessionKeeper>& keeper = Keepers.at(unit);
    if (!keeper) {
        ReconnectPolicy policy;
        policy.connectSeconds = JeolLoginSeconds;
        policy.stepSeconds = JeolLoginSeconds;
        keeper = std::make_unique<SessionKeeper>(
            JeolSession(unit), policy,
            [unit] {
                JeolSession(unit).connectToHost(JeolRlogin.Address.host, JeolRlogin.Login,
                                                JeolRlogin.Address.port);
            },
            [unit](SessionKeeper& k, int step) { return LoginStep(unit, k, step); },
            [unit](SessionState state, int step, QString& procedure, QString& text) {
                TimeoutText(unit, state, step, procedure, text);
            });
    }
    return *keeper;
}

int JeolLastUnit() { return Settings.NumberOfTunableSpecs; }

void JeolRloginOpenConnection(const QString& hostAddress, const QString& login) {
    RunProcedure("JeolRloginOpenConnection", [&] {
        JeolRlogin.PromptMarker = JeolPromptMarker;
        JeolRlogin.Mailboxes.clear();
        JeolRlogin.OpeningFailureShown = false;
        JeolRlogin.UnitDown.fill(false);
        for (int u = 0; u < JeolUnitCount; ++u) JeolKeeper(u).close();
        JeolRlogin.Login = login.trimmed();
        JeolRlogin.Address = ParseHostAddress(hostAddress, RloginClient::Port);
        if (!JeolRlogin.Address.error.isEmpty())
            return ReportFailure("RloginOpenConnection",
                                 "Rlogin_IPAddress: " + JeolRlogin.Address.error);
        if (!RloginSessions::validIndex(JeolLastUnit()))
            return ReportFailure("RloginOpenConnection",
                                 "There is no rlogin connection " + Unit(JeolLastUnit()) +
                                     ": the Jeol Rlogin interface serves at most " +
                                     Unit(RloginSessionCount - 1) + " tunable spectrometers");
        ConnectSessions();
        JeolRlogin.Opened = true;
        for (int u = 0; u <= JeolLastUnit(); ++u) {
            StartConnecting(u);
            DebugLine("Jeol Rlogin [" + Unit(u) + "] interface opened");
        }
    });
}

void JeolRloginCloseConnection() {
    RunProcedure("JeolRloginCloseConnection", [&] {
        JeolRlogin.Opened = false;
        for (const auto& c : SessionConnections) QObject::disconnect(c);
        SessionConnections.clear();
        for (int u = 0; u <= JeolLastUnit() && u < JeolUnitCount; ++u) {
            RloginClient& session = JeolSession(u);
            if (session.isOpen()) {
                session.close();
                YieldToEventLoop();
            }
            session.abort();
            JeolKeeper(u).close();
            DebugLine("Jeol Rlogin [" + Unit(u) + "] connection closed");
        }
    });
}

DriverReadiness JeolRloginReadiness() {
    if (!JeolRlogin.Opened) return DriverReadiness::Failed;
    bool ready = true;
    for (int u = 0; u <= JeolLastUnit() && u < JeolUnitCount; ++u) {
        SessionKeeper& keeper = JeolKeeper(u);
        // Cancel ends the opening without a message
        if (Shell.CancelRequested && (keeper.state() == SessionState::Connecting ||
                                      keeper.state() == SessionState::LoggingIn))
            keeper.fail(QString(), QString());
        if (keeper.poll() == SessionState::Failed) {
            JeolSession(u).abort();
            // one message for the opening, also when every unit fails alike
            if (!JeolRlogin.OpeningFailureShown) {
                JeolRlogin.OpeningFailureShown = true;
                if (!keeper.failureText().isEmpty())
                    ReportFailure(keeper.failureProcedure().isEmpty() ? "JeolRloginOpenConnection"
                                                                      : keeper.failureProcedure(),
                                  keeper.failureText());
            }
            return DriverReadiness::Failed;
        }
        if (keeper.state() != SessionState::Ready) ready = false;
    }
    return ready ? DriverReadiness::Ready : DriverReadiness::Opening;
}

bool JeolRloginEnsureUnit(int unit, const char* procedure) {
    if (!JeolRlogin.Opened) {
        ReportFailure(procedure, "The Jeol Rlogin interface is not open");
        return false;
    }
    if (unit < 0 || unit > JeolLastUnit() || unit >= JeolUnitCount) {
        ReportFailure(procedure, "There is no Jeol Rlogin connection for unit " + Unit(unit));
        return false;
    }
    RloginClient& session = JeolSession(unit);
    SessionKeeper& keeper = JeolKeeper(unit);
    if (keeper.state() == SessionState::Ready) {
        if (session.isOpen()) return UnitAnswers(unit);
        keeper.lost(session.name() + " is not connected");
    }
    if (keeper.state() == SessionState::Closed || keeper.state() == SessionState::Failed) {
        // a host that could not be reached a moment ago is not tried on every call
        if (!keeper.mayTry())
            return UnitDown(unit, keeper.failureProcedure().isEmpty() ? procedure
                                                                       : keeper.failureProcedure(),
                            keeper.failureText());
        IOWriteLog("Jeol Rlogin [" + Unit(unit) + "] connecting again to " +
                   JeolRlogin.Address.host);
        StartConnecting(unit);
    }
    LinkExchange exchange(session, procedure, keeper.attemptSeconds(JeolLoginSteps) + 1.0);
    exchange.quiet();
    exchange.waitFor(
        [&] {
            if (!JeolRlogin.Opened) return true;
            const SessionState state = keeper.poll();
            return state == SessionState::Ready || state == SessionState::Failed;
        },
        "the login");
    if (!JeolRlogin.Opened) {
        Shell.ErrorFlag = true;
        return false;
    }
    if (keeper.state() == SessionState::Ready) return UnitAnswers(unit);
    session.abort();
    if (exchange.lastEnd() == ExchangeEnd::Cancelled) {
        keeper.fail(QString(), QString());
        Shell.ErrorFlag = true;
        return false;
    }
    if (keeper.state() != SessionState::Failed)
        keeper.fail(procedure, session.failureText().isEmpty()
                                   ? session.name() + " could not log in"
                                   : session.failureText());
    return UnitDown(unit,
                    keeper.failureProcedure().isEmpty() ? procedure : keeper.failureProcedure(),
                    keeper.failureText());
}

bool JeolRloginSendNow(JeolCommand& command) {
    command.OutgoingString = JeolCommandLine(command);
    if (Shell.DebugMode) {
        JeolRloginPrintCommand(1, command);
        JeolRloginPrintData(command);
    }
    RloginClient& session = JeolSession(command.UnitNumber);
    if (session.write((command.OutgoingString + RloginLineTerminator).toLatin1())) return true;
    ReportFailure("JeolRloginSendCommand", session.lastError());
    return false;
}

bool JeolRloginTakeReplyNow(JeolCommand& awaited) {
    Shell.ErrorFlag = false;
    const int unit = awaited.UnitNumber;
    const int16_t option = awaited.SetReadOption;
    if (TakeAwaited(option, awaited)) return true;
    for (;;) {
        QString line;
        const Taken taken = TakeLine(unit, false, line);
        if (taken == Taken::None) return false;
        if (taken == Taken::TooLong) {
            ReportOverlong(unit, "JeolRloginGetResponse");
            return false;
        }
        if (!FileReplyLine(line, option, unit, awaited)) return false;
        if (!awaited.SetOrReadString.isEmpty()) return true;
    }
}

void JeolRloginSendCommand(JeolCommand& command) {
    constexpr const char* kProcedure = "JeolRloginSendCommand";
    RunProcedure(kProcedure, [&] {
        command.OutgoingString = JeolCommandLine(command);
        if (Shell.DebugMode) {
            JeolRloginPrintCommand(1, command);
            JeolRloginPrintData(command);
        }
        if (!JeolRloginEnsureUnit(command.UnitNumber, kProcedure)) return;
        // a reply left from an earlier command of the same kind is not this one's
        JeolCommand earlier;
        JeolRlogin.Mailboxes.take(command.Command.trimmed(), command.UnitNumber,
                                  command.SetReadOption, earlier);
        LinkExchange exchange(JeolSession(command.UnitNumber), kProcedure, 0);
        exchange.send((command.OutgoingString + RloginLineTerminator).toLatin1());
    });
}

void JeolRloginWaitResponse(JeolCommand& command) {
    constexpr const char* kProcedure = "JeolRloginWaitResponse";
    RunProcedure(kProcedure, [&] {
        const int unit = command.UnitNumber;
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        const double deadline = Clock::now() + 1000.0;
        command.SetOrReadString.clear();
        const QString timeout = "Command response wait on Jeol Rlogin interface [" + Unit(unit) +
                                "] timed out waiting for " + command.Command;
        const int16_t awaitedOption = command.SetReadOption;
        // an operation that ran while this one waited (a window event) may
        // have read this reply off the line and filed it: it is taken from
        // its mailbox as well as from the next line
        const auto settled = [&] { return TakeAwaited(awaitedOption, command); };
        while (command.SetOrReadString.isEmpty()) {
            QString line;
            if (!NextLine(unit, kProcedure, deadline, timeout, false, line, settled)) return;
            if (!FileReplyLine(line, awaitedOption, unit, command)) return;
        }
    });
}

void JeolRloginGetResponse(int16_t awaitedOption, int unit, JeolCommand& awaited) {
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    RunProcedure(kProcedure, [&] {
        YieldToEventLoop();
        if (Shell.CancelRequested) {
            StatusAutoWindow().hide();
            Shell.ErrorFlag = true;
            return;
        }
        if (TakeAwaited(awaitedOption, awaited)) return;
        QString line;
        switch (TakeLine(unit, false, line)) {
            case Taken::Line:
                FileReplyLine(line, awaitedOption, unit, awaited);
                return;
            case Taken::TooLong:
                return ReportOverlong(unit, kProcedure);
            case Taken::None:
                break;
        }
        SessionGone(unit, kProcedure);
    });
}

void JeolRloginAwaitReply(JeolCommand& awaited, double until) {
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    RunProcedure(kProcedure, [&] {
        const int unit = awaited.UnitNumber;
        const int16_t option = awaited.SetReadOption;
        if (TakeAwaited(option, awaited)) return;
        if (SessionGone(unit, kProcedure)) return;
        RloginClient& session = JeolSession(unit);
        LinkExchange exchange(session, kProcedure, std::max(0.0, until - Clock::now()));
        exchange.quiet();
        Taken taken = Taken::None;
        bool unreadable = false;  // a reply that could not be read, its message shown
        const bool ended = exchange.waitFor(
            [&] {
                if (!JeolRlogin.Opened) return true;
                if (TakeAwaited(option, awaited)) return true;
                QString line;
                taken = TakeLine(unit, false, line);
                if (taken == Taken::TooLong) return true;
                if (taken == Taken::Line) {
                    unreadable = !FileReplyLine(line, option, unit, awaited);
                    if (unreadable) return false;
                    if (!awaited.SetOrReadString.isEmpty()) return true;
                }
                return Clock::now() >= until;
            },
            "the reply to " + awaited.Command);
        if (!ended) {
            // the moment is over without the reply: no failure, the count goes on
            if (exchange.lastEnd() == ExchangeEnd::TimedOut) {
                Shell.ErrorFlag = false;
                return;
            }
            if (exchange.lastEnd() == ExchangeEnd::Cancelled) StatusAutoWindow().hide();
            if (exchange.lastEnd() == ExchangeEnd::LinkFailed && !unreadable)
                UnitDown(unit, kProcedure,
                         session.failureText().isEmpty() ? session.name() + " is not connected"
                                                         : session.failureText());
            return;
        }
        if (!JeolRlogin.Opened) {
            Shell.ErrorFlag = true;
            return;
        }
        if (taken == Taken::TooLong) ReportOverlong(unit, kProcedure);
    });
}

void JeolRloginStringOutput(int unit, const QString& text) {
    constexpr const char* kProcedure = "JeolRloginStringOutput";
    RunProcedure(kProcedure, [&] {
        if (text.trimmed().isEmpty()) return;
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw output): " + text);
        LinkExchange exchange(JeolSession(unit), kProcedure, 0);
        if (!exchange.send((text + RloginLineTerminator).toLatin1())) return;
        JeolRloginWaitStringEcho(unit, text);
    }, JeolRloginBeamOff);
}

QString JeolRloginStringInput(int unit) {
    constexpr const char* kProcedure = "JeolRloginStringInput";
    return RunProcedure(kProcedure, [&]() -> QString {
        QString line;
        const Taken taken = TakeLine(unit, false, line);
        if (taken == Taken::TooLong) ReportOverlong(unit, kProcedure);
        if (taken != Taken::Line) return {};
        if (!line.isEmpty())
            DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw input): " + line);
        if (line.contains("ERROR", Qt::CaseInsensitive))
            ReportFailure(kProcedure, "String response error (" + line +
                                          ") on Jeol Rlogin interface [" + Unit(unit) + "]");
        return line;
    }, JeolRloginBeamOff);
}

namespace {

// Reads raw lines on `unit` until `wanted` holds for one, before `deadline`;
// a line with ERROR in it ends the wait with its warning.
bool WaitForRawLine(int unit, const char* procedure, double deadline, const QString& timeout,
                    bool promptTail, const std::function<bool(const QString&)>& wanted,
                    QString& found) {
    for (;;) {
        QString line;
        if (!NextLine(unit, procedure, deadline, timeout, promptTail, line)) return false;
        if (!line.isEmpty())
            DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw input): " + line);
        if (line.contains("ERROR", Qt::CaseInsensitive)) {
            ReportFailure("JeolRloginStringInput", "String response error (" + line +
                                                       ") on Jeol Rlogin interface [" + Unit(unit) +
                                                       "]");
            return false;
        }
        if (wanted(line)) {
            found = line;
            return true;
        }
    }
}

}  // namespace

void JeolRloginWaitStringEcho(int unit, const QString& text) {
    constexpr const char* kProcedure = "JeolRloginWaitStringEcho";
    RunProcedure(kProcedure, [&] {
        const double deadline = Clock::now() + 500.0;
        QString echo = text;
        if (echo.endsWith(RloginLineTerminator)) echo.chop(2);
        const QString timeout = "String echo wait on Jeol Rlogin interface [" + Unit(unit) +
                                "] timed out waiting for " + echo;
        QString line;
        if (!WaitForRawLine(
                unit, kProcedure, deadline, timeout, false,
                [&](const QString& l) { return l.contains(echo, Qt::CaseInsensitive); }, line))
            return;
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (echo): " + line);
    });
}

QString JeolRloginWaitString(int unit, const QString& keyword) {
    constexpr const char* kProcedure = "JeolRloginWaitString";
    return RunProcedure(kProcedure, [&]() -> QString {
        const double deadline = Clock::now() + (keyword == "STAGE FOCUS" ? 6000.0 : 3000.0);
        const QString timeout = "String response wait on Jeol Rlogin interface [" + Unit(unit) +
                                "] timed out waiting for " + keyword;
        QString line;
        if (!WaitForRawLine(
                unit, kProcedure, deadline, timeout, false,
                [&](const QString& l) { return l.contains(keyword, Qt::CaseInsensitive); }, line))
            return {};
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (response): " + line);
        const qsizetype blank = line.indexOf(' ');
        return blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    });
}

void JeolRloginWaitPrompt(int unit) {
    constexpr const char* kProcedure = "JeolRloginWaitPrompt";
    RunProcedure(kProcedure, [&] {
        const double deadline = Clock::now() + 3000.0;
        const QString timeout =
            "Prompt response wait on Jeol Rlogin interface [" + Unit(unit) + "] timed out";
        QString line;
        if (!WaitForRawLine(
                unit, kProcedure, deadline, timeout, true,
                [](const QString& l) { return !JeolRloginStripPrompt(l).prompt.isEmpty(); },
                line))
            return;
        const StrippedPrompt stripped = JeolRloginStripPrompt(line);
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] PROMPT (response): " + stripped.prompt +
                  stripped.rest);
    });
}

void JeolRloginStringClear(int unit) {
    constexpr const char* kProcedure = "JeolRloginStringClear";
    RunProcedure(kProcedure, [&] {
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        const double deadline = Clock::now() + 30.0;
        LinkExchange exchange(JeolSession(unit), kProcedure, 0);
        if (!exchange.send(RloginLineTerminator)) return;
        for (;;) {
            YieldToEventLoop();
            if (Clock::now() > deadline) {
                SetDefaultPointer();
                return ReportFailure(kProcedure, "String clear on Jeol Rlogin interface [" +
                                                     Unit(unit) + "] timed out");
            }
            QString line;
            const Taken taken = TakeLine(unit, false, line);
            if (taken == Taken::TooLong) {
                // a flood without line ends is drained whole
                JeolSession(unit).takeAll();
                JeolRlogin.Overlong[unit] = true;
            }
            if (taken != Taken::Line || line.isEmpty()) return;
            DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (clear): " + line);
        }
    }, JeolRloginBeamOff);
}

void JeolRloginPrintCommand(int direction, const JeolCommand& command) {
    for (const QString& line : JeolRloginCommandListing(direction, command)) IOWriteLog(line);
}

void JeolRloginPrintData(const JeolCommand& command) {
    for (const QString& line : JeolRloginDataListing(command)) IOWriteLog(line);
}
