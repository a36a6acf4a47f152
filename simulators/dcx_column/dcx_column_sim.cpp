/*
 * Simulates a column controller behind a pseudo-terminal. Bytes from the terminal are buffered and
 * cut into frames at each carriage return. Each command is recorded and announced by signal, then
 * answered with one reply line ending in a carriage return. Failure rules are checked in the order
 * drop, silent, garbage, status, so a drop rule for a word wins over any other rule for it.
 */
#include "dcx_column_sim.h"

DcxColumnSimulator::DcxColumnSimulator(QObject* parent)
    : DcxColumnSimulator(Options{}, parent) {}

DcxColumnSimulator::DcxColumnSimulator(const Options& options, QObject* parent)
    : QObject(parent), options_(options) {
    connect(&pty_, &InstrumentPty::readable, this, &DcxColumnSimulator::readMaster);
}

DcxColumnSimulator::~DcxColumnSimulator() { close(); }

void DcxColumnSimulator::close() { pty_.close(); }

void DcxColumnSimulator::setSilent(bool silent) {
    failures_.clear("silent");
    if (silent) failures_.add({"silent", {}, {}, 0, FailureRule::kAlways});
}

void DcxColumnSimulator::sendRaw(const QByteArray& bytes) { pty_.write(bytes); }

void DcxColumnSimulator::readMaster() {
    pending_.append(pty_.readAvailable());
    qsizetype cr;
    // A partial frame waits in pending_ until its carriage return arrives, so a command split over
    // two reads is handled once, whole.
    while ((cr = pending_.indexOf('\r')) >= 0) {
        const QByteArray frame = pending_.left(cr + 1);
        pending_.remove(0, cr + 1);
        frames_ << frame;
        QByteArray command = frame.chopped(1);
        // the line feed that opens a frame
        if (command.startsWith('\n')) command.remove(0, 1);
        handle(QString::fromLatin1(command).trimmed());
    }
}

void DcxColumnSimulator::handle(const QString& command) {
    commands_ << command;
    emit commandReceived(command);
    const QString word = command.section(' ', 0, 0);
    const bool argument = command.contains(' ');

    if (failures_.hits("drop", word)) return close();
    // Failure rules are checked before the word is recognised, so they apply to unknown words too.
    if (failures_.hits("silent", word)) return;
    QByteArray reply;
    long long status = 0;
    if (failures_.hits("garbage", word)) {
        // no bang, and past the 32 characters a reply may have
        reply = QByteArray(40, '#');
    } else if (failures_.hits("status", word, &status)) {
        reply = "!" + QByteArray::number(status);
    } else if (word == "ACCS") {
        // Any argument gets !4, and a bare ACCS gets !0 and the status, so with the status set to
        // OFF the reply is "!0OFF".
        reply = argument ? QByteArray("!4")
                         : "!0" + options_.acceleratingVoltageStatus.toLatin1();
    } else {
        // Every word other than ACCS lands here, the empty command included.
        reply = "!3";
    }
    sendRaw(reply + '\r');
}
