#pragma once
// The JEOL 8900 host over the main window's rlogin sessions RemoteCmdJeol():
// one session per unit (0: column, stage, beam current and Faraday cup;
// s: tunable spectrometer s). Opening connects every unit; each session then
// logs in by itself when its connect event comes (the "Password:" prompt,
// the password, the first host prompt, the spectrometer's crystal check).
// Structured commands ("xm_command ...") are answered by reply lines that
// are kept by keyword, unit and option until their waiting operation takes
// them; raw console commands wait for their echo and the host prompt.
//
// Every wait goes through the bounded exchange (links/link_exchange.h): the
// time limits are the host's own (1000 s for a structured reply, 3000 s for
// a prompt, ...); the login waits, unbounded on the old system, are bounded
// here too (JeolLoginSeconds). Replies are kept in the links' keyed reply
// mailbox (links/reply_mailbox.h). A session the host dropped is connected and logged in again by
// the next operation on its unit (links/session_keeper.h), or that
// operation says why it could not be, once an episode (ByteLink).
//
// `Rlogin_IPAddress` may carry a port ("127.0.0.1:5513"); 513 otherwise.

#include <QString>
#include <array>
#include <cstdint>

#include "config/tables.h"
#include "interfaces/jeol8900/jeol8900_protocol.h"
#include "interfaces/links/host_address.h"
#include "interfaces/links/reply_mailbox.h"
#include "realtime/interface_driver.h"

class RloginClient;
class SessionKeeper;

// How long the host may take to answer a connect, to ask for the password,
// to show its first prompt after it, and to answer the spectrometer check:
// each is a step of the login with this bound (links/session_keeper.h).
inline constexpr double JeolLoginSeconds = 60.0;
// The steps: the connect, the password, the prompt, the spectrometer check.
inline constexpr int JeolLoginSteps = 3;
// Every unit logs in side by side, so the whole opening takes at most this.
inline constexpr double JeolOpeningSeconds = (JeolLoginSteps + 1) * JeolLoginSeconds;

// How long a count's first poll gives the host after the start before it
// reads its first answer (the count's reply, should it come sooner, ends the
// wait at once).
inline constexpr double JeolCountStartSeconds = 0.2;

// The spectrometer check of one unit as it goes on during the login.
struct JeolSpectrometerCheck {
    int phase = 0;  // 0 nothing sent, 1 the crystal in place asked, 2 its name asked
    JeolCommand awaited;
    QString crystal;  // the crystal in place, by the program's table
};

struct JeolRloginState {
    bool Opened = false;  // from JeolRloginInitInterface to JeolRloginCloseInterface
    HostAddress Address;
    QString Login;
    // one message for a failed opening, also when every unit fails alike
    bool OpeningFailureShown = false;
    std::array<JeolSpectrometerCheck, JeolUnitCount> Checks{};
    // the replies of every unit, by JeolReplyKey
    ReplyMailbox Replies{QStringLiteral("Jeol Rlogin")};

    // the operations' own state (motors 1-based, spectrometers 1-based)
    std::array<float, MaxMotors + 1> JeolMotorTargets{};
    std::array<int16_t, JeolUnitCount> JeolTargetCrystalIndexes{};
    std::array<double, MaxMotors + 1> JeolMotionDeadlines{};
    std::array<double, JeolUnitCount> JeolCountStartTimes{};
    // a count started and not polled yet
    std::array<bool, JeolUnitCount> CountFirstPollPending{};
};

inline JeolRloginState JeolRlogin;

// The session of unit `unit`, and what keeps it logged in.
RloginClient& JeolSession(int unit);
SessionKeeper& JeolKeeper(int unit);
// The units in use: 0..NumberOfTunableSpecs.
int JeolLastUnit();

// --- transport ---

// Connects units 0..NumberOfTunableSpecs to `hostAddress` (with an optional
// port) as `login`; the units log in side by side as the host answers,
// moved on by JeolRloginReadiness.
void JeolRloginOpenConnection(const QString& hostAddress, const QString& login);
void JeolRloginCloseConnection();
// The readiness of the opening: Ready once every unit has logged in, Failed
// (with its message shown) once one cannot. Never waits.
DriverReadiness JeolRloginReadiness();

// Sends `command` on its unit at once, whatever the unit's state (the
// spectrometer check during the login); false with the message shown.
bool JeolRloginSendNow(JeolCommand& command);
// Files the replies that have come on the unit of `awaited`; true once its
// own is among them (copied into it). Never waits; ErrorFlag after a message.
bool JeolRloginTakeReplyNow(JeolCommand& awaited);

// Structured commands.
void JeolRloginSendCommand(JeolCommand& command);
void JeolRloginWaitResponse(JeolCommand& command);
// One look at `unit`: the replies that have come are filed, and when
// `awaitedOption` is 1 or 2 and the reply for `awaited` is among them, it is
// copied into `awaited` (its SetOrReadString is then not empty).
void JeolRloginGetResponse(int16_t awaitedOption, int unit, JeolCommand& awaited);
// Gives the host until `until` (a clock reading) to answer `awaited`, the
// wait ending early once the answer has come; the time running out is no
// failure. ErrorFlag only after a message or Cancel.
void JeolRloginAwaitReply(const JeolCommand& awaited, double until);

// Raw console commands.
void JeolRloginStringOutput(int unit, const QString& text);
QString JeolRloginStringInput(int unit);
void JeolRloginStringClear(int unit);
void JeolRloginWaitPrompt(int unit);
QString JeolRloginWaitString(int unit, const QString& keyword);
void JeolRloginWaitStringEcho(int unit, const QString& text);

// Debug listings of a command or reply.
void JeolRloginPrintCommand(int direction, const JeolCommand& command);
void JeolRloginPrintData(const JeolCommand& command);

// Unit `unit` open and logged in, connecting it again when the host dropped
// it; false when that cannot be done, with the message shown once an
// episode (ReportLinkUnavailable).
bool JeolRloginEnsureUnit(int unit, const char* procedure);
