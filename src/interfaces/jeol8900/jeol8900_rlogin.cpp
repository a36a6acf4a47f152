/*
 * Runs the rlogin sessions to the JEOL host, one per unit from 0 to JeolLastUnit(). Each session
 * is watched by a lazily built SessionKeeper, which connects, logs in through LoginStep (password,
 * prompt, then the crystal check for spectrometer units) and restarts a lost link.
 * JeolRloginOpenConnection must run first: it resets the shared JeolRlogin state, parses the
 * address, wires session signals and starts the keepers. JeolRloginReadiness is then polled until
 * every unit is Ready, and JeolRloginEnsureUnit waits for a unit's login before each command.
 * Every structured reply line read off a session, by any waiter, is parsed and filed into the
 * JeolRlogin.Replies mailbox under its key, and each waiter takes the entry for its own key; raw
 * string traffic bypasses the mailbox.
 */
#include "interfaces/jeol8900/jeol8900_rlogin.h"

#include <QList>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

#include "config/settings.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/rlogin_sessions.h"
#include "interfaces/links/session_keeper.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "shell/status_auto.h"

namespace {

// Kept so a reopening or a close can disconnect them first; connecting again without that would
// run each handler once per opening.
QList<QMetaObject::Connection> SessionConnections;
// One keeper per unit, built on the first JeolKeeper call; openings and closes only close it,
// never destroy it.
std::array<std::unique_ptr<SessionKeeper>, JeolUnitCount> Keepers;

// The limit handed to the exchanges that send a structured command or wait for its reply; the
// raw-string waits use their own limits.
constexpr double kReplySeconds = 1000.0;

QString Unit(int unit) { return QString::number(unit); }

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

// A line from the host: through its line end or, for the prompt waits, a
// prompt that ends what has come (the host prints it without a line end).
ReplyEnd Line(bool promptTail = false) {
    // The predicate gives the length of the first whole line, or -1 while there is none, so a
    // partial line stays in the session for a later turn.
    return ReplyEnd::Predicate(
        [promptTail](const QByteArray& buffer) { return RloginLineLength(buffer, promptTail); },
        "a line end");
}

// The keyword is trimmed so a request's key matches the key JeolFilingKey gives its reply, whose
// keyword is a blank-free token.
QString Key(const JeolCommand& command) {
    return JeolReplyKey(command.Command.trimmed(), command.UnitNumber, command.SetReadOption);
}

// What follows a wait that ended without its line or reply.
void AfterWait(const LinkExchange& exchange) {
    // Only timeouts and cancels get a follow-up here.
    if (exchange.lastEnd() == ExchangeEnd::TimedOut) SetDefaultPointer();
    if (exchange.lastEnd() == ExchangeEnd::Cancelled) StatusAutoWindow().hide();
}

// Files one reply line taken on `unit` (its prompt stripped; echoes and
// other output passed over). False after its message.
bool FileReplyLine(const QString& line, int unit) {
    // Messages are titled with the reply reader's procedure, whichever wait found the line.
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    const JeolReplyParse parse =
        JeolParseReply(JeolRloginStripPrompt(line).rest, static_cast<int16_t>(unit));
    // Echoes of the program's own commands and output that is not a reply count as handled, so
    // draining goes on to the next line.
    if (parse.kind == JeolReplyParse::Ignored || parse.kind == JeolReplyParse::Echo) return true;
    if (parse.kind == JeolReplyParse::Failed) {
        // A reply cut short is an instrument warning; any other read failure, such as a number out
        // of range, takes the beam off before its runtime failure is shown.
        if (parse.failure == "Empty string") {
            ReportInstrumentFailure("MiscParseStringToString", parse.failure);
        } else {
            TakeBeamOffBeforeReport();
            ReportRuntimeFailure(kProcedure, parse.failure);
        }
        return false;
    }
    const JeolCommand& reply = parse.reply;
    if (Shell.DebugMode) {
        JeolRloginPrintCommand(2, reply);
        JeolRloginPrintData(reply);
    }
    QString key;
    switch (JeolFilingKey(reply, key)) {
        case JeolFiling::Ok:
            // The whole reply text is filed, not the parsed record; Adopt parses it again for the
            // waiter.
            JeolRlogin.Replies.file(key, reply.IncomingString.toLatin1());
            return true;
        case JeolFiling::UnknownKeyword:
            ReportInstrumentFailure(kProcedure, "Unknown command response received: " + reply.Command);
            return false;
        case JeolFiling::UnitOutOfRange:
            break;
    }
    // Reached only for UnitOutOfRange; the message quotes at most 200 characters of the reply.
    ReportInstrumentFailure(kProcedure, "Spectrometer number out of range in response received: " +
                                            reply.IncomingString.left(200));
    return false;
}

// Files every whole line waiting on `unit`; false (ErrorFlag set) after a
// message.
bool FileWaitingLines(LinkExchange& exchange, int unit) {
    QByteArray line;
    // Line() is used without the prompt tail, so a bare prompt with no line end stays in the
    // buffer and is never filed.
    while (exchange.take(Line(), line))
        if (!FileReplyLine(RloginLineText(line), unit)) return false;
    // A take that ended TooLong also counts as a failure.
    return exchange.lastEnd() != ExchangeEnd::TooLong;
}

// The reply filed for `awaited` becomes it: its SetOrReadString is then not
// empty (an empty second token still means the reply has come).
void Adopt(const QByteArray& filed, JeolCommand& awaited) {
    // Every field of `awaited`, OutgoingString included, is replaced; the unit passed is the one
    // the request went to, which the parse keeps for replies with data.
    awaited = JeolParseReply(QString::fromLatin1(filed), awaited.UnitNumber).reply;
    if (awaited.SetOrReadString.isEmpty()) awaited.SetOrReadString = " ";
}

// Hands the reply filed for `awaited` over to it, if it has come.
bool TakeFiled(JeolCommand& awaited) {
    const std::optional<QByteArray> filed = JeolRlogin.Replies.take(Key(awaited));
    // `awaited` is left untouched when nothing is filed under its key.
    if (filed) Adopt(*filed, awaited);
    return filed.has_value();
}

void ConnectSessions() {
    // Earlier connections are dropped first so each signal reaches one handler per session.
    for (const auto& c : SessionConnections) QObject::disconnect(c);
    SessionConnections.clear();
    RloginSessions& sessions = RemoteCmdJeol();
    for (int u = 0; u < JeolUnitCount; ++u) {
        RloginClient& session = sessions[u];
        // The connected and disconnected signals carry the unit index; linkLost carries only a
        // reason, so its handler captures u.
        SessionConnections << QObject::connect(&session, &RloginClient::sessionConnected,
                                               &session, [](int index) {
                                                   DebugLine("Jeol Rlogin [" + Unit(index) +
                                                             "] connection made");
                                                   JeolKeeper(index).connected();
                                               });
        SessionConnections << QObject::connect(
            &session, &RloginClient::sessionDisconnected, &session, [](int index) {
                DebugLine("Jeol Rlogin [" + Unit(index) + "] disconnected by the host");
                SessionKeeper& keeper = JeolKeeper(index);
                // Only a Ready unit is marked lost here; a drop while connecting or logging in is
                // left to the keeper.
                if (keeper.state() == SessionState::Ready)
                    keeper.lost(JeolSession(index).name() + " is not connected");
            });
        SessionConnections << QObject::connect(
            &session, &ByteLink::linkLost, &session,
            [index = u](const QString& reason) { JeolKeeper(index).lost(reason); });
    }
}

bool RefusesLogin(const QString& line) {
    // A line holding "incorrect" or "denied", in any case, counts as a refused login, e.g. "Login
    // incorrect".
    return line.contains("incorrect", Qt::CaseInsensitive) ||
           line.contains("denied", Qt::CaseInsensitive);
}

// One look at the login of `unit` (links/session_keeper.h): step 0 the host
// asks for the password, 1 its first prompt, 2 the spectrometer check.
SessionKeeper::Progress LoginStep(int unit, SessionKeeper& keeper, int step) {
    using Progress = SessionKeeper::Progress;
    RloginClient& session = JeolSession(unit);
    if (step == 0) {
        // Searches everything received so far, lower-cased, so the prompt is found in any case and
        // wherever the banner puts it; Waiting makes the keeper look again later.
        const qsizetype at = session.received().toLower().indexOf("password:");
        if (at < 0) return Progress::Waiting;
        // A blank password is refused before sending, and the session is aborted so it is not left
        // at the host's password prompt.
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
        // Everything received so far, the password prompt included, is dropped so step 1 reads
        // only what follows the password.
        session.takeAll();
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] password negotiated");
        DebugLine("Jeol Rlogin [" + Unit(unit) + "] waiting for prompt");
        return Progress::Next;
    }
    if (step == 1) {
        const ReplyEnd end = Line(true);
        // Lines are taken one by one with the prompt tail allowed, since the prompt has no line
        // end; banner lines before the prompt are read and dropped.
        for (qsizetype length; (length = end.find(session.received())) >= 0;) {
            const QString line = RloginLineText(session.take(length));
            if (RefusesLogin(line)) {
                session.abort();
                keeper.fail("JeolRloginGetPrompt", "The host refused the login on Jeol Rlogin [" +
                                                       Unit(unit) + "]: " + line.left(200));
                return Progress::Failed;
            }
            if (!JeolRloginStripPrompt(line).prompt.isEmpty()) {
                DebugLine("Jeol Rlogin [" + Unit(unit) + "] prompt received");
                // Unit 0 has no spectrometer, so its login ends at the prompt; a spectrometer unit
                // gets a fresh check record for step 2.
                if (unit == 0) return Progress::LoggedIn;
                JeolRlogin.Checks[unit] = JeolSpectrometerCheck{};
                return Progress::Next;
            }
        }
        // With no whole line yet, waiting goes on only while the buffer stays within the line
        // limit; beyond it the login fails, giving the size.
        if (session.bytesAvailable() <= end.limit()) return Progress::Waiting;
        const qsizetype size = session.bytesAvailable();
        session.abort();
        keeper.fail("JeolRloginGetPrompt", "The reply from " + session.name() + " grew to " +
                                               QString::number(size) + " bytes without a line end");
        return Progress::Failed;
    }
    // Steps from 2 on belong to the spectrometer check, which returns its own progress.
    return JeolRloginInitSpectrometer(static_cast<int16_t>(unit), keeper);
}

// Where the sessions go, as "::1:5579 port 513": a port that was meant but
// not taken from the address shows.
QString AddressText() {
    return JeolRlogin.Address.host + " port " + QString::number(JeolRlogin.Address.port);
}

// Picks the message by where the timeout struck: connecting first, then by login step, with every
// step from 2 on taken as the spectrometer check; each message states JeolLoginSeconds.
void TimeoutText(int unit, SessionState state, int step, QString& procedure, QString& text) {
    const QString seconds = QString::number(JeolLoginSeconds);
    if (state == SessionState::Connecting) {
        procedure = "JeolRloginOpenConnection";
        text = "Jeol Rlogin [" + Unit(unit) + "]: no answer from " + AddressText() + " within " +
               seconds + " seconds";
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

// The failure a keeper holds, titled with its own procedure where it has one.
bool KeeperFailure(int unit, const char* procedure) {
    // An empty procedure in the keeper falls back to the caller's; the result is whatever
    // ReportLinkUnavailable returns.
    const SessionKeeper& keeper = JeolKeeper(unit);
    return ReportLinkUnavailable(
        JeolSession(unit),
        keeper.failureProcedure().isEmpty() ? procedure : keeper.failureProcedure(),
        keeper.failureText());
}

}  // namespace

// No range check here; callers keep the unit within the sessions.
RloginClient& JeolSession(int unit) { return RemoteCmdJeol()[unit]; }

SessionKeeper& JeolKeeper(int unit) {
    // std::array::at throws std::out_of_range for a unit outside 0..JeolUnitCount-1.
    std::unique_ptr<SessionKeeper>& keeper = Keepers.at(unit);
    if (!keeper) {
        // The same JeolLoginSeconds bound applies to connecting and to each login step.
        ReconnectPolicy policy;
        policy.connectSeconds = JeolLoginSeconds;
        policy.stepSeconds = JeolLoginSeconds;
        keeper = std::make_unique<SessionKeeper>(
            JeolSession(unit), policy,
            [unit] {
                // Address and login are read at connect time, so a reconnect uses those of the
                // latest opening.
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

// Units run from 0 to NumberOfTunableSpecs: unit 0 plus one per spectrometer.
int JeolLastUnit() { return Settings.NumberOfTunableSpecs; }

void JeolRloginOpenConnection(const QString& hostAddress, const QString& login) {
    RunProcedure("JeolRloginOpenConnection", [&] {
        // Resets all shared state: the mailbox, the one-message flag, and all six sessions and
        // keepers, including units beyond the current spectrometer count.
        JeolRlogin.Replies.reset();
        JeolRlogin.OpeningFailureShown = false;
        for (int u = 0; u < JeolUnitCount; ++u) {
            JeolSession(u).retire();  // nothing of an earlier opening is carried over
            JeolKeeper(u).close();
        }
        JeolRlogin.Login = login.trimmed();
        JeolRlogin.Address = ParseHostAddress(hostAddress, RloginClient::Port);
        // The address and the spectrometer count are checked before Opened is set, so after either
        // failure JeolRloginReadiness reports Failed.
        if (!JeolRlogin.Address.error.isEmpty())
            return ReportFailure("RloginOpenConnection",
                                 "Rlogin_IPAddress: " + JeolRlogin.Address.error);
        // Checks that a session exists for the last unit; 5 spectrometers, for example, need
        // sessions 0..5.
        if (!RloginSessions::validIndex(JeolLastUnit()))
            return ReportFailure("RloginOpenConnection",
                                 "There is no rlogin connection " + Unit(JeolLastUnit()) +
                                     ": the Jeol Rlogin interface serves at most " +
                                     Unit(RloginSessionCount - 1) + " tunable spectrometers");
        // Signals are wired before any keeper starts, so no connection event is missed.
        ConnectSessions();
        JeolRlogin.Opened = true;
        for (int u = 0; u <= JeolLastUnit(); ++u) {
            JeolKeeper(u).start();
            DebugLine("Jeol Rlogin [" + Unit(u) + "] interface opened");
        }
    });
}

void JeolRloginCloseConnection() {
    RunProcedure("JeolRloginCloseConnection", [&] {
        // Cleared first so JeolRloginEnsureUnit refuses new work during and after the close.
        JeolRlogin.Opened = false;
        for (const auto& c : SessionConnections) QObject::disconnect(c);
        SessionConnections.clear();
        // Also bounded by JeolUnitCount, so a spectrometer count above the sessions cannot reach
        // past the keepers.
        for (int u = 0; u <= JeolLastUnit() && u < JeolUnitCount; ++u) {
            RloginClient& session = JeolSession(u);
            const bool open = session.isOpen();
            // a wait on the session (the program ends under it) ends at once
            session.retire();
            // Yields once, only for a session that was open, so a wait on it can end before the
            // abort.
            if (open) YieldToEventLoop();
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
        // The first failed unit ends this poll, and later units are not polled this turn; a
        // failure with empty text, as after a cancel, shows nothing.
        if (keeper.poll() == SessionState::Failed) {
            JeolSession(u).abort();
            // one message for the opening, also when every unit fails alike
            if (!JeolRlogin.OpeningFailureShown) {
                JeolRlogin.OpeningFailureShown = true;
                // the link's own reason ("Connection refused") says where it went
                if (!keeper.failureText().isEmpty())
                    ReportFailure(keeper.failureProcedure().isEmpty() ? "JeolRloginOpenConnection"
                                                                      : keeper.failureProcedure(),
                                  keeper.failureProcedure().isEmpty()
                                      ? keeper.failureText() + " (" + AddressText() + ")"
                                      : keeper.failureText());
            }
            return DriverReadiness::Failed;
        }
        // Opening while any unit is not Ready; Ready once units 0..last all are.
        if (keeper.state() != SessionState::Ready) ready = false;
    }
    return ready ? DriverReadiness::Ready : DriverReadiness::Opening;
}

bool JeolRloginEnsureUnit(int unit, const char* procedure) {
    if (!JeolRlogin.Opened) {
        ReportFailure(procedure, "The Jeol Rlogin interface is not open");
        return false;
    }
    // The unit must lie in 0..JeolLastUnit() and below JeolUnitCount.
    if (unit < 0 || unit > JeolLastUnit() || unit >= JeolUnitCount) {
        ReportFailure(procedure, "There is no Jeol Rlogin connection for unit " + Unit(unit));
        return false;
    }
    RloginClient& session = JeolSession(unit);
    SessionKeeper& keeper = JeolKeeper(unit);
    // A Ready keeper whose session is closed is told it is lost, and the state check that follows
    // then sees the state that leaves.
    if (keeper.state() == SessionState::Ready) {
        if (session.isOpen()) return true;
        keeper.lost(session.name() + " is not connected");
    }
    if (keeper.state() == SessionState::Closed || keeper.state() == SessionState::Failed) {
        // a host that could not be reached a moment ago is not tried on every call
        if (!keeper.mayTry()) return KeeperFailure(unit, procedure);
        IOWriteLog("Jeol Rlogin [" + Unit(unit) + "] connecting again to " +
                   JeolRlogin.Address.host);
        // Restarts the keeper; the wait below drives it to Ready or Failed.
        keeper.start();
    }
    // The wait gets one second more than the keeper's own time for JeolLoginSteps steps, so the
    // keeper's timeout, with its message, can come first.
    LinkExchange exchange(session, procedure, keeper.attemptSeconds(JeolLoginSteps) + 1.0);
    exchange.quiet();
    exchange.waitFor(
        [&] {
            const SessionState state = keeper.poll();
            return state == SessionState::Ready || state == SessionState::Failed;
        },
        "the login");
    // A disposed session, as after a close during this wait, ends without a message.
    if (session.disposed()) return false;
    if (keeper.state() == SessionState::Ready) return true;
    session.abort();
    // A cancel fails the keeper silently and sets ErrorFlag for the caller.
    if (exchange.lastEnd() == ExchangeEnd::Cancelled) {
        keeper.fail(QString(), QString());
        Shell.ErrorFlag = true;
        return false;
    }
    // A keeper still connecting or logging in when the wait ended is failed here, with the
    // session's own text when it has one.
    if (keeper.state() != SessionState::Failed)
        keeper.fail(procedure, session.failureText().isEmpty()
                                   ? session.name() + " could not log in"
                                   : session.failureText());
    return KeeperFailure(unit, procedure);
}

bool JeolRloginSendNow(JeolCommand& command) {
    // Unlike JeolRloginSendCommand, this checks neither the interface nor the unit; the caller
    // must have done so.
    command.OutgoingString = JeolCommandLine(command);
    if (Shell.DebugMode) {
        JeolRloginPrintCommand(1, command);
        JeolRloginPrintData(command);
    }
    RloginClient& session = JeolSession(command.UnitNumber);
    // The key is expected before the write, so it is in place however soon the reply arrives.
    JeolRlogin.Replies.expect(Key(command));
    if (session.write((command.OutgoingString + RloginLineTerminator).toLatin1())) return true;
    ReportFailure("JeolRloginSendCommand", session.lastError());
    return false;
}

bool JeolRloginTakeReplyNow(JeolCommand& awaited) {
    // Cleared so that a set flag after the call comes from this call.
    Shell.ErrorFlag = false;
    // A zero limit: only lines already received are filed, and nothing is waited for.
    LinkExchange exchange(JeolSession(awaited.UnitNumber), "JeolRloginGetResponse", 0);
    if (!FileWaitingLines(exchange, awaited.UnitNumber)) return false;
    return TakeFiled(awaited);
}

void JeolRloginSendCommand(JeolCommand& command) {
    constexpr const char* kProcedure = "JeolRloginSendCommand";
    RunDriverProcedure(kProcedure, [&] {
        // The line is built and listed even when the unit check below then fails.
        command.OutgoingString = JeolCommandLine(command);
        if (Shell.DebugMode) {
            JeolRloginPrintCommand(1, command);
            JeolRloginPrintData(command);
        }
        const int unit = command.UnitNumber;
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        LinkExchange exchange(JeolSession(unit), kProcedure, kReplySeconds);
        // The filer drains every waiting line into the mailbox, so replies for other keys are kept
        // for their own waiters.
        exchange.send((command.OutgoingString + RloginLineTerminator).toLatin1(), JeolRlogin.Replies,
                      Key(command), [&] { FileWaitingLines(exchange, unit); });
    });
}

void JeolRloginWaitResponse(JeolCommand& command) {
    constexpr const char* kProcedure = "JeolRloginWaitResponse";
    RunDriverProcedure(kProcedure, [&] {
        const int unit = command.UnitNumber;
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        // Cleared so that a non-empty SetOrReadString afterwards means the reply came.
        command.SetOrReadString.clear();
        LinkExchange exchange(JeolSession(unit), kProcedure, kReplySeconds);
        exchange.timeoutText("Command response wait on Jeol Rlogin interface [" + Unit(unit) +
                             "] timed out waiting for " + command.Command);
        // an operation that ran while this one waited (a window event) may
        // have read this reply off the line: the mailbox keeps it for this one
        QByteArray filed;
        if (!exchange.awaitReply(JeolRlogin.Replies, Key(command),
                                 [&] { FileWaitingLines(exchange, unit); }, filed, command.Command))
            return AfterWait(exchange);
        Adopt(filed, command);
    });
}

void JeolRloginGetResponse(int16_t awaitedOption, int unit, JeolCommand& awaited) {
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    RunDriverProcedure(kProcedure, [&] {
        // Lets received bytes and a cancel request reach the program before it looks.
        YieldToEventLoop();
        if (Shell.CancelRequested) {
            StatusAutoWindow().hide();
            Shell.ErrorFlag = true;
            return;
        }
        RloginClient& session = JeolSession(unit);
        LinkExchange exchange(session, kProcedure, 0);
        if (!FileWaitingLines(exchange, unit)) return;
        // With an awaited option below 1 or an empty command (an empty slot), the call only drains
        // lines; otherwise a filed reply ends it.
        if (awaitedOption >= 1 && !awaited.Command.isEmpty() && TakeFiled(awaited)) return;
        // a session that has gone has nothing more to give than what it held
        if (!session.isOpen())
            ReportLinkUnavailable(session, kProcedure,
                                  session.name() + " is not connected" +
                                      (session.lastError().isEmpty() ? QString()
                                                                     : ": " + session.lastError()));
    });
}

void JeolRloginAwaitReply(const JeolCommand& awaited, double until) {
    constexpr const char* kProcedure = "JeolRloginGetResponse";
    RunDriverProcedure(kProcedure, [&] {
        const int unit = awaited.UnitNumber;
        RloginClient& session = JeolSession(unit);
        LinkExchange exchange(session, kProcedure, 0);
        // `until` is an absolute Clock time, and the rest lasts until - now: until = now + 2 rests
        // 2.
        exchange.until(until);
        // Each turn drains lines and stops early on a failed line, a closed session or a filed
        // reply; has() leaves the reply in the mailbox for a later take.
        if (!exchange.rest(until - Clock::now(), [&] {
                if (!FileWaitingLines(exchange, unit)) return false;
                return !session.isOpen() || JeolRlogin.Replies.has(Key(awaited));
            }))
            AfterWait(exchange);
    });
}

void JeolRloginStringOutput(int unit, const QString& text) {
    constexpr const char* kProcedure = "JeolRloginStringOutput";
    RunDriverProcedure(kProcedure, [&] {
        if (text.trimmed().isEmpty()) return;
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw output): " + text);
        LinkExchange exchange(JeolSession(unit), kProcedure, 0);
        if (!exchange.send((text + RloginLineTerminator).toLatin1())) return;
        // After the send, the call waits for a line holding the text.
        JeolRloginWaitStringEcho(unit, text);
    });
}

namespace {

// A raw line with ERROR in it: its warning; false.
bool RawLineFails(int unit, const QString& line) {
    // Matches "ERROR" in any case anywhere in the line; returns true after the warning and false
    // for any other line.
    if (!line.contains("ERROR", Qt::CaseInsensitive)) return false;
    ReportInstrumentFailure("JeolRloginStringInput", "String response error (" + line +
                                                         ") on Jeol Rlogin interface [" +
                                                         Unit(unit) + "]");
    return true;
}

// Reads raw lines on `unit` until `wanted` holds for one, within
// `seconds` (the host's limit, `timeout` its message); a line with ERROR in
// it ends the wait with its warning. The line, or nothing after a message.
std::optional<QString> WaitForRawLine(int unit, const char* procedure, double seconds,
                                      const QString& timeout, bool promptTail,
                                      const std::function<bool(const QString&)>& wanted) {
    LinkExchange exchange(JeolSession(unit), procedure, 0);
    // The limit is an absolute time, so it bounds the whole wait, not each line.
    exchange.until(Clock::now() + seconds).timeoutText(timeout);
    for (QByteArray bytes; exchange.read(Line(promptTail), bytes);) {
        const QString line = RloginLineText(bytes);
        // Empty lines are not logged but are still tested against `wanted`.
        if (!line.isEmpty())
            DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw input): " + line);
        // An ERROR line ends the wait even if it also holds the wanted text.
        if (RawLineFails(unit, line)) return std::nullopt;
        if (wanted(line)) return line;
    }
    AfterWait(exchange);
    return std::nullopt;
}

}  // namespace

QString JeolRloginStringInput(int unit) {
    constexpr const char* kProcedure = "JeolRloginStringInput";
    return RunDriverProcedure(kProcedure, [&]() -> QString {
        // A zero-limit exchange: only a line already whole is returned, and with none the text is
        // empty.
        LinkExchange exchange(JeolSession(unit), kProcedure, 0);
        QByteArray bytes;
        if (!exchange.take(Line(), bytes)) return {};
        const QString line = RloginLineText(bytes);
        if (!line.isEmpty())
            DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (raw input): " + line);
        // An ERROR line is warned of but still returned.
        RawLineFails(unit, line);
        return line;
    });
}

void JeolRloginWaitStringEcho(int unit, const QString& text) {
    constexpr const char* kProcedure = "JeolRloginWaitStringEcho";
    RunDriverProcedure(kProcedure, [&] {
        QString echo = text;
        // A trailing terminator is cut so the text can match a line, whose terminator
        // RloginLineText removed.
        if (echo.endsWith(RloginLineTerminator)) echo.chop(2);
        const std::optional<QString> line = WaitForRawLine(
            unit, kProcedure, 500.0,
            "String echo wait on Jeol Rlogin interface [" + Unit(unit) + "] timed out waiting for " +
                echo,
            false, [&](const QString& l) { return l.contains(echo, Qt::CaseInsensitive); });
        if (line) DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (echo): " + *line);
    });
}

QString JeolRloginWaitString(int unit, const QString& keyword) {
    constexpr const char* kProcedure = "JeolRloginWaitString";
    return RunDriverProcedure(kProcedure, [&]() -> QString {
        const std::optional<QString> line = WaitForRawLine(
            unit, kProcedure, keyword == "STAGE FOCUS" ? 6000.0 : 3000.0,
            "String response wait on Jeol Rlogin interface [" + Unit(unit) +
                "] timed out waiting for " + keyword,
            false, [&](const QString& l) { return l.contains(keyword, Qt::CaseInsensitive); });
        if (!line) return {};
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (response): " + *line);
        const qsizetype blank = line->indexOf(' ');
        // Returns what follows the line's first blank, trimmed: "ACC 15.0" gives "15.0", and a
        // line with no blank gives empty text.
        return blank < 0 ? QString() : line->mid(blank + 1).trimmed();
    });
}

void JeolRloginWaitPrompt(int unit) {
    constexpr const char* kProcedure = "JeolRloginWaitPrompt";
    RunDriverProcedure(kProcedure, [&] {
        // The prompt tail is allowed because the prompt arrives without a line end; any line with
        // the marker ends the wait.
        const std::optional<QString> line = WaitForRawLine(
            unit, kProcedure, 3000.0,
            "Prompt response wait on Jeol Rlogin interface [" + Unit(unit) + "] timed out", true,
            [](const QString& l) { return !JeolRloginStripPrompt(l).prompt.isEmpty(); });
        if (!line) return;
        const StrippedPrompt stripped = JeolRloginStripPrompt(*line);
        DebugLine("JEOL Rlogin [" + Unit(unit) + "] PROMPT (response): " + stripped.prompt +
                  stripped.rest);
    });
}

void JeolRloginStringClear(int unit) {
    constexpr const char* kProcedure = "JeolRloginStringClear";
    RunDriverProcedure(kProcedure, [&] {
        if (!JeolRloginEnsureUnit(unit, kProcedure)) return;
        LinkExchange exchange(JeolSession(unit), kProcedure, 0);
        exchange.until(Clock::now() + 30.0)
            .timeoutText("String clear on Jeol Rlogin interface [" + Unit(unit) + "] timed out");
        // Only a line end is sent; whatever comes back is drained below within the 30 limit.
        if (!exchange.send(RloginLineTerminator)) return;
        // what the host has to say is drained a line a turn, until it holds
        // no more or an empty line
        if (!exchange.waitFor(
                [&] {
                    QByteArray bytes;
                    // Returning true ends the wait: no whole line is waiting, or the line is
                    // empty.
                    if (!exchange.take(Line(), bytes)) return true;
                    const QString line = RloginLineText(bytes);
                    if (line.isEmpty()) return true;
                    DebugLine("JEOL Rlogin [" + Unit(unit) + "] STRING (clear): " + line);
                    return false;
                },
                "the host to fall quiet"))
            AfterWait(exchange);
    });
}

void JeolRloginPrintCommand(int direction, const JeolCommand& command) {
    // Writes every listing line whatever the debug mode; the callers test it first.
    for (const QString& line : JeolRloginCommandListing(direction, command)) IOWriteLog(line);
}

void JeolRloginPrintData(const JeolCommand& command) {
    for (const QString& line : JeolRloginDataListing(command)) IOWriteLog(line);
}
