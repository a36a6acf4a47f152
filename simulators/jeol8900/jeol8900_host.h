#pragma once
// The JEOL 8900 host as the console shows it: structured commands
// ("xm_command spc_posit 1 3 85.123") answered by reply lines
// ("spc_posit SET 1 3"), and raw console commands. Spectrometers and the
// stage travel towards their targets at a fixed speed, crystal changes take
// their time, counts finish after their count time, and the counts follow a
// peak at each spectrometer's start position over a background, with
// Poisson noise; with the Faraday cup in, nothing counts. Travel, counts and
// failures are the simulators' shared ones (simulators/common); a failure's
// target is the structured command's keyword.
//
// Deliberately separate from the program's own protocol code: the
// simulator reads the command lines itself, so a mistake in the program's
// command building cannot be mirrored here.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "axis_travel.h"
#include "failure_plan.h"
#include "simulated_counts.h"
#include "simulated_instrument.h"

// The spectrometers' peaks are at their start positions.
struct Jeol8900HostOptions : SimulatedInstrumentOptions {
    Jeol8900HostOptions() { seed = 8900; }
    // crystal names per spectrometer (index 1.. on the host)
    std::vector<QStringList> crystals = {
        {"TAP", "LDE1"}, {"LIF", "PET"}, {"PET", "LIF"}, {"LDE2", "LDEB"}, {"LIFH", "PETH"}};
    std::vector<double> startPositions = {77.5, 134.6351, 120.0, 150.0, 110.0};
    double specLow = 60, specHigh = 260;
    double stageLow[3] = {0, 0, 0};
    double stageHigh[3] = {100, 100, 10};
    double stageStart[3] = {50, 50, 5};
};

class Jeol8900Host {
  public:
    using Clock = std::function<double()>;  // seconds

    Jeol8900Host(Jeol8900HostOptions options, Clock clock);

    // A reply line to send later, `at` on the host clock.
    struct Later {
        double at;
        QByteArray line;
    };
    struct Output {
        QByteArray now;  // lines to print at once (each ending in CR LF)
        std::vector<Later> later;
        bool drop = false;  // the host drops the connection
    };
    // One line typed at the prompt.
    Output command(const QString& line);

    // What goes wrong, and when (failure_plan.h).
    FailurePlan& failures() { return failures_; }
    // The next `count` structured commands with `keyword` get error `code`
    // (a negative host error code) in place of their answer.
    void failNext(const QString& keyword, int code, int count = 1);
    // The next structured command with `keyword` makes the host drop the
    // connection it came on, unanswered.
    void dropOnNext(const QString& keyword);
    // Structured commands are echoed but never answered.
    void setSilent(bool silent);

    // What the host holds, for tests and the log.
    double spectrometerPosition(int s);
    double stagePosition(int axis);
    int crystalIndex(int s);
    bool faradayIn() const { return faradayIn_; }
    struct CountReply {
        int spectrometer;
        double countTime;
        long long counts;
    };
    const std::vector<CountReply>& countReplies() const { return counts_; }
    // Every structured command received, as typed.
    const QStringList& commands() const { return commands_; }
    const std::vector<double>& phaSettings(int s) { return pha_[s]; }

  private:
    Output structured(const QStringList& tokens);
    QByteArray reply(const QString& keyword, bool set, const QStringList& data);
    QByteArray error(const QString& keyword, bool set, int code, int unit);
    long long countsFor(int s, double seconds);

    Jeol8900HostOptions options_;
    Clock clock_;
    SimulatedCounts noise_;
    std::vector<AxisTravel> spectrometers_;  // 1-based
    std::vector<PeakCountModel> peaks_;      // 1-based
    AxisTravel stage_[3];
    std::vector<int> crystal_, crystalTarget_;
    std::vector<double> crystalDone_;
    std::vector<std::vector<double>> pha_;
    bool faradayIn_ = true;
    FailurePlan failures_;
    std::vector<CountReply> counts_;
    QStringList commands_;
};
