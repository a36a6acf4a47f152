/*
 * Runs each TC procedure inside RunProcedure under its own name, reporting through ReportFailure
 * or ReportRuntimeFailure and returning at the first problem. The procedures share the
 * CounterTimer state: the board count and chips per board set at open, the board handles (0 means
 * not open), and each channel's maximum count. TCOpenTimerCounter must come first, because start,
 * read and stop find a channel's board through those handles. TCStartTimerCounter records the
 * maximum count that TCReadTimerCounter compares against. Closing sets the handles back to 0.
 */
#include "interfaces/boards/counter_timer.h"

#include "interfaces/boards/board_libraries.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

constexpr int kCountersPerChip = 5;

// Channels 1..TCMaxChannels (32).
bool ValidChannel(int channel) { return channel >= 1 && channel <= TCMaxChannels; }

// The handle of the board `channel` counts on; 0 when it is not open.
int32_t HandleOf(int channel, int16_t& counter) {
    // A board number outside 1..TCMaxBoards gives handle 0, which the callers treat as a board
    // that is not open.
    const TCCounterAddress at = TCAddressOf(channel, CounterTimer.TCBoardCount);
    counter = at.counter;
    if (at.board < 1 || at.board > TCMaxBoards) return 0;
    return CounterTimer.TCHandles[at.board];
}

}  // namespace

TCCounterAddress TCAddressOf(int channel, int boardCount) {
    // With one board (or none), channel 7 is counter 6 of board 1. With several boards, channel 7
    // is board (6 / 5) + 1 = 2, counter 1.
    if (boardCount <= 1) return {1, static_cast<int16_t>(channel - 1)};
    return {(channel - 1) / kCountersPerChip + 1,
            static_cast<int16_t>((channel - 1) % kCountersPerChip)};
}

int16_t TCChipsFor(int channels, int boardCount) {
    // With one board, 12 channels need (11 / 5) + 1 = 3 chips. Several boards always get one chip
    // each. Zero channels also give 1, because -1 / 5 truncates to 0.
    if (boardCount > 1) return 1;
    return static_cast<int16_t>((channels - 1) / kCountersPerChip + 1);
}

void TCOpenTimerCounter(const QString (&deviceNames)[TCMaxBoards + 1], int channels) {
    constexpr const char* kProcedure = "TCOpenTimerCounter";
    RunProcedure(kProcedure, [&] {
        CounterTimerState& tc = CounterTimer;
        tc.TCBoardCount = 0;
        // The count is taken over every slot, and the first tcBoardCount slots must then all be
        // filled. For example, names in slots 1 and 3 give a count of 2, and the blank slot 2 is
        // reported.
        for (int i = 1; i <= TCMaxBoards; ++i)
            if (!deviceNames[i].trimmed().isEmpty()) ++tc.TCBoardCount;
        for (int i = 1; i <= tc.TCBoardCount; ++i)
            if (deviceNames[i].trimmed().isEmpty())
                return ReportFailure(
                    kProcedure,
                    "No device name was specified for device board number" + NumberText(i));
        tc.TCChipsPerBoard = TCChipsFor(channels, tc.TCBoardCount);

        CounterTimerLibrary& library = CounterTimerBoardLibrary();
        for (int i = 1; i <= tc.TCBoardCount; ++i) {
            // The checks follow the library's handle convention. A handle is stored only after it
            // passes them. On any failure the loop stops, and boards opened before it stay open
            // with their handles recorded.
            const int32_t handle = library.DCC20AX_Open(deviceNames[i], tc.TCChipsPerBoard);
            if (handle == 0)
                return ReportFailure(kProcedure, "Zero handle returned from DCC20AX_Open");
            if (handle == -1)
                return ReportFailure(kProcedure, "Invalid handle returned from DCC20AX_Open");
            if (handle < -1)
                return ReportFailure(
                    kProcedure,
                    "Error returned from DCC20AX_Open, (error number " + NumberText(handle) + ").");
            tc.TCHandles[i] = handle;
            const int32_t reset = library.DCC20AX_MasterReset(handle);
            if (reset != 0)
                return ReportFailure(
                    kProcedure,
                    "Error returned from DCC20AX_MasterReset (error code = " + NumberText(reset) +
                        "). Counter-timer hardware may be missing or not "
                        "properly installed.");
        }
    });
}

void TCStartTimerCounter(int channel, float countTime, int32_t maxCounts) {
    constexpr const char* kProcedure = "TCStartTimerCounter";
    RunProcedure(kProcedure, [&] {
        if (!ValidChannel(channel))
            return ReportFailure(kProcedure, "Invalid channel number" + NumberText(channel));
        int16_t counter = 0;
        const int32_t handle = HandleOf(channel, counter);
        if (handle == 0) return ReportRuntimeFailure(kProcedure, "Handle not initialized");
        // Stored before the board is started, so a failed start still leaves this limit in place
        // for later reads of the channel.
        CounterTimer.TCMaxCounts[channel] = maxCounts;
        if (CounterTimerBoardLibrary().DCC20AX_LoadStart(handle, counter, countTime) != 0)
            return ReportFailure(kProcedure, "Error returned from DCC20AX_LoadStart");
    });
}

bool TCReadTimerCounter(int channel, int32_t& counts, double& elapsed) {
    constexpr const char* kProcedure = "TCReadTimerCounter";
    return RunProcedure(kProcedure, [&]() -> bool {
        if (!ValidChannel(channel)) {
            ReportFailure(kProcedure, "Invalid channel number" + NumberText(channel));
            return false;
        }
        int16_t counter = 0;
        const int32_t handle = HandleOf(channel, counter);
        if (handle == 0) {
            ReportRuntimeFailure(kProcedure, "Handle not initialized");
            return false;
        }
        CounterTimerLibrary& library = CounterTimerBoardLibrary();
        // Status is read first. A negative elapsed time returns false before the count is read,
        // which leaves counts unchanged.
        bool done = library.DCC20AX_Status(handle, counter) != 0;
        elapsed = library.DCC20AX_ReadElapsedTime(handle, counter);
        if (elapsed < 0) {
            ReportFailure(kProcedure, "Negative elapsed time from DCC20AX_ReadElapsedTime");
            return false;
        }
        counts = library.DCC20AX_ReadCount(handle, counter);
        // a count that reaches its maximum is over, whatever the board says
        if (counts >= CounterTimer.TCMaxCounts[channel]) done = true;
        return done;
    });
}

void TCStopTimerCounter(int channel) {
    RunProcedure("TCStopTimerCounter", [&] {
        // An invalid channel or a board that is not open is skipped without any report, and the
        // stop call's result is not checked.
        if (!ValidChannel(channel)) return;
        int16_t counter = 0;
        const int32_t handle = HandleOf(channel, counter);
        if (handle != 0) CounterTimerBoardLibrary().DCC20AX_StopCounter(handle, counter);
    });
}

void TCStopAll(int lastChannel) {
    RunProcedure("TCStopAll", [&] {
        for (int channel = 1; channel <= lastChannel; ++channel) {
            TCStopTimerCounter(channel);
            // Stops at the first channel whose stop sets the error flag, so any later channels
            // keep counting.
            if (Shell.ErrorFlag) return;
        }
    });
}

void TCCloseTimerCounter() {
    constexpr const char* kProcedure = "TCCloseTimerCounter";
    RunProcedure(kProcedure, [&] {
        for (int i = 1; i <= TCMaxBoards; ++i) {
            int32_t& handle = CounterTimer.TCHandles[i];
            if (handle == 0) continue;
            const int32_t result = CounterTimerBoardLibrary().DCC20AX_Close(handle);
            // The handle is cleared before the result is checked, so a failed close is not tried
            // again. The loop ends at that failure, and later boards keep their handles.
            handle = 0;
            if (result != 1) return ReportFailure(kProcedure, "Error returned from DCC20AX_Close");
        }
    });
}

bool CounterTimerUsedByInterface(int interfaceType) {
    // For example, interface 5 with CounterTimerType 0 and two tunable spectrometers gives true,
    // while interface 9 always gives false.
    return interfaceType >= 2 && interfaceType <= 8 && Settings.CounterTimerType != -1 &&
           Settings.NumberOfTunableSpecs > 0;
}

void OpenInterfaceCounterTimer() {
    // The flag is cleared first, so an interface that skips the board reads as a success to its
    // caller.
    Shell.ErrorFlag = false;
    if (!CounterTimerUsedByInterface(Settings.InterfaceType)) return;
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, Settings.NumberOfTunableSpecs);
}

void CloseInterfaceCounterTimer() {
    Shell.ErrorFlag = false;
    if (!CounterTimerUsedByInterface(Settings.InterfaceType)) return;
    TCCloseTimerCounter();
}
