/*
 * Serves the host over TCP as an rlogin-style shell. Each connection gets a Session that moves
 * from Opening through Password to Shell as its bytes are read one at a time. Each typed line in
 * Shell goes to the one shared host model, and reply lines due later go out on single-shot timers
 * measured against the clock the host also reads. A disconnected session leaves sessions_ at once
 * but is deleted on the next event-loop pass.
 */
#include "jeol8900_sim.h"

#include <QHostAddress>
#include <QTimer>
#include <cstdio>

#include "simulator_clock.h"

namespace {

// A line typed at the prompt may not grow without end.
constexpr int kMaxLine = 4096;

// Bytes as a terminal user reads them: line ends as <CR> and <LF>, other
// control bytes in hex.
QByteArray Readable(const QByteArray& bytes) {
    // "ok\r\n" becomes "ok<CR><LF>", and byte 0x1b becomes "<1b>".
    QByteArray out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (u < 0x20 || u >= 0x7f)
            out += "<" + QByteArray::number(u, 16).rightJustified(2, '0') + ">";
        else
            out += c;
    }
    return out;
}

}  // namespace

struct Jeol8900Simulator::Session {
    enum Phase { Opening, Password, Shell };
    QPointer<QTcpSocket> socket;
    Phase phase = Opening;
    QByteArray opening;
    QString user;
    QByteArray line;
    // Set after a CR, so that a CR LF pair ends only one line.
    bool afterCarriageReturn = false;
    QString prompt() const { return "jxa8900[" + user + "]%> "; }
};

Jeol8900Simulator::Jeol8900Simulator(Jeol8900SimOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // The clock starts at construction and is shared through the lambda, so the host's due times
    // and the waits in runLine() agree.
    auto started = std::make_shared<SimulatorClock>();
    clock_ = [started] { return started->now(); };
    host_ = std::make_unique<Jeol8900Host>(options_.host, clock_);
    connect(&server_, &QTcpServer::newConnection, this, &Jeol8900Simulator::onConnection);
}

Jeol8900Simulator::~Jeol8900Simulator() {
    // Signals are disconnected first so that no lambda runs on a session being deleted; sessions
    // waiting for their deferred delete are freed through ended_.
    for (Session* session : sessions_) {
        if (session->socket) session->socket->disconnect(this);
        delete session;
    }
    qDeleteAll(ended_);
}

bool Jeol8900Simulator::listen(quint16 port, const QString& address) {
    return server_.listen(QHostAddress(address), port);
}

int Jeol8900Simulator::loggedInCount() const {
    int n = 0;
    for (const Session* s : sessions_)
        if (s->socket && s->socket->state() == QAbstractSocket::ConnectedState &&
            s->phase == Session::Shell)
            ++n;
    return n;
}

int Jeol8900Simulator::connectionCount() const {
    int n = 0;
    for (const Session* s : sessions_)
        if (s->socket && s->socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void Jeol8900Simulator::dropAll() {
    // a session leaves the list as it disconnects
    const QList<Session*> all = sessions_;
    for (Session* s : all)
        if (s->socket) s->socket->disconnectFromHost();
}

void Jeol8900Simulator::sendToAll(const QByteArray& bytes) {
    // Sessions still in their opening or at the password prompt get nothing.
    for (Session* s : sessions_)
        if (s->phase == Session::Shell) write(*s, bytes);
}

void Jeol8900Simulator::onConnection() {
    // Drains every pending connection, as one signal may cover several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* session = new Session;
        session->socket = socket;
        sessions_ << session;
        connect(socket, &QTcpSocket::readyRead, this,
                [this, session] { onBytes(*session, session->socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, session] {
            // the session may be in the middle of its own line: it goes later
            sessions_.removeAll(session);
            ended_ << session;
            if (session->socket) session->socket->deleteLater();
            // Deleted on the next event-loop pass, so that an onBytes() or runLine() still holding
            // the session finishes first.
            QTimer::singleShot(0, this, [this, session] {
                ended_.removeAll(session);
                delete session;
            });
        });
    }
}

void Jeol8900Simulator::write(Session& session, const QByteArray& bytes) {
    // Empty writes are skipped, so the verbose log shows no blank lines.
    if (!session.socket || bytes.isEmpty()) return;
    if (options_.verbose) {
        std::fprintf(stdout, "> %s\n", Readable(bytes).constData());
        std::fflush(stdout);
    }
    session.socket->write(bytes);
}

void Jeol8900Simulator::onBytes(Session& session, const QByteArray& bytes) {
    QByteArray echo;
    for (const char c : bytes) {
        if (session.phase == Session::Opening) {
            // the client's opening: NUL, local user, remote user, terminal
            session.opening += c;
            // "\0lab\0probe\0xterm/38400\0" splits into {"", "lab", "probe", "xterm/38400", ""},
            // so the user becomes "probe". Bytes after the fourth NUL in the same read go on in
            // the Password phase.
            if (session.opening.count('\0') == 4) {
                const QList<QByteArray> fields = session.opening.split('\0');
                session.user = QString::fromLatin1(fields.value(2));
                if (session.user.isEmpty()) session.user = "probe";
                session.phase = Session::Password;
                write(session, QByteArray(1, '\0') + "Password:");
            }
            continue;
        }
        const bool lineEnd = c == '\r' || c == '\n';
        // CR LF counts as one line end; a lone CR or a lone LF each end a line.
        if (c == '\n' && session.afterCarriageReturn) {
            session.afterCarriageReturn = false;
            continue;
        }
        session.afterCarriageReturn = c == '\r';
        if (!lineEnd) {
            // Characters past kMaxLine are dropped from the line but are still echoed.
            if (session.line.size() < kMaxLine) session.line += c;
            // the password is not echoed
            if (session.phase == Session::Shell && options_.echo) echo += c;
            continue;
        }
        const QByteArray typed = session.line;
        session.line.clear();
        if (session.phase == Session::Password) {
            write(session, "\r\n");
            // An exact match is needed; a wrong password is counted, answered, and the connection
            // closed.
            if (QString::fromLatin1(typed) != options_.password) {
                ++refused_;
                write(session, "Login incorrect\r\n");
                if (session.socket) session.socket->disconnectFromHost();
                return;  // nothing more is read from a refused login
            }
            session.phase = Session::Shell;
            write(session, "Last login: from vellograph\r\nJEOL JXA-8900 host simulator\r\n" +
                               session.prompt().toLatin1());
            continue;
        }
        // The echo goes out before the host's output, so the typed line shows before its answer.
        if (options_.echo) echo += "\r\n";
        write(session, echo);
        echo.clear();
        if (options_.verbose) {
            std::fprintf(stdout, "< %s\n", Readable(typed).constData());
            std::fflush(stdout);
        }
        runLine(session, QString::fromLatin1(typed));
        // runLine() may have aborted the socket, and the session may already be gone from
        // sessions_; reading stops then.
        if (!sessions_.contains(&session)) return;
    }
    // Echoes the characters typed after the last line end.
    write(session, echo);
}

void Jeol8900Simulator::runLine(Session& session, const QString& line) {
    const Jeol8900Host::Output out = host_->command(line);
    if (out.drop) {
        // A drop aborts at once: no prompt, and no queued replies.
        if (session.socket) session.socket->abort();
        return;
    }
    write(session, out.now);
    // The prompt is written before the queued replies, so even a reply due now comes after it.
    write(session, session.prompt().toLatin1());
    for (const Jeol8900Host::Later& later : out.later) {
        QPointer<QTcpSocket> socket = session.socket;
        Session* target = &session;
        const QByteArray text = later.line;
        auto send = [this, socket, target, text] {
            // The session pointer is only compared against sessions_, never dereferenced, until it
            // is known to be alive.
            if (!socket || !sessions_.contains(target)) return;
            write(*target, text);
        };
        const double wait = later.at - clock_();
        if (wait <= 0)
            send();
        else
            QTimer::singleShot(static_cast<int>(wait * 1000 + 0.5), this, send);
    }
}
