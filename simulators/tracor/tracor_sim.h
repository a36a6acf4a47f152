#pragma once
// A TRACOR TN-5600 automation controller of our own, speaking the
// controller's side of the serial protocol over a pseudo-terminal. The
// program opens devicePath() as it would open the real controller's port.
//
// It models what the driver relies on: remote mode (commands that move or
// count are refused in local mode), moves that take time at a set speed and
// answer when they arrive, counts that answer when their time is up with
// counts from a peak and a background rate, crystal changes that take time,
// software limits, the Faraday cup, the PHA variables, stopping an axis or
// everything. A test (or the command line) can have the next command of a
// number answered with an error status, make it silent, or send any bytes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <map>
#include <random>
#include <memory>

#include "instrument_pty.h"

class TracorSimulator : public QObject {
    Q_OBJECT

  public:
    struct Axis {
        double position = 100.0;
        double target = 100.0;
        double low = 0.0;
        double high = 1000.0;
        bool moving = false;
        int command = 0;  // the command number that answers its move
    };
    struct Spectrometer {
        Axis axis;
        int crystal = 2;  // the controller's code (2 = LIF)
        // counting
        bool counting = false;
        double countTime = 0.0;
        double countStarted = 0.0;
        // a crystal change under way
        bool changing = false;
        int newCrystal = 0;
        double changeEnds = 0.0;
        // the peak a count sees near `peakPosition`
        double peakPosition = 134.6;
        double PHA[11] = {};
    };

    struct Options {
        int spectrometers = 3;
        int stageAxes = 3;
        QList<int> crystals{4, 2, 1};          // TAP, LIF, PET
        QList<double> positions{77.5, 134.6, 150.0};
        double spectrometerLow = 60.0, spectrometerHigh = 260.0;
        double stageLow = 0.0, stageHigh = 100.0, zHigh = 10.0;
        double speed = 100.0;           // position units per second
        double crystalSeconds = 0.3;    // a crystal change
        double peakRate = 10000.0;      // counts per second at the peak
        double backgroundRate = 10.0;   // counts per second off the peak
        double peakWidth = 0.5;         // in position units
        bool remote = false;            // the controller starts in local mode
        double remoteSeconds = 0.05;    // the change to remote mode takes this long
        bool noise = false;             // counts with Poisson noise around countsAt()
        unsigned seed = 1;
    };

    explicit TracorSimulator(const Options& options, QObject* parent = nullptr);
    TracorSimulator() : TracorSimulator(Options{}) {}
    ~TracorSimulator() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }

    // The next command numbered `command` is answered with `status` instead.
    void failNext(int command, int status);
    // No more answers (requests are still read and recorded).
    void setSilent(bool silent) { silent_ = silent; }
    // Sends `bytes` as they are, unasked.
    void sendRaw(const QByteArray& bytes);
    // Closes the controller's side at once, as a controller switched off (or
    // this program killed) does.
    void killNow();

    // What the controller holds, for the tests.
    bool remote() const { return remote_; }
    bool faradayInserted() const { return faradayIn_; }
    const Spectrometer& spectrometer(int s) const { return spectrometers_.at(s - 1); }
    const Axis& stageAxis(int a) const { return stage_.at(a - 1); }
    // Every payload received, in order.
    const QList<QByteArray>& received() const { return received_; }
    // The counts a count of `seconds` at `position` gives (the mean, with noise).
    double countsAt(int spectrometer, double position, double seconds) const;

  signals:
    void payloadReceived(const QByteArray& payload);

  private:
    void readMaster();
    void handle(const QByteArray& payload);
    void reply(const QByteArray& payload);
    void tick();
    double now() const { return clock_.elapsed() / 1000.0; }
    Axis* axisOf(int command);
    bool takeFailure(int command, int& status);
    QByteArray readVariable(int variable, int type, int& status) const;
    int writeVariable(int variable, int type, double value);
    void stopAxisVariable(int variable);

    Options options_;
    InstrumentPty pty_;
    QByteArray buffer_;
    QList<QByteArray> received_;
    QList<Spectrometer> spectrometers_;
    QList<Axis> stage_;
    bool remote_ = false;
    bool faradayIn_ = true;
    bool silent_ = false;
    std::map<int, QList<int>> failures_;
    QTimer ticker_;
    QElapsedTimer clock_;
    double lastTick_ = 0.0;
    std::mt19937 random_;
};
