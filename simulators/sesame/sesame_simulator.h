#pragma once
// A SESAME microprobe automation of our own, on the far side of a
// pseudo-terminal: the program opens devicePath() as it would open
// /dev/ttyUSB0. It takes the automation's text commands (one line each, ended
// by a carriage return) and answers its inquiries with one reply line.
//
// What it models: spectrometers and stage axes that take time to travel
// (a status of 1 while they move, 0 once there), counters that count for
// their preset time at a rate of their own, crystals changed by name and
// reported by their code (the name in 6 characters), the Faraday cup, the
// automatic baseline setting, remote mode (the automation answers status
// inquiries with -9 until an empty line takes it into remote mode), and
// error statuses on request. It keeps every line it received.
//
// Its replies (the driver reads numbers at fixed character positions):
//   STATUS n       "0" done, "1" busy, or the error number
//   LINQ PRTIME    "SP1 PRTIME " + the seconds counted so far ("  2.40")
//   LINQ PRCNT     "SP1 PRCNT " + the counts right-aligned in 8 characters
//   LINQ SP        the spectrometer position (" 85.1234")
//   INQ X          "X POSITION = " + the stage position
//   nINQ XTAL      the crystal's name in 6 characters, then " POS " + its place
//   INQ AUTOBL     the automatic baseline setting ("Y")

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <random>

#include "instrument_pty.h"

class SesameSimulator : public QObject {
    Q_OBJECT

  public:
    struct Options {
        int spectrometers = 5;
        int stageAxes = 3;  // X, Y, Z
        // spectrometer labels "1".."n" and stage labels "X", "Y", "Z", as the
        // motor table of a SESAME installation names them
        double spectrometerSpeed = 100.0;  // position units a second
        double stageSpeed = 20.0;
        double crystalSeconds = 1.0;  // a crystal change
        double countRate = 1000.0;    // counts a second on spectrometer 1; n counts at n times that
        bool noise = false;           // Poisson noise on each count
        bool remote = false;          // starts in remote mode
        int replyDelayMs = 0;         // each reply this long after its inquiry
    };

    explicit SesameSimulator(QObject* parent = nullptr);
    explicit SesameSimulator(const Options& options, QObject* parent = nullptr);
    ~SesameSimulator() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal side the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }

    // --- what a test or the command line asks of it ---

    // STATUS `channel` answers `code` (below 0) until set back to 0.
    void setStatusError(int channel, int code);
    // Front panel in charge (false) or the computer (true).
    void setRemote(bool remote) { remote_ = remote; }
    // No more replies: commands are taken, inquiries left unanswered.
    void setSilent(bool silent) { silent_ = silent; }
    void setReplyDelay(int milliseconds) { options_.replyDelayMs = milliseconds; }
    // The crystals of a spectrometer, in their places 1, 2, ...; the first is in place.
    void setCrystals(int spectrometer, const QStringList& names);
    // Sends bytes unasked (garbage, an overlong line).
    void sendRaw(const QByteArray& bytes);
    // Closes the automation's side, as when it is switched off or its process dies.
    void close();

    // --- its state ---

    double spectrometerPosition(int spectrometer) const;
    double stagePosition(int axis) const;
    void setSpectrometerPosition(int spectrometer, double position);
    QString crystal(int spectrometer) const;
    bool faradayIn() const { return faradayIn_; }
    bool remote() const { return remote_; }
    QString autoBaseline() const { return autoBaseline_; }
    // Every line received, without its carriage return.
    const QStringList& lines() const { return lines_; }
    void clearLines() { lines_.clear(); }

  signals:
    void lineReceived(const QString& line);

  private:
    struct Axis {
        double position = 0;
        double from = 0;
        double target = 0;
        qint64 startMs = 0;
        double speed = 1;
        double positionAt(qint64 nowMs) const;
        bool moving(qint64 nowMs) const;
    };
    struct Counter {
        double preset = 1;
        qint64 startMs = -1;
        double rate = 1000;
        double noiseFactor = 1;
        bool stopped = false;
        double elapsed(qint64 nowMs) const;
    };
    struct Spectrometer {
        Axis axis;
        Counter counter;
        QStringList crystals;
        int crystalPlace = 1;
        qint64 crystalDoneMs = 0;
    };

    void readMaster();
    void handle(const QString& line);
    bool handleSpectrometerCommand(int s, const QString& rest);
    void reply(const QString& text);
    int status(int channel) const;
    qint64 now() const { return clock_.elapsed(); }
    static void startMove(Axis& axis, double target, qint64 nowMs);

    Options options_;
    InstrumentPty pty_;
    QByteArray pending_;
    QStringList lines_;
    QElapsedTimer clock_;
    std::mt19937 random_{1};

    QList<Spectrometer> spectrometers_;  // 0-based: spectrometer 1 is [0]
    QList<Axis> stage_;
    QHash<int, int> statusErrors_;
    int selected_ = 1;
    bool faradayIn_ = true;
    bool remote_ = false;
    bool silent_ = false;
    QString autoBaseline_ = "Y";
};
