#pragma once
// A JEOL column controller of our own, on the far side of a pseudo-terminal:
// the serial link of interface type 1 opens devicePath() as it would
// /dev/ttyS0. It takes commands framed as a line feed, the command and a
// carriage return, and answers each with one line: a bang, a status digit
// and the reply's data, then a carriage return.
//
//   ACCS         "!0" + the accelerating-voltage status ("!0ON")
//   ACCS ARG     "!4": the query takes no argument
//   anything else "!3": a command the controller does not have
//
// Failures on request (failure_plan.h; the target is the command word,
// status@ACCS=5): status answers "!" + the digit, silent gives no answer,
// garbage a line of 40 characters with no bang, drop shuts the terminal. It
// keeps every frame it received, its framing included.

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include "failure_plan.h"
#include "instrument_pty.h"

class DcxColumnSimulator : public QObject {
    Q_OBJECT

  public:
    struct Options {
        QString acceleratingVoltageStatus = "ON";
    };

    explicit DcxColumnSimulator(QObject* parent = nullptr);
    explicit DcxColumnSimulator(const Options& options, QObject* parent = nullptr);
    ~DcxColumnSimulator() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal side the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }

    // What goes wrong, and when (failure_plan.h).
    FailurePlan& failures() { return failures_; }
    // No more replies: commands are taken and left unanswered.
    void setSilent(bool silent);
    void setAcceleratingVoltageStatus(const QString& status) {
        options_.acceleratingVoltageStatus = status;
    }
    // Sends bytes unasked (a reply of a test's own, garbage).
    void sendRaw(const QByteArray& bytes);
    // Closes the controller's side, as when it is switched off.
    void close();

    // Every command received, without its framing.
    const QStringList& commands() const { return commands_; }
    // Every frame received as it came, line feed and carriage return included.
    const QList<QByteArray>& frames() const { return frames_; }
    void clear() {
        commands_.clear();
        frames_.clear();
    }

  signals:
    void commandReceived(const QString& command);

  private:
    void readMaster();
    void handle(const QString& command);

    Options options_;
    InstrumentPty pty_;
    QByteArray pending_;
    QStringList commands_;
    QList<QByteArray> frames_;
    FailurePlan failures_;
};
