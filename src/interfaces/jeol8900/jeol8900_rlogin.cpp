#include "interfaces/jeol8900/jeol8900_rlogin.h"

#include <QList>
#include <functional>
#include <QMetaObject>

#include "config/settings.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/link_trace.h"
#include "interfaces/links/rlogin_sessions.h"
#include "realtime/driver_work.h"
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
    if (!exchange.waitFor(
            [&] {
                if (settled && settled()) return true;
                taken = TakeLine(unit, promptTail, line);
                return taken != Taken::None;
            },
            promptTail ? "a line or the host prompt" : "a line")) {
        if (exchange.lastEnd() == ExchangeEnd::TimedOut) SetDefaultPointer();
        if (exchange.lastEnd() == ExchangeEnd::Cancelled) StatusAutoWindow().hide();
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

void ConnectSessions() {
    for (const auto& c : SessionConnections) QObject::disconnect(c);
    SessionConnections.clear();
    RloginSessions& sessions = RemoteCmdJeol();
    for (int u = 0; u < JeolUnitCount; ++u) {
        RloginClient& session = sessions[u];
        // the login waits for the host: it runs from the event loop, not
        // inside the socket's read notification, which does not come again
        // while its handler runs
        SessionConnections << QObject::connect(
            &session, &RloginClient::sessionConnected, &session,
            [](int index) { JeolRloginConnected(index); }, Qt::QueuedConnection);
        SessionConnections << QObject::connect(&session, &RloginClient::sessionDisconnected,
                                               &session, [](int index) {
                                                   if (!JeolRlogin.Opened) return;
                                                   DebugLine("Jeol Rlogin [" + Unit(index) +
                                                             "] disconnected by the host");
                                                   if (JeolRlogin.Units[index] ==
                                                       JeolUnitState::Ready)
                                                       JeolRlogin.Units[index] =
                                                           JeolUnitState::Closed;
                                               });
        SessionConnections << QObject::connect(
            &session, &ByteLink::linkLost, &session, [index = u](const QString& reason) {
                if (!JeolRlogin.Opened) return;
                JeolUnitState& state = JeolRlogin.Units[index];
                if (state == JeolUnitState::Connecting) {
                    state = JeolUnitState::Failed;
                    JeolRlogin.UnitFailures[index] = reason;
                } else if (state == JeolUnitState::Ready) {
                    state = JeolUnitState::Closed;
                }
            });
    }
}

void StartConnecting(int unit) {
    JeolRlogin.Mailboxes.clearUnit(static_cast<int16_t>(unit));
    JeolRlogin.Overlong[unit] = false;
    JeolRlogin.Units[unit] = JeolUnitState::Connecting;
    JeolRlogin.ConnectStarted[unit] = Clock::now();
    JeolRlogin.UnitFailures[unit].clear();
    JeolSession(unit).connectToHost(JeolRlogin.Address.host, JeolRlogin.Login,
                                    JeolRlogin.Address.port);
}

}  // namespace

RloginClient& JeolSession(int unit) { return RemoteCmdJeol()[unit]; }

int JeolLastUnit() { return Settings.NumberOfTunableSpecs; }

void JeolRloginOpenConnection(const QString& hostAddress, const QString& login) {
    RunProcedure("JeolRloginOpenConnection", [&] {
        JeolRlogin.PromptMarker = JeolPromptMarker;
        JeolRlogin.Mailboxes.clear();
        JeolRlogin.OpeningFailureShown = false;
        JeolRlogin.Units.fill(JeolUnitState::Closed);
        for (auto& failure : JeolRlogin.UnitFailures) failure.clear();
        JeolRlogin.Login = login.trimmed();
        JeolRlogin.Address = ParseRloginAddress(hostAddress);
        if (!JeolRlogin.Address.error.isEmpty())
            return ReportFailure("RloginOpenConnection",
                                 "Rlogin_IPAddress: " + JeolRlogin.Address.error);
        ConnectSessions();
        JeolRlogin.Opened = true;
        for (int u = 0; u <= JeolLastUnit(); ++u) {
            if (!RloginSessions::validIndex(u)) {
                JeolRloginCloseConnection();
                return ReportFailure("RloginOpenConnection",
                                     "There is no rlogin connection " + Unit(u) +
                                         ": the Jeol Rlogin interface serves at most " +
                                         Unit(RloginSessionCount - 1) + " tunable spectrometers");
            }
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
            JeolRlogin.Units[u] = JeolUnitState::Closed;
            DebugLine("Jeol Rlogin [" + Unit(u) + "] connection closed");
        }
    });
}

DriverReadiness JeolRloginReadiness() {
    bool ready = true;
    for (int u = 0; u <= JeolLastUnit() && u < JeolUnitCount; ++u) {
        JeolUnitState& state = JeolRlogin.Units[u];
        // an address that swallows the connect (a host switched off) is given
        // up on well before the system would
        if (state == JeolUnitState::Connecting &&
            Clock::now() - JeolRlogin.ConnectStarted[u] > JeolLoginSeconds) {
            JeolSession(u).abort();
            state = JeolUnitState::Failed;
            JeolRlogin.UnitFailures[u] = "Jeol Rlogin [" + Unit(u) + "]: no answer from " +
                                         JeolRlogin.Address.host + " within " +
                                         QString::number(JeolLoginSeconds) + " seconds";
        }
        if (state == JeolUnitState::Failed) {
            // one message for the opening, also when every unit fails alike
            if (!JeolRlogin.OpeningFailureShown && !JeolRlogin.UnitFailures[u].isEmpty()) {
                JeolRlogin.OpeningFailureShown = true;
                ReportFailure("JeolRloginOpenConnection", JeolRlogin.UnitFailures[u]);
            }
            return DriverReadiness::Failed;
        }
        if (state != JeolUnitState::Ready) ready = false;
    }
    return ready ? DriverReadiness::Ready : DriverReadiness::Opening;
}

void JeolRloginConnected(int unit) {
    if (!JeolRlogin.Opened || unit < 0 || unit > JeolLastUnit()) return;
    RunDriverWork([&] {
        JeolRlogin.Units[unit] = JeolUnitState::LoggingIn;
        JeolRloginPassword(unit);
        if (!Shell.ErrorFlag) JeolRloginGetPrompt(unit);
        if (Shell.ErrorFlag) {
            JeolRlogin.Units[unit] = JeolUnitState::Failed;
            JeolRlogin.OpeningFailureShown = true;
            return;
        }
        JeolRlogin.Units[unit] = JeolUnitState::Ready;
        JeolRloginInitSpectrometer(static_cast<int16_t>(unit));
        // a crystal table that does not match the host has been shown and the
        // unit works; a unit that cannot answer its check does not
        if (Shell.ErrorFlag && !JeolRlogin.SpectrometerCheckMismatch) {
            JeolRlogin.Units[unit] = JeolUnitState::Failed;
            JeolRlogin.OpeningFailureShown = true;
        }
    });
}

void JeolRloginPassword(int unit) {
    constexpr const char* kProcedure = "RloginPassword";
    RunProcedure(kProcedure, [&] {
        RloginClient& session = JeolSession(unit);
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] connection made");
        LinkExchange exchange(session, kProcedure, JeolLoginSeconds);
        exchange.timeoutText("No \"Password:\" prompt from the host on Jeol Rlogin [" + Unit(unit) +
                             "] within " + QString::number(JeolLoginSeconds) + " seconds");
        QByteArray prompt;
        const ReplyEnd passwordPrompt = ReplyEnd::Predicate(
            [](const QByteArray& buffer) {
                const qsizetype at = buffer.toLower().indexOf("password:");
                return at < 0 ? qsizetype(-1) : at + 9;
            },
            "\"Password:\"");
        if (!exchange.read(passwordPrompt, prompt)) return;
        if (Settings.Rlogin_Password.trimmed().isEmpty()) {
            session.abort();
            return ReportFailure(kProcedure, "Password is blank");
        }
        if (!session.sendPassword(Settings.Rlogin_Password)) {
            session.abort();
            return ReportFailure(kProcedure, session.lastError());
        }
        session.takeAll();
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] password negotiated");
    });
}

void JeolRloginGetPrompt(int unit) {
    constexpr const char* kProcedure = "JeolRloginGetPrompt";
    RunProcedure(kProcedure, [&] {
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] waiting for prompt");
        const double deadline = Clock::now() + JeolLoginSeconds;
        const QString timeout = "No prompt from the host on Jeol Rlogin [" + Unit(unit) +
                                "] within " + QString::number(JeolLoginSeconds) +
                                " seconds of the password";
        for (;;) {
            QString line;
            if (!NextLine(unit, kProcedure, deadline, timeout, true, line)) return;
            if (line.contains("incorrect", Qt::CaseInsensitive) ||
                line.contains("denied", Qt::CaseInsensitive)) {
                JeolSession(unit).abort();
                return ReportFailure(kProcedure, "The host refused the login on Jeol Rlogin [" +
                                                     Unit(unit) + "]: " + line.left(200));
            }
            if (!JeolRloginStripPrompt(line).prompt.isEmpty()) break;
        }
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] prompt received");
    });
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
    JeolUnitState& state = JeolRlogin.Units[unit];
    if (state == JeolUnitState::Ready && session.isOpen()) return true;
    if (state != JeolUnitState::LoggingIn && state != JeolUnitState::Connecting) {
        IOWriteLog("Jeol Rlogin [" + Unit(unit) + "] connecting again to " +
                   JeolRlogin.Address.host);
        StartConnecting(unit);
    }
    LinkExchange exchange(session, procedure, 2 * JeolLoginSeconds);
    exchange.timeoutText("Jeol Rlogin [" + Unit(unit) + "] could not log in again within " +
                         QString::number(2 * JeolLoginSeconds) + " seconds");
    const bool done = exchange.waitFor(
        [&] { return state == JeolUnitState::Ready || state == JeolUnitState::Failed; },
        "the login");
    if (!done) {
        if (state == JeolUnitState::Connecting || state == JeolUnitState::LoggingIn) {
            session.abort();
            state = JeolUnitState::Closed;
        }
        return false;
    }
    if (state == JeolUnitState::Failed) {
        // the login has shown its message; a refused connection has not
        if (!JeolRlogin.UnitFailures[unit].isEmpty())
            ReportFailure(procedure, JeolRlogin.UnitFailures[unit]);
        state = JeolUnitState::Closed;
        Shell.ErrorFlag = true;
        return false;
    }
    return true;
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
        const RloginClient& session = JeolSession(unit);
        if (!session.isOpen())
            ReportFailure(kProcedure, session.name() + " is not connected" +
                                          (session.lastError().isEmpty()
                                               ? QString()
                                               : ": " + session.lastError()));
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
    });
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
    });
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
    });
}

void JeolRloginPrintCommand(int direction, const JeolCommand& command) {
    for (const QString& line : JeolRloginCommandListing(direction, command)) IOWriteLog(line);
}

void JeolRloginPrintData(const JeolCommand& command) {
    for (const QString& line : JeolRloginDataListing(command)) IOWriteLog(line);
}
