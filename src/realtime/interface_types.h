#pragma once
// What the instrument layer knows about each interface type, as data: the
// label shown while it opens, its driver prefix, its count-time limits, which
// driver calls may yield to the event loop (and so run with HardwareBusy set)
// and the few differences in how positions are read.

#include <QString>

#include "realtime/interface_driver.h"

inline constexpr int NumberOfInterfaceTypes = 9;  // 0 .. 8

struct InterfaceTypeInfo {
    const char* label;         // type 6 is labelled by its interface board
    const char* driverPrefix;  // Demo, Zyl, Jeol, ...
    float minCountTime;        // s
    float maxCountTime;        // s
    // the driver's position read is repeated while it is beyond the travel limits
    bool rereadsOutOfBoundsPositions;
    // the hourglass pointer shows while each position is read
    bool showsHourglassDuringReads;
    // a status poll reads the position even while the motor still moves
    bool readsPositionOnEveryStatusPoll;
    // without a counter board of its own (CounterTimerType not 0) the type
    // counts on the simulated counter
    bool countsOnSimulatedCounterWithoutBoard;
};

// The facts of `type`; a type outside 0..8 gets those of an interface with
// no driver.
const InterfaceTypeInfo& InterfaceTypeInfoOf(int type);

// The label shown while the interface opens ("Demonstration (Internal)", ...).
QString InterfaceTypeLabel(int type);

// True when the driver call of `operation` on `type` may yield to the event
// loop and is therefore made with HardwareBusy set.
bool WrapsDriverCall(DriverOperation operation, int type);
