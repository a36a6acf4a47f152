#pragma once
// The calls the program makes to the PHA board library (the PHA calls): the
// baseline/window and gain/bias outputs. The simulated boards
// (simulated_pha.h) stand in where the vendor's library is absent; the
// choice is made in board_libraries.h.

#include <QString>
#include <cstdint>

class PhaLibrary {
  public:
    virtual ~PhaLibrary() = default;

    // A handle; -1 invalid, below -1 an error number.
    virtual int32_t PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) = 0;
    // 0 = success.
    virtual int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1,
                               float factor2, float value2) = 0;
    // 1 = success.
    virtual int32_t PHA_Close(int32_t handle) = 0;
};
