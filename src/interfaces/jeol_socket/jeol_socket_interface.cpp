#include "interfaces/jeol_socket/jeol_socket_interface.h"

#include <QAbstractSocket>
#include <QList>
#include <QMetaObject>
#include <memory>

#include "config/settings.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/driver_services.h"
#include "interfaces/jeol_socket/jeol_socket_protocol.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/session_keeper.h"
#include "interfaces/links/tcp_link.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

const QString kLinkName = QStringLiteral("SocketJeol");

// open from JeolInitInterface to JeolCloseInterface
std::unique_ptr<TcpLink> Socket;
std::unique_ptr<SessionKeeper> Keeper;
QList<QMetaObject::Connection> Connections;
// one message for a failed opening
bool OpeningFailureShown = false;

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

QString Endpoint() {
    const QString& host = JeolSocket.Address.host;
    return (host.contains(':') ? "[" + host + "]" : host) + ":" +
           QString::number(JeolSocket.Address.port);
}

// The connection starts again: replies of the old one are gone with it.
void StartConnecting() {
    JeolSocket.Mailboxes.clear();
    JeolSocket.LastSocketError.clear();
    Keeper->start();
}

// The host cannot be reached: said once an episode, quiet after, until it
// answers again (the link's episode, closed by the next reply).
bool HostDown(const QString& procedure, const QString& text) {
    return ReportLinkUnavailable(*Socket, procedure, text);
}

// The connection went (the host closed it or failed): connected again at once.
void OnLost(const QString& reason) {
    if (!JeolSocket.Opened || !Keeper) return;
    switch (Keeper->state()) {
        case SessionState::Connecting:
            Keeper->fail("Socket2Error", JeolSocket.LastSocketError.isEmpty()
                                             ? reason
                                             : JeolSocket.LastSocketError);
            break;
        case SessionState::Ready:
            Keeper->lost(reason);
            DebugLine("Jeol socket lost (" + reason + "), connecting again");
            StartConnecting();
            break;
        default:
            Keeper->lost(reason);
            break;
    }
}

// A control block without a length: nothing after it can be framed. The
// socket is closed and its buffer emptied, the message shown, and the
// connection made again.
void BadControlBlock(int32_t nBytes) {
    Socket->abort();
    Socket->takeAll();
    JeolSocket.Mailboxes.clear();
    ReportInstrumentFailure("Socket2GetData", JeolBadControlBlockText(nBytes));
    if (JeolSocket.Opened && Keeper) {
        Keeper->lost(kLinkName + ": bad control block");
        StartConnecting();
    }
    Shell.ErrorFlag = true;
}

// JeolGetResponse's work on what one control block brought: each command
// block decoded, listed and filed by its name and unit. False after the
// message of a block that cannot be read.
bool FileBlocks(const QByteArray& payload) {
    QString failure;
    const QList<QByteArray> blocks = JeolSplitBlocks(payload, failure);
    for (const QByteArray& bytes : blocks) {
        JeolCommandBlock block;
        QString procedure, text;
        if (!JeolDecodeBlock(bytes, block, procedure, text)) {
            ReportInstrumentFailure(procedure, text);
            return false;
        }
        if (Shell.DebugMode) {
            for (const QString& line : JeolCommandListing(block, true, bytes.size()))
                IOWriteLog(line);
            for (const QString& line : JeolDataListing(block)) IOWriteLog(line);
        }
        JeolSocket.Mailboxes.file(JeolMailboxKey(block.CommandName, block.UnitNumber), bytes);
    }
    if (!failure.isEmpty()) {
        ReportInstrumentFailure("JeolGetResponse", failure);
        return false;
    }
    return true;
}

// Socket2GetData: every whole message waiting in the receive buffer taken
// and filed. Never waits; ErrorFlag after a message.
void FileWaiting() {
    while (Socket) {
        const JeolFrame frame = JeolFindFrame(Socket->received());
        if (frame.check == JeolFrame::Incomplete) return;
        DebugLine("Control block IdCode:" + NumberText(int(frame.idCode)));
        DebugLine("Control block nBytes:" + NumberText(int(frame.nBytes)));
        if (frame.check == JeolFrame::BadLength) return BadControlBlock(frame.nBytes);
        const QByteArray message = Socket->take(frame.length);
        if (!FileBlocks(message.mid(JeolControlBlockBytes))) return;
    }
}

// The connection ready for an operation, made again when it went; false
// when it cannot be, with the message shown once an episode.
bool EnsureConnected(const char* procedure) {
    if (!JeolSocket.Opened || !Socket || !Keeper) {
        ReportFailure(procedure, "The Jeol socket interface is not open");
        return false;
    }
    if (Keeper->state() == SessionState::Ready) {
        if (Socket->isOpen()) return true;
        Keeper->lost(kLinkName + " is not connected");
    }
    if (Keeper->state() == SessionState::Closed || Keeper->state() == SessionState::Failed) {
        // a host that could not be reached a moment ago is not tried on every call
        if (!Keeper->mayTry())
            return HostDown(
                Keeper->failureProcedure().isEmpty() ? procedure : Keeper->failureProcedure(),
                Keeper->failureText());
        IOWriteLog("Jeol socket connecting again to " + Endpoint());
        StartConnecting();
    }
    LinkExchange exchange(*Socket, procedure, Keeper->attemptSeconds(0) + 1.0);
    exchange.quiet();
    exchange.waitFor(
        [] {
            if (!JeolSocket.Opened) return true;
            const SessionState state = Keeper->poll();
            return state == SessionState::Ready || state == SessionState::Failed;
        },
        "the connection");
    if (!JeolSocket.Opened) {
        Shell.ErrorFlag = true;
        return false;
    }
    if (Keeper->state() == SessionState::Ready) {
        Shell.ErrorFlag = false;
        return true;
    }
    Socket->abort();
    if (exchange.lastEnd() == ExchangeEnd::Cancelled) {
        Keeper->fail(QString(), QString());
        Shell.ErrorFlag = true;
        return false;
    }
    if (Keeper->state() != SessionState::Failed)
        Keeper->fail("Socket2Error", JeolSocket.LastSocketError.isEmpty()
                                         ? kLinkName + " could not connect to " + Endpoint()
                                         : JeolSocket.LastSocketError);
    return HostDown(Keeper->failureProcedure().isEmpty() ? procedure : Keeper->failureProcedure(),
                    Keeper->failureText());
}

// JeolSendCommand and JeolGetResponse for one command: the block out, then
// its reply (by name and unit) waited for, bounded, with the event loop
// running. False with ErrorFlag set after the message (once an episode).
bool Exchange(const char* procedure, const JeolCommandBlock& command, JeolCommandBlock& reply) {
    if (!EnsureConnected(procedure)) return false;
    const QByteArray message = JeolEncodeMessage(command);
    if (Shell.DebugMode) {
        JeolCommandBlock listed = command;
        listed.CommandByteNumber = static_cast<int32_t>(message.size() - JeolControlBlockBytes);
        for (const QString& line : JeolCommandListing(listed, false, listed.CommandByteNumber))
            IOWriteLog(line);
        for (const QString& line : JeolDataListing(listed)) IOWriteLog(line);
    }
    const QString key = JeolMailboxKey(command.CommandName, command.UnitNumber);
    LinkExchange exchange(*Socket, procedure, JeolSocketReplySeconds);
    QByteArray bytes;
    if (!exchange.send(message, JeolSocket.Mailboxes, key, FileWaiting) ||
        !exchange.awaitReply(JeolSocket.Mailboxes, key, FileWaiting, bytes,
                             "the " + QString::fromLatin1(command.CommandName) + " reply of unit " +
                                 QString::number(command.UnitNumber))) {
        // the connection went under the wait: its message has been shown (or
        // belonged to the episode), and the calls after it stay quiet until
        // the host answers again
        Shell.ErrorFlag = true;
        return false;
    }
    QString failureProcedure, failure;
    if (!JeolDecodeBlock(bytes, reply, failureProcedure, failure)) {
        // filed only once decoded: cannot happen
        ReportInstrumentFailure(failureProcedure, failure);
        return false;
    }
    return true;
}

}  // namespace

TcpLink* JeolSocketLink() { return Socket.get(); }

// --- the socket ---

void Socket2InitSocket() {
    RunDriverProcedure("Socket2InitSocket", [] {
        for (const auto& c : Connections) QObject::disconnect(c);
        Connections.clear();
        if (Socket) ByteLink::Dispose(std::move(Socket));
        JeolSocket.Mailboxes.reset();
        JeolSocket.Mailboxes.setLinkName(kLinkName);
        Socket = std::make_unique<TcpLink>(kLinkName);
        // a lost connection is made again; who waits on it says so
        Socket->setReportsLoss(false);
        TcpLink* link = Socket.get();
        Connections << QObject::connect(
            link, &TcpLink::socketError, link, [](int code, const QString& text) {
                JeolSocket.LastSocketError = SocketErrorEventText(code, text);
                DebugLine("Socket2Error: " + JeolSocket.LastSocketError);
            });
        Connections << QObject::connect(link, &ByteLink::linkLost, link, OnLost);
        Connections << QObject::connect(link, &TcpLink::connected, link, [] {
            if (!JeolSocket.Opened || !Keeper) return;
            JeolSocket.HostName = JeolSocket.Address.host;
            JeolSocket.ServiceName = QString::number(JeolSocket.Address.port);
            DebugLine("Jeol socket connected to " + Socket->peerName());
            Keeper->connected();
        });
        ReconnectPolicy policy;
        policy.connectSeconds = JeolSocketConnectSeconds;
        Keeper = std::make_unique<SessionKeeper>(
            *Socket, policy,
            [] { Socket->connectTo(JeolSocket.Address.host, JeolSocket.Address.port); },
            // nothing to log in to: connected is ready
            [](SessionKeeper&, int) { return SessionKeeper::Progress::LoggedIn; },
            [](SessionState, int, QString& procedure, QString& text) {
                procedure = "Socket2OpenSocket";
                text = "No connection to the Jeol host at " + Endpoint() + " within " +
                       QString::number(JeolSocketConnectSeconds) + " seconds";
            });
    });
}

void Socket2OpenSocket(const QString& hostName, const QString& hostAddress,
                       const QString& serviceName, const QString& port) {
    constexpr const char* kProcedure = "Socket2OpenSocket";
    RunDriverProcedure(kProcedure, [&] {
        const QString host =
            hostName.trimmed().isEmpty() ? hostAddress.trimmed() : hostName.trimmed();
        if (host.isEmpty()) return ReportFailure(kProcedure, "No system name or address specified");
        const QString service =
            serviceName.trimmed().isEmpty() ? port.trimmed() : serviceName.trimmed();
        if (service.isEmpty())
            return ReportFailure(kProcedure, "No service name or port specified");
        bool number = false;
        const uint portNumber = service.toUInt(&number);
        if (!number || portNumber == 0 || portNumber > 65535)
            return ReportFailure(
                kProcedure, "WDS_ServicePort: " + service + " is not a port number (1 to 65535)");
        JeolSocket.Address = ParseHostAddress(host, static_cast<quint16>(portNumber));
        if (!JeolSocket.Address.error.isEmpty())
            return ReportFailure(kProcedure, "WDS_IPAddress: " + JeolSocket.Address.error);
        JeolSocket.Opened = true;
        OpeningFailureShown = false;
        StartConnecting();
    });
}

void Socket2SendData(const QByteArray& bytes) {
    constexpr const char* kProcedure = "Socket2SendData";
    RunDriverProcedure(kProcedure, [&] {
        if (!EnsureConnected(kProcedure)) return;
        LinkExchange exchange(*Socket, kProcedure, JeolSocketReplySeconds);
        exchange.send(bytes);
    });
}

void Socket2CloseSocket() {
    RunProcedure("Socket2CloseSocket", [] {
        JeolSocket.Opened = false;
        for (const auto& c : Connections) QObject::disconnect(c);
        Connections.clear();
        if (Keeper) Keeper->close();
        Keeper.reset();
        JeolSocket.Mailboxes.reset();
        // never freed under an exchange that still waits on it
        if (Socket) ByteLink::Dispose(std::move(Socket));
    });
}

DriverReadiness JeolSocketReadiness() {
    if (!JeolSocket.Opened || !Keeper) return DriverReadiness::Failed;
    // Cancel ends the opening without a message
    if (Shell.CancelRequested && Keeper->state() == SessionState::Connecting)
        Keeper->fail(QString(), QString());
    switch (Keeper->poll()) {
        case SessionState::Ready:
            return DriverReadiness::Ready;
        case SessionState::Failed:
            Socket->abort();
            if (!OpeningFailureShown) {
                OpeningFailureShown = true;
                if (!Keeper->failureText().isEmpty())
                    ReportFailure(Keeper->failureProcedure().isEmpty()
                                      ? QStringLiteral("Socket2OpenSocket")
                                      : Keeper->failureProcedure(),
                                  Keeper->failureText());
            }
            return DriverReadiness::Failed;
        default:
            return DriverReadiness::Opening;
    }
}

// --- the operations ---

void JeolInitInterface() {
    RunDriverProcedure("JeolInitInterface", [] {
        InterfaceOpening opening;
        if (!opening.openCounterTimer()) return;
        Socket2InitSocket();
        if (Shell.ErrorFlag) return;
        Socket2OpenSocket({}, Settings.WDS_IPAddress, {}, Settings.WDS_ServicePort);
        if (Shell.ErrorFlag) return;
        DebugLine("Jeol socket opened");
        opening.succeeded();
    });
}

void JeolCloseInterface() {
    RunDriverProcedure("JeolCloseInterface", [] {
        CloseInterfaceCounterTimer();
        Shell.ErrorFlag = false;
        Socket2CloseSocket();
        DebugLine("Jeol socket closed");
    });
}

float JeolGetMotorPosition(int16_t motor) {
    constexpr const char* kProcedure = "JeolGetMotorPosition";
    return RunDriverProcedure(kProcedure, [&]() -> float {
        const int spectrometers = Settings.NumberOfTunableSpecs;
        const JeolCommandBlock request = JeolPositionRequest(motor, spectrometers);
        JeolCommandBlock reply;
        if (!Exchange(kProcedure, request, reply)) return 0.0f;
        const int index = JeolPositionIndex(motor, spectrometers);
        if (index >= reply.DataValues.size()) {
            ReportInstrumentFailure(
                kProcedure, "The " + QString::fromLatin1(reply.CommandName) + " reply holds" +
                                NumberText(int(reply.DataValues.size())) +
                                " data values: none for stage axis" + NumberText(index + 1));
            return 0.0f;
        }
        return static_cast<float>(reply.DataValues.at(index));
    });
}

bool JeolGetCounts(int16_t, float&, float&, int16_t) { return true; }

bool JeolGetMotorStatus(int16_t) { return true; }

bool JeolGetCrystalStatus(int16_t) { return true; }

// The crystal comes in as CurrentCrystals holds it and stays so.
void JeolGetCrystalPosition(int16_t, QString&) {}

void JeolFaraday(int16_t) {}

void JeolStartCounts(int16_t, float&, int32_t, int16_t, const SampleSetup&) {}

void JeolStopAllCounters() {}

void JeolMoveMotor(int16_t, float) {}

void JeolStopAllMotors() {}

void JeolChangeCrystal(int16_t, const QString&) {}

void JeolSetPHAParameters(int16_t, float, float, float, float, int16_t, float) {}

void JeolFilamentStandby(int16_t) {}
