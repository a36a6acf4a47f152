#pragma once
// The flags every subsystem reads: the failure convention's ErrorFlag and
// MessageText, the Output menu switches and the gating of timer ticks and
// waiting loops. One instance for the whole program; tests reset it by
// assigning a fresh ShellState.

#include <QString>

struct ShellState {
    // failure convention
    bool ErrorFlag = false;
    QString MessageText;

    // Output menu switches
    bool DebugMode = false;
    bool ExtendedFormat = false;

    // gating of timer ticks and waits
    bool InterfaceReady = false;
    bool HardwareBusy = false;
    bool AutomationPaused = false;
    bool CancelRequested = false;
    bool ChartAcquisitionRunning = false;
    bool MoveInProgress = false;

    // beam and sibling-program state as read back from the process flags file
    bool BeamOnSample = false;
    bool ProcessAcquisitionActive = false;
};

inline ShellState Shell;

// Message box codes: icons, button sets and answers.
namespace MsgBox {
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int DefaultButton2 = 256;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace MsgBox
