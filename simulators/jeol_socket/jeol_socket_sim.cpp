/*
 * Accepts TCP connections and gives each one a Session holding its socket and a byte buffer.
 * onBytes cuts complete frames out of that buffer with JeolFindFrame, splits each frame into
 * blocks and passes every block to answer. answer records the request and builds a reply only for
 * SPOR on a spectrometer unit or GPOR unit 1. It then applies the failure plan and the one-shot
 * pad and announce settings, and sends a control block plus command block through write, which may
 * split the reply into two timed pieces. Positions come from AxisTravel objects read at the
 * clock's current time, and a Session is deleted one event-loop turn after its socket disconnects.
 */
#include "jeol_socket_sim.h"

#include <QHostAddress>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "interfaces/jeol_socket/jeol_socket_protocol.h"

namespace {

// Indexed by position in stage_; axis() and "where" name the stage axes with these, which is why
// the constructor builds at most three.
const char* const kStageNames[3] = {"X", "Y", "Z"};

}  // namespace

JeolSocketSimulator::JeolSocketSimulator(QObject* parent)
    : JeolSocketSimulator(Options(), parent) {}

JeolSocketSimulator::JeolSocketSimulator(const Options& options, QObject* parent)
    : QObject(parent), options_(options) {
    // Spectrometer s starts at spectrometerStart[s], or at 160 when the list is shorter: with
    // seven spectrometers and the default five starts, the sixth and seventh stand at 160.
    for (int s = 0; s < options_.spectrometers; ++s)
        spectrometers_ << AxisTravel(options_.spectrometerStart.value(s, 160.0),
                                     options_.spectrometerSpeed, options_.specLow,
                                     options_.specHigh);
    // Capped at three because stageStart, stageLow, stageHigh and kStageNames each hold three
    // entries.
    for (int a = 0; a < options_.stageAxes && a < 3; ++a)
        stage_ << AxisTravel(options_.stageStart[a], options_.stageSpeed, options_.stageLow[a],
                             options_.stageHigh[a]);
    connect(&server_, &QTcpServer::newConnection, this, &JeolSocketSimulator::onConnection);
}

JeolSocketSimulator::~JeolSocketSimulator() {
    for (Session* session : sessions_) {
        // Sockets are children of this object and are destroyed after this body runs; cutting
        // their connections first keeps a late disconnected signal from reaching a lambda that
        // holds the session deleted here.
        if (session->socket) session->socket->disconnect(this);
        delete session;
    }
}

bool JeolSocketSimulator::listen(quint16 port, const QString& address) {
    return server_.listen(QHostAddress(address), port);
}

void JeolSocketSimulator::setAccepting(bool accepting) {
    if (accepting)
        server_.resumeAccepting();
    else
        server_.pauseAccepting();
}

AxisTravel* JeolSocketSimulator::axis(const QString& motor) {
    // Reuses the const lookup; casting away const is sound here because the pointer refers to a
    // member of this non-const object.
    return const_cast<AxisTravel*>(std::as_const(*this).axis(motor));
}

const AxisTravel* JeolSocketSimulator::axis(const QString& motor) const {
    // Matching ignores case and surrounding spaces, so " x" finds X; any other name is read as a
    // 1-based spectrometer number (" 2 " gives spectrometers_[1]), and "0" or a number above the
    // count gives nullptr.
    const QString name = motor.trimmed().toUpper();
    for (int a = 0; a < stage_.size(); ++a)
        if (name == kStageNames[a]) return &stage_[a];
    bool number = false;
    const int s = name.toInt(&number);
    if (number && s >= 1 && s <= spectrometers_.size()) return &spectrometers_[s - 1];
    return nullptr;
}

bool JeolSocketSimulator::moveTo(const QString& motor, double target) {
    AxisTravel* travel = axis(motor);
    return travel && travel->moveTo(target, now());
}

bool JeolSocketSimulator::place(const QString& motor, double target) {
    AxisTravel* travel = axis(motor);
    // Refuses an unknown motor, a target the axis's reach check does not call Within, and NaN or
    // infinity.
    if (!travel || travel->reach(target) != AxisTravel::Reach::Within || !std::isfinite(target))
        return false;
    travel->place(target);
    return true;
}

int32_t JeolSocketSimulator::position(const QString& motor) const {
    const AxisTravel* travel = axis(motor);
    // lround rounds halves away from zero, so 134.5 reads 135; an unknown motor reads 0.
    return travel ? static_cast<int32_t>(std::lround(travel->position(now()))) : 0;
}

// One-shot: answer consumes the value on the next reply it sends and then resets it.
void JeolSocketSimulator::announceNext(int32_t nBytes) { announceNext_ = nBytes; }

// A negative count is stored as 0, which means no padding.
void JeolSocketSimulator::padNext(int extra) { padNext_ = std::max(0, extra); }

void JeolSocketSimulator::sendToAll(const QByteArray& bytes) {
    for (Session* session : sessions_)
        if (session->socket) write(session->socket, bytes);
}

void JeolSocketSimulator::dropAll() {
    for (Session* session : sessions_)
        if (session->socket) session->socket->abort();
}

int JeolSocketSimulator::connectionCount() const {
    // A session stays listed until its disconnected handler runs, so only sockets still in
    // ConnectedState are counted.
    int n = 0;
    for (const Session* s : sessions_)
        if (s->socket && s->socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

QString JeolSocketSimulator::command(const QString& line) {
    // Words are split on any whitespace and the verb ignores case; ok starts false for a one-word
    // line, and each call of value ands in whether word i parsed as a number.
    const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    const QString verb = words[0].toLower();
    bool ok = words.size() >= 2;
    const auto value = [&](int i) {
        bool number = false;
        const double v = words.value(i).toDouble(&number);
        ok = ok && number;
        return v;
    };
    // "move 2 150" gives value(2) = 150 and calls moveTo("2", 150); a target that is not a number
    // leaves ok false, so the refusal comes back without the axis being touched.
    if ((verb == "move" || verb == "place") && words.size() == 3) {
        const double target = value(2);
        if (ok && (verb == "move" ? moveTo(words[1], target) : place(words[1], target)))
            return verb + " " + words[1] + " to " + words[2];
        return "no axis " + words[1] + ", or " + words[2] + " is beyond its travel";
    }
    if (verb == "nbytes" && words.size() == 2) {
        const double n = value(1);
        if (!ok) return "nbytes takes a whole number";
        // The cast drops any fraction: "nbytes 12.7" announces 12.
        announceNext(static_cast<int32_t>(n));
        return "the next reply announces " + words[1] + " bytes";
    }
    if (verb == "pad" && words.size() == 2) {
        const double n = value(1);
        if (!ok || n < 0) return "pad takes a number of bytes";
        padNext(int(n));
        return "the next reply carries " + words[1] + " bytes after its data";
    }
    if (verb == "split" && words.size() == 2) {
        const double n = value(1);
        if (!ok || n < 0) return "split takes milliseconds";
        setSplitMs(int(n));
        return "replies in two pieces " + words[1] + " ms apart";
    }
    if (verb == "fail" && words.size() == 2) {
        QString error;
        // FailurePlan::add parses the rule; when it refuses, its error text becomes the answer.
        return failures_.add(words[1], error) ? "fail " + words[1] : error;
    }
    if (verb == "drop" && words.size() == 1) {
        dropAll();
        return "every connection closed";
    }
    if (verb == "where" && words.size() == 1) {
        QStringList at;
        // Spectrometers come first by number, then the stage axes: with the defaults at rest,
        // "1=120 2=134 3=160 4=100 5=200 X=50 Y=50 Z=5".
        for (int s = 1; s <= spectrometers_.size(); ++s)
            at << QString::number(s) + "=" + QString::number(position(QString::number(s)));
        for (int a = 0; a < stage_.size(); ++a)
            at << QString(kStageNames[a]) + "=" + QString::number(position(kStageNames[a]));
        return at.join(' ');
    }
    // An unknown verb, or a known one with the wrong number of words, gets the usage line.
    return "commands: move M V, place M V, nbytes N, pad N, split MS, fail RULE, drop, where";
}

void JeolSocketSimulator::onConnection() {
    // A single newConnection signal may stand for several waiting sockets, so the loop drains them
    // all.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connectionsTaken_;
        auto* session = new Session{socket, {}};
        sessions_ << session;
        socket->setParent(this);
        // The session is captured by pointer; it stays valid until the deferred delete queued by
        // the disconnected handler.
        connect(socket, &QTcpSocket::readyRead, this, [this, session] { onBytes(*session); });
        connect(socket, &QTcpSocket::disconnected, this, [this, session] {
            // the session may be in use up the stack (a drop while answering):
            // it goes on the next turn of the event loop
            sessions_.removeOne(session);
            // socket is a QPointer, so it reads null once the socket object is gone.
            if (session->socket) session->socket->deleteLater();
            QTimer::singleShot(0, this, [session] { delete session; });
        });
        if (options_.verbose) std::printf("connection %d\n", connectionsTaken_);
    }
}

void JeolSocketSimulator::onBytes(Session& session) {
    if (!session.socket) return;
    session.buffer += session.socket->readAll();
    for (;;) {
        // Several requests in one arrival are each answered in order; a partial frame stays in the
        // buffer until more bytes arrive.
        const JeolFrame frame = JeolFindFrame(session.buffer);
        if (frame.check == JeolFrame::Incomplete) return;
        if (frame.check == JeolFrame::BadLength) {
            // nothing after it can be framed
            if (options_.verbose) std::printf("bad control block (nBytes %d)\n", frame.nBytes);
            session.buffer.clear();
            return;
        }
        // The message keeps its control block, which received() reports; the blocks begin
        // JeolControlBlockBytes into it.
        const QByteArray message = session.buffer.left(frame.length);
        session.buffer.remove(0, frame.length);
        received_ << message;
        QString failure;
        for (const QByteArray& block :
             JeolSplitBlocks(message.mid(JeolControlBlockBytes), failure)) {
            answer(session, block);
            // Once an answer has aborted the connection, no further blocks of this arrival are
            // answered.
            if (!session.socket || session.socket->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }
}

void JeolSocketSimulator::answer(Session& session, const QByteArray& block) {
    JeolCommandBlock request;
    QString procedure, failure;
    // a request carries no data: its header is all there is to read
    JeolDecodeBlock(block, request, procedure, failure);
    // The key, for example "SPOR 2", is what requests() lists and requestReceived carries.
    const QString name = QString::fromLatin1(request.CommandName);
    const QString key = name + " " + QString::number(request.UnitNumber);
    requests_ << key;
    emit requestReceived(key);
    if (options_.verbose) std::printf("< %s\n", qPrintable(key));

    // The reply keeps the request's header fields; only its data values are replaced.
    JeolCommandBlock reply = request;
    reply.DataValues.clear();
    // SPOR needs unit letter P and a spectrometer number; GPOR needs G and unit 1 and answers X, Y
    // and Z in order; anything else gets no reply and consults no failure rule.
    if (name == "SPOR" && request.UnitName == 'P' && request.UnitNumber >= 1 &&
        request.UnitNumber <= spectrometers_.size()) {
        reply.DataValues << position(QString::number(request.UnitNumber));
    } else if (name == "GPOR" && request.UnitName == 'G' && request.UnitNumber == 1) {
        for (int a = 0; a < stage_.size(); ++a) reply.DataValues << position(kStageNames[a]);
    } else {
        if (options_.verbose) std::printf("  (not a command of this host: no answer)\n");
        return;
    }
    // Rules are checked in this order: drop, silent, status, then garbage. Drop and silent return
    // before the pad and announce settings are consumed, so those wait for the next reply actually
    // sent.
    if (failures_.hits("drop", name)) {
        if (options_.verbose) std::printf("  dropped\n");
        session.socket->abort();
        return;
    }
    if (failures_.hits("silent", name)) return;
    long long status = 0;
    if (failures_.hits("status", name, &status)) reply.ErrorCode = static_cast<int>(status);

    QByteArray command = JeolEncodeCommandBlock(reply);
    // The pad bytes are 0x01, and the first two bytes are rewritten with the new total length,
    // high byte first: 40 bytes plus 3 of padding give 0x00 0x2B.
    if (padNext_ > 0) {
        command += QByteArray(padNext_, '\x01');
        const int length = int(command.size());
        command[0] = static_cast<char>((length >> 8) & 0xff);
        command[1] = static_cast<char>(length & 0xff);
        padNext_ = 0;
    }
    // The control block normally announces the command block's true size; garbage makes it 0, and
    // a pending announceNext overrides both.
    int32_t nBytes = static_cast<int32_t>(command.size());
    if (failures_.hits("garbage", name)) nBytes = 0;
    if (announceNext_) {
        nBytes = *announceNext_;
        announceNext_.reset();
    }
    if (options_.verbose) {
        QStringList values;
        for (int32_t v : reply.DataValues) values << QString::number(v);
        std::printf("> %s %s (nBytes %d)\n", qPrintable(key), qPrintable(values.join(' ')), nBytes);
        std::fflush(stdout);
    }
    write(session.socket, JeolControlBlock(JeolSocketIdCode, nBytes) + command);
}

void JeolSocketSimulator::write(QTcpSocket* socket, const QByteArray& bytes) {
    if (!socket) return;
    // Sent whole when splitting is off or there are fewer than two bytes to split.
    if (options_.splitMs <= 0 || bytes.size() < 2) {
        socket->write(bytes);
        socket->flush();
        return;
    }
    // the first piece now, the rest later: the reader sees the reply arrive twice
    const qsizetype half = bytes.size() / 2;
    // The first piece is half the bytes, rounded down: 7 bytes go as 3 now and 4 later.
    socket->write(bytes.left(half));
    socket->flush();
    // If the socket is deleted before the timer fires, the guard reads null and the rest is never
    // sent.
    QPointer<QTcpSocket> later(socket);
    QTimer::singleShot(options_.splitMs, this, [later, rest = bytes.mid(half)] {
        if (!later) return;
        later->write(rest);
        later->flush();
    });
}
