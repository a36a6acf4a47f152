#pragma once
// The PHA board procedures: the baseline/window board and the gain/bias
// board are opened with their configured device names, board and channel
// counts, set per scaler through the scaler's factors (SCALERS.DAT) and
// closed. The integral/differential and deadtime boards have procedures
// that do nothing: no library call sets them.

#include <QString>
#include <cstdint>

struct PhaBoardState {
    int32_t PHAHardwareHandle = 0;  // 0 = not open
    int32_t PHAGainBiasHandle = 0;
};

inline PhaBoardState PhaBoards;

void PHAInitHardware(const QString& deviceName);
void PHAInitGainBias();
void PHASetPHAHardware(int16_t scaler, float baseline, float window);
void PHASetPHAGainBias(int16_t scaler, float gain, float bias);
void PHACloseHardware();
void PHACloseGainBias();

void PHAInitInteDiff();
void PHAInitDeadtime();
void PHASetPHAInteDiff(int16_t scaler, int16_t mode);
void PHASetPHADeadtime(int16_t scaler, float deadtime);
void PHACloseInteDiff();
void PHACloseDeadtime();
