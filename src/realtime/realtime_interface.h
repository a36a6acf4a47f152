#pragma once
// Opening and closing the configured instrument interface, and the instrument
// state the program starts from.

#include <cstdint>

// Opens the interface of the configured InterfaceType, with the status window
// showing meanwhile; asks for the rlogin password first when it is blank.
void RealTimeInitInterface();

// The status window while the interface opens: mode 1 shows "Please wait
// while <label> interface is initialized..." for a second (Cancel stops the
// start), mode 2 hides it, mode 3 shows "Setting default instrument state...".
void RealTimeInitStatus(int16_t mode);

// Reads every position and crystal, sets the PHA and detector defaults of
// every scaler, the filament standby and the beam to their defaults.
void RealTimeSetDefaultState();

void RealTimeCloseInterface();

// Zero counts and count times on every scaler, every count finished.
void InitRealTime();
