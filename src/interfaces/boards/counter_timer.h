#pragma once
// The counter-timer board procedures (TC): open the boards named in the
// configuration, start, read and stop a channel's count, close. Channels
// are numbered from 1; with one board channel c is counter c - 1 of it,
// with several boards each board serves five channels.
//
// Interfaces 2 to 8 open the board at their own opening and close it at
// their close when CounterTimerType is not -1 and there are tunable
// spectrometers (CounterTimerUsedByInterface); the motion-controller
// interface has its own rule and alone counts on it.

#include <QString>
#include <array>
#include <cstdint>

#include "config/settings.h"

inline constexpr int TCMaxBoards = ConfigSettings::MaxCounterTimerDevices;
inline constexpr int TCMaxChannels = 32;

struct CounterTimerState {
    int16_t TCBoardCount = 0;
    int16_t TCChipsPerBoard = 0;
    std::array<int32_t, TCMaxBoards + 1> TCHandles{};      // 1-based, 0 = not open
    std::array<int32_t, TCMaxChannels + 1> TCMaxCounts{};  // 1-based
};

inline CounterTimerState CounterTimer;

// Where channel `channel` counts: board 1.. and counter 0...
struct TCCounterAddress {
    int board;
    int16_t counter;
};
TCCounterAddress TCAddressOf(int channel, int boardCount);

// Chips per board for `channels` channels on `boardCount` boards.
int16_t TCChipsFor(int channels, int boardCount);

// `deviceNames` is 1-based (index 0 unused), as the configuration keeps it.
void TCOpenTimerCounter(const QString (&deviceNames)[TCMaxBoards + 1], int channels);
void TCStartTimerCounter(int channel, float countTime, int32_t maxCounts);
// Returns done; counts and elapsed seconds so far.
bool TCReadTimerCounter(int channel, int32_t& counts, double& elapsed);
void TCStopTimerCounter(int channel);
void TCStopAll(int lastChannel);
void TCCloseTimerCounter();

// The rule of interfaces 2 to 8: they open (and close) the counter-timer
// board when CounterTimerType is not -1 and they have tunable spectrometers.
bool CounterTimerUsedByInterface(int interfaceType);
// Opens / closes it by that rule for the configured interface, with the
// configured device names and one channel per tunable spectrometer.
void OpenInterfaceCounterTimer();
void CloseInterfaceCounterTimer();
