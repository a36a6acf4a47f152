#pragma once
// One model of time for every simulated vendor library: counters that count
// at a rate until their preset time, and axes that travel towards their
// target at a speed. Time comes from a source handed in (the program's clock
// service in the program and the tests, so a test advances the manual clock
// instead of waiting; a steady clock inside a simulated library built as a
// shared library). Counters and axes are named by two numbers: a board's
// handle and its counter, a controller and its axis.

#include <cstdint>
#include <map>
#include <utility>

// The system's steady clock in seconds: the time of a simulated library built
// as a shared library.
double SteadyClockSeconds();

class TimeModel {
  public:
    using Source = double (*)();  // seconds
    using Key = std::pair<int32_t, int32_t>;

    explicit TimeModel(Source now) : now_(now) {}
    double now() const { return now_(); }

    // --- counters ---
    // Starts (or starts again) a count of `presetSeconds`.
    void startCounter(Key key, double presetSeconds);
    // Freezes the count where it stands; a stopped count is finished.
    void stopCounter(Key key);
    bool hasCounter(Key key) const { return counters_.count(key) != 0; }
    // Seconds counted: up to the preset, or where a stop froze it.
    double elapsed(Key key) const;
    // Counts so far: the rate times the seconds counted, whole counts.
    int64_t counts(Key key) const;
    // The preset time has passed or the count was stopped.
    bool counterDone(Key key) const;
    // Forgets every counter of `group` (a board reset).
    void clearCounters(int32_t group);
    // Counts per second of every counter (default 1000).
    void setCountRate(double countsPerSecond) { rate_ = countsPerSecond; }

    // --- axes ---
    // Puts an axis at `position`, at rest, travelling at `unitsPerSecond`
    // when it moves.
    void placeAxis(Key key, double position, double unitsPerSecond);
    // Starts a move from where the axis stands now.
    void moveAxis(Key key, double target);
    // Halts the axis where it stands.
    void stopAxis(Key key);
    bool hasAxis(Key key) const { return axes_.count(key) != 0; }
    double axisPosition(Key key) const;
    double axisTarget(Key key) const;
    bool axisMoving(Key key) const;

  private:
    struct Counter {
        double start = 0;
        double preset = 0;
        double stoppedAt = -1;  // the elapsed time a stop froze, -1 while counting
    };
    struct Axis {
        double from = 0;
        double target = 0;
        double start = 0;
        double speed = 1;
    };
    double positionOf(const Axis& axis) const;

    Source now_;
    double rate_ = 1000.0;
    std::map<Key, Counter> counters_;
    std::map<Key, Axis> axes_;
};
