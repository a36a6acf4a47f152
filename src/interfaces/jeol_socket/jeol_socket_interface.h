#pragma once
// The JEOL socket host (interface type 2): one TCP connection, SocketJeol,
// to WDS_IPAddress at WDS_ServicePort, carrying command blocks behind their
// control blocks (jeol_socket_protocol.h). Of the operations only the
// position read talks to the host; the others return at once. The
// procedures keep the Jeol prefix; the instrument layer reaches them through
// the type's driver table (jeol_socket_driver.h).
//
// Replies are filed by command name and unit in one mailbox each, until the
// operation that waits for them takes them; a reply nobody waits for any
// more is dropped. A position read waits for its reply at most
// JeolSocketReplySeconds, with the event loop running, so the reply's bytes
// arrive during the wait.
//
// The connection is kept: a host that drops it, or sends a control block
// without a length, is connected again at once (links/session_keeper.h);
// an operation meanwhile waits for the connection, bounded. A host that
// cannot be reached says so once; the calls after it fail quietly until it
// answers again, which the log records.

#include <QString>
#include <cstdint>

#include "interfaces/links/host_address.h"
#include "interfaces/links/reply_mailbox.h"
#include "realtime/interface_driver.h"
#include "realtime/sample_setup.h"

class TcpLink;

// How long a position read waits for its reply, seconds. The host answers
// at once; the bound ends a wait on one that never does.
inline constexpr double JeolSocketReplySeconds = 10.0;
// How long the host may take to take the connection.
inline constexpr double JeolSocketConnectSeconds = 30.0;

struct JeolSocketState {
  bool Opened = false; // from JeolInitInterface to JeolCloseInterface
  HostAddress Address;
  // filled in from the socket once it has opened
  QString HostName, ServiceName;
  // the last socket error event: "Error 10061: Connection refused"
  QString LastSocketError;
  // one mailbox per command name and unit, keyed "SPOR 2"
  ReplyMailbox Mailboxes{"SocketJeol"};
};
inline JeolSocketState JeolSocket;

// The socket procedures.
void Socket2InitSocket();
// Either name may be blank: the address (port) is used then.
void Socket2OpenSocket(const QString &hostName, const QString &hostAddress,
                       const QString &serviceName, const QString &port);
void Socket2SendData(const QByteArray &bytes);
void Socket2CloseSocket();
// The readiness of the opening: Ready once connected, Failed (with the
// message shown) when it cannot be. Never waits.
DriverReadiness JeolSocketReadiness();

void JeolInitInterface();
void JeolCloseInterface();
float JeolGetMotorPosition(int16_t motor);
bool JeolGetCounts(int16_t scaler, float &counts, float &countTime,
                   int16_t channel);
bool JeolGetMotorStatus(int16_t motor);
bool JeolGetCrystalStatus(int16_t spectrometer);
void JeolGetCrystalPosition(int16_t spectrometer, QString &crystal);
void JeolFaraday(int16_t mode);
void JeolStartCounts(int16_t scaler, float &countTime, int32_t maxCounts,
                     int16_t channel, const SampleSetup &sample);
void JeolStopAllCounters();
void JeolMoveMotor(int16_t motor, float position);
void JeolStopAllMotors();
void JeolChangeCrystal(int16_t spectrometer, const QString &crystal);
void JeolSetPHAParameters(int16_t scaler, float baseline, float window,
                          float gain, float bias, int16_t mode, float deadtime);
void JeolFilamentStandby(int16_t mode);

// The socket while the interface is open (tests and benchmarks look at it).
TcpLink *JeolSocketLink();
