#pragma once
// The counter-timer boards simulated: each device name opens one board with
// five counters a chip; a started counter counts at its rate while the clock
// service runs (so tests advance the manual clock instead of waiting) and
// finishes at its preset time. Every call can be made to fail from a test:
// a scripted result replaces the call's own, once or for good, and a
// negative elapsed time can be scripted too.

#include <QHash>
#include <QMap>
#include <QStringList>

#include "interfaces/boards/counter_timer_library.h"

class SimulatedCounterTimer : public CounterTimerLibrary {
  public:
    int32_t DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) override;
    int32_t DCC20AX_MasterReset(int32_t handle) override;
    int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) override;
    int32_t DCC20AX_Status(int32_t handle, int16_t counter) override;
    double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_Close(int32_t handle) override;

    // --- for tests ---
    // The next calls of `call` ("DCC20AX_Open", ...) return `result` instead
    // of their own; `times` < 0: every call from now on.
    void scriptResult(const QString& call, double result, int times = 1);
    // Counts per second of every counter (default 1000).
    void setRate(double countsPerSecond) { rate_ = countsPerSecond; }
    // Every call made, "DCC20AX_Open IOMapper0 2", in order.
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // What a board was opened with.
    int16_t chipsOf(int32_t handle) const { return boards_.value(handle).chips; }
    QString deviceOf(int32_t handle) const { return boards_.value(handle).device; }
    int openBoards() const { return static_cast<int>(boards_.size()); }

  private:
    struct Counter {
        double start = 0;
        double preset = 0;
        double stoppedAt = -1;  // the elapsed time where a stop froze it
    };
    struct Board {
        QString device;
        int16_t chips = 0;
        QMap<int, Counter> counters;
    };
    struct Script {
        double result;
        int times;
    };
    bool scripted(const QString& call, double& result);
    Counter* counterOf(int32_t handle, int16_t counter);
    double elapsed(const Counter& c) const;

    QHash<int32_t, Board> boards_;
    int32_t nextHandle_ = 1;
    double rate_ = 1000.0;
    QHash<QString, Script> scripts_;
    QStringList calls_;
};
