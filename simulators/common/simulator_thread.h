#pragma once
// A simulator on a thread of its own, with its own event loop, for the
// benchmarks: the simulator's work then stays out of the CPU time of the
// program's thread that they measure.
//
//   SimulatorThread automation([](QObject* owner) {
//       auto* simulator = new SesameSimulator(options, owner);
//       return SimulatorEndpoint::Device(simulator->devicePath());
//   });
//   ... open the driver on automation.endpoint() ...
//
// `start` runs on the thread and builds the simulator as a child of `owner`,
// which lives and dies there; the destructor stops the loop and waits.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

#include "folder_maker.h"

class SimulatorThread {
  public:
    explicit SimulatorThread(std::function<SimulatorEndpoint(QObject* owner)> start);
    ~SimulatorThread();
    SimulatorThread(const SimulatorThread&) = delete;
    SimulatorThread& operator=(const SimulatorThread&) = delete;

    const SimulatorEndpoint& endpoint() const { return endpoint_; }

  private:
    std::unique_ptr<QThread> thread_;
    SimulatorEndpoint endpoint_;
};
