#pragma once
// The counter-timer boards simulated: each device name opens one board with
// five counters a chip; a started counter counts at its rate while time runs
// (the library's TimeModel) and finishes at its preset time. Every call can be
// scripted to answer otherwise (ScriptedLibrary), and every call is logged.
// The same simulation serves in the program ("simulated" in [Libraries]) and
// as a shared library with the C interface (simulated_dcc20_exports.cpp).

#include <QHash>

#include "interfaces/boards/counter_timer_library.h"
#include "interfaces/libraries/scripted_library.h"

class SimulatedCounterTimer : public CounterTimerLibrary, public ScriptedLibrary {
  public:
    explicit SimulatedCounterTimer(TimeModel::Source now) : ScriptedLibrary(now) {}

    int32_t DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) override;
    int32_t DCC20AX_MasterReset(int32_t handle) override;
    int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) override;
    int32_t DCC20AX_Status(int32_t handle, int16_t counter) override;
    double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter) override;
    int32_t DCC20AX_Close(int32_t handle) override;

    // --- for tests ---
    // Counts per second of every counter (default 1000).
    void setRate(double countsPerSecond) { time().setCountRate(countsPerSecond); }
    // What a board was opened with.
    QString deviceOf(int32_t handle) const { return boards_.value(handle).device; }
    int openBoards() const { return static_cast<int>(boards_.size()); }

  private:
    struct Board {
        QString device;
        int16_t chips = 0;
    };
    // The counter's key in the time model, when the board and counter exist.
    bool counterOf(int32_t handle, int16_t counter, TimeModel::Key& key) const;

    QHash<int32_t, Board> boards_;
    int32_t nextHandle_ = 1;
};
