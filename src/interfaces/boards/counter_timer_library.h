#pragma once
// The calls the program makes to the counter-timer board library (the
// DCC20 calls), with their result conventions. The vendor's library exists
// only on the instrument's own machine; the simulated board
// (simulated_counter_timer.h) stands in everywhere else. Which one is used is
// decided in one place: board_libraries.h.

#include <QString>
#include <cstdint>

class CounterTimerLibrary {
  public:
    virtual ~CounterTimerLibrary() = default;

    // A handle above 0; 0 and -1 are invalid, below -1 an error number.
    virtual int32_t DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) = 0;
    // 0 = success.
    virtual int32_t DCC20AX_MasterReset(int32_t handle) = 0;
    // 0 = success.
    virtual int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) = 0;
    // Not 0 once the count has finished.
    virtual int32_t DCC20AX_Status(int32_t handle, int16_t counter) = 0;
    // Seconds counted so far.
    virtual double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) = 0;
    virtual int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter) = 0;
    virtual int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter) = 0;
    // 1 = success.
    virtual int32_t DCC20AX_Close(int32_t handle) = 0;
};
