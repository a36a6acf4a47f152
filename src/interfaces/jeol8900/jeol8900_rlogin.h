#pragma once
// The JEOL 8900 host over the main window's rlogin sessions RemoteCmdJeol():
// one session per unit (0: column, stage, beam current and Faraday cup;
// s: tunable spectrometer s). Opening connects every unit; each session then
// logs in by itself when its connect event comes (the "Password:" prompt,
// the password, the first host prompt, the spectrometer's crystal check).
// Structured commands ("xm_command ...") are answered by reply lines that
// are filed in per-keyword mailboxes until their waiting operation takes
// them; raw console commands wait for their echo and the host prompt.
//
// Every wait goes through the bounded exchange (links/link_exchange.h): the
// time limits are the host's own (1000 s for a structured reply, 3000 s for
// a prompt, ...); the login waits, unbounded on the old system, are bounded
// here too (JeolLoginSeconds). A session the host dropped is connected and
// logged in again by the next operation on its unit, or that operation says
// why it could not be.
//
// `Rlogin_IPAddress` may carry a port ("127.0.0.1:5513"); 513 otherwise.

#include <QString>
#include <array>
#include <cstdint>

#include "config/tables.h"
#include "interfaces/jeol8900/jeol8900_protocol.h"
#include "realtime/interface_driver.h"

class RloginClient;

// How long the host may take to answer a connect, to ask for the password
// and to show its first prompt after it; twice this to log a dropped session
// in again.
inline constexpr double JeolLoginSeconds = 60.0;

enum class JeolUnitState { Closed, Connecting, LoggingIn, Ready, Failed };

struct JeolRloginState {
    bool Opened = false;  // from JeolRloginInitInterface to JeolRloginCloseInterface
    RloginAddress Address;
    QString Login;
    QString PromptMarker = JeolPromptMarker;
    std::array<JeolUnitState, JeolUnitCount> Units{};
    // why a unit failed while connecting, and whether that has been shown
    std::array<QString, JeolUnitCount> UnitFailures;
    bool OpeningFailureShown = false;
    // the last spectrometer check found the host's crystal name different
    bool SpectrometerCheckMismatch = false;
    JeolReplyMailboxes Mailboxes;
    // when each unit began to connect (a clock reading)
    std::array<double, JeolUnitCount> ConnectStarted{};
    // the rest of a line that grew too long is still to be dropped
    std::array<bool, JeolUnitCount> Overlong{};

    // the operations' own state (motors 1-based, spectrometers 1-based)
    std::array<float, MaxMotors + 1> JeolMotorTargets{};
    std::array<int16_t, JeolUnitCount> JeolTargetCrystalIndexes{};
    std::array<double, MaxMotors + 1> JeolMotionDeadlines{};
    std::array<double, JeolUnitCount> JeolCountStartTimes{};
};

inline JeolRloginState JeolRlogin;

// The session of unit `unit`.
RloginClient& JeolSession(int unit);
// The units in use: 0..NumberOfTunableSpecs.
int JeolLastUnit();

// --- transport ---

// Connects units 0..NumberOfTunableSpecs to `hostAddress` (with an optional
// port) as `login`; the logins follow in the sessions' connect events.
void JeolRloginOpenConnection(const QString& hostAddress, const QString& login);
void JeolRloginCloseConnection();
// The readiness of the opening: Ready once every unit has logged in, Failed
// (with its message shown) once one cannot.
DriverReadiness JeolRloginReadiness();

// The login sequence of one unit's connect event.
void JeolRloginPassword(int unit);
void JeolRloginGetPrompt(int unit);
void JeolRloginConnected(int unit);

// Structured commands.
void JeolRloginSendCommand(JeolCommand& command);
void JeolRloginWaitResponse(JeolCommand& command);
// One turn of the reply reader on `unit`: a yield, then at most one line
// taken and filed. When `awaitedOption` is 1 or 2 and the mailbox of
// `awaited` holds a reply for its unit, that reply is copied into `awaited`
// (its SetOrReadString is then not empty).
void JeolRloginGetResponse(int16_t awaitedOption, int unit, JeolCommand& awaited);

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
// it; false, with the message shown, when that cannot be done.
bool JeolRloginEnsureUnit(int unit, const char* procedure);
