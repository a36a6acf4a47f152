#pragma once
// A TRACOR TN-5600 automation controller of our own, speaking the
// controller's side of the serial protocol over a pseudo-terminal. The
// program opens devicePath() as it would open the real controller's port.
//
// It models what the driver relies on: remote mode (commands that move or
// count are refused in local mode), moves that take time and answer when
// they arrive, counts that answer when their time is up, crystal changes
// that take time, software limits, the Faraday cup, the PHA variables,
// stopping an axis or everything. Travel, counts and failures are the
// simulators' shared ones (simulators/common); a failure's target is the
// command number (status@24=130: the next move of WDS 1 is beyond its upper
// limit; status@2=S: the change to remote mode is never confirmed).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

#include "axis_travel.h"
#include "failure_plan.h"
#include "instrument_pty.h"
#include "simulated_counts.h"
#include "simulated_instrument.h"
#include "simulator_clock.h"

class TracorSimulator : public QObject {
    Q_OBJECT

  public:
    struct Spectrometer {
        AxisTravel axis;
        int crystal = 2;  // the controller's code (2 = LIF)
        PeakCountModel peak;
        // what it is doing, answered when it is over
        bool moving = false, counting = false, changing = false;
        double countTime = 0.0, countStarted = 0.0;
        int newCrystal = 0;
        double changeEnds = 0.0;
        double PHA[11] = {};
    };

    struct Options : SimulatedInstrumentOptions {
        Options() {
            spectrometers = 3;
            spectrometerSpeed = stageSpeed = 100.0;
            crystalSeconds = 0.3;
            peakRate = 10000.0;
            backgroundRate = 10.0;
            peakWidth = 0.5;
            noise = false;
        }
        QList<int> crystals{4, 2, 1};                 // TAP, LIF, PET
        QList<double> positions{77.5, 134.6, 150.0};  // each spectrometer's peak, too
        double spectrometerLow = 60.0, spectrometerHigh = 260.0;
        double stageLow = 0.0, stageHigh = 100.0, zHigh = 10.0;
        bool remote = false;          // the controller starts in local mode
        double remoteSeconds = 0.05;  // the change to remote mode takes this long
    };

    explicit TracorSimulator(const Options& options, QObject* parent = nullptr);
    TracorSimulator() : TracorSimulator(Options{}) {}
    ~TracorSimulator() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }

    // What goes wrong, and when (failure_plan.h).
    FailurePlan& failures() { return failures_; }
    // The next command numbered `command` is answered with `status` instead.
    void failNext(int command, int status);
    // No more answers (requests are still read and recorded).
    void setSilent(bool silent);
    // Sends `bytes` as they are, unasked.
    void sendRaw(const QByteArray& bytes);
    // Closes the controller's side at once, as a controller switched off (or
    // this program killed) does.
    void killNow();

    // What the controller holds, for the tests.
    bool remote() const { return remote_; }
    bool faradayInserted() const { return faradayIn_; }
    const Spectrometer& spectrometer(int s) const { return spectrometers_.at(s - 1); }
    double spectrometerPosition(int s) const { return spectrometer(s).axis.position(now()); }
    double stagePosition(int a) const { return stage_.at(a - 1).position(now()); }
    // Every payload received, in order.
    const QList<QByteArray>& received() const { return received_; }
    // The mean counts of a count of `seconds` at `position`.
    double countsAt(int spectrometer, double position, double seconds) const;

  signals:
    void payloadReceived(const QByteArray& payload);

  private:
    void readMaster();
    void handle(const QByteArray& payload);
    void reply(const QByteArray& payload);
    void tick();
    double now() const { return clock_.now(); }
    AxisTravel* axisOf(int command);
    QByteArray readVariable(int variable, int type, int& status) const;
    int writeVariable(int variable, int type, double value);
    void stopAxisVariable(int variable);

    Options options_;
    InstrumentPty pty_;
    QByteArray buffer_;
    QList<QByteArray> received_;
    QList<Spectrometer> spectrometers_;
    QList<AxisTravel> stage_;
    QList<bool> stageMoving_;
    bool remote_ = false;
    bool faradayIn_ = true;
    FailurePlan failures_;
    QTimer ticker_;
    SimulatorClock clock_;
    SimulatedCounts counts_;
};
