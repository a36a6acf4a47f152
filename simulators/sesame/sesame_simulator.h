#pragma once
// A SESAME microprobe automation of our own, on the far side of a
// pseudo-terminal: the program opens devicePath() as it would open
// /dev/ttyUSB0. It takes the automation's text commands (one line each, ended
// by a carriage return) and answers its inquiries with one reply line.
//
// What it models: spectrometers and stage axes that take time to travel
// (a status of 1 while they move, 0 once there), counters that count for
// their preset time (spectrometer n counts n times the rates of the shared
// peak model), crystals changed by name and reported by their code (the name
// in 6 characters), the Faraday cup, the automatic baseline setting, remote
// mode (the automation answers status inquiries with -9 until an empty line
// takes it into remote mode), and failures on request (failure_plan.h; the
// target of a STATUS inquiry's failure is its channel, status@2=-7, that of
// another command its first word, 1INQ). It keeps every line it received.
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
#include <QObject>
#include <QStringList>

#include "axis_travel.h"
#include "failure_plan.h"
#include "instrument_pty.h"
#include "simulated_counts.h"
#include "simulated_instrument.h"
#include "simulator_clock.h"

class SesameSimulator : public QObject {
    Q_OBJECT

  public:
    // Spectrometer labels "1".."n" and stage labels "X", "Y", "Z", as the
    // motor table of a SESAME installation names them. Spectrometer n counts
    // n times the peak and background rates; with no peak rate (the default)
    // that is a flat 1000 × n counts a second wherever it stands.
    struct Options : SimulatedInstrumentOptions {
        Options() {
            spectrometerSpeed = 100.0;
            stageSpeed = 20.0;
            crystalSeconds = 1.0;
            peakRate = 0.0;
            backgroundRate = 1000.0;
            noise = false;
        }
        double startPosition = 160.0;  // every spectrometer's, and its peak
        bool remote = false;           // starts in remote mode
        int replyDelayMs = 0;          // each reply this long after its inquiry
    };

    explicit SesameSimulator(QObject* parent = nullptr);
    explicit SesameSimulator(const Options& options, QObject* parent = nullptr);
    ~SesameSimulator() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal side the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }

    // --- what a test or the command line asks of it ---

    // What goes wrong, and when (failure_plan.h).
    FailurePlan& failures() { return failures_; }
    // STATUS `channel` answers `code` (below 0) until set back to 0.
    void setStatusError(int channel, int code);
    // Front panel in charge (false) or the computer (true).
    void setRemote(bool remote) { remote_ = remote; }
    // No more replies: commands are taken, inquiries left unanswered.
    void setSilent(bool silent);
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
    struct Counter {
        double preset = 1;
        double start = -1;  // on the clock; below 0: never started
        double noiseFactor = 1;
        bool stopped = false;
        double elapsed(double now) const;
    };
    struct Spectrometer {
        AxisTravel axis;
        PeakCountModel peak;
        Counter counter;
        QStringList crystals;
        int crystalPlace = 1;
        double crystalDone = 0;
    };

    void readMaster();
    void handle(const QString& line);
    bool handleSpectrometerCommand(int s, const QString& rest);
    void reply(const QString& text, const QString& target);
    int status(int channel);
    double now() const { return clock_.now(); }

    Options options_;
    InstrumentPty pty_;
    QByteArray pending_;
    QStringList lines_;
    SimulatorClock clock_;
    SimulatedCounts counts_;
    FailurePlan failures_;

    QList<Spectrometer> spectrometers_;  // 0-based: spectrometer 1 is [0]
    QList<AxisTravel> stage_;
    int selected_ = 1;
    bool faradayIn_ = true;
    bool remote_ = false;
    QString autoBaseline_ = "Y";
};
