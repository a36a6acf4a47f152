#pragma once
// The simulators' clock: seconds since the simulator started.

#include <QElapsedTimer>

class SimulatorClock {
  public:
    SimulatorClock() { timer_.start(); }
    double now() const { return static_cast<double>(timer_.nsecsElapsed()) / 1e9; }

  private:
    QElapsedTimer timer_;
};
