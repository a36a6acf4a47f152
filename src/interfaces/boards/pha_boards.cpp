/*
 * Runs the PHA procedures through three helpers (open, output, close), each inside RunProcedure
 * under the caller's procedure name. Their handles live in PhaBoards, where 0 means not open. The
 * set procedures take the scaler's two factors from Tables and pass them, each with its value, to
 * PHA_Output. For a scaler out of range, the factors are 0 and Output reports the range failure
 * without calling the library. The procedures for the integral/differential and deadtime boards
 * only clear Shell.ErrorFlag.
 */
#include "interfaces/boards/pha_boards.h"

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/board_libraries.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

// After a failure the handle is left as it was. Any result of 0 or above is stored as the handle.
void OpenBoard(const char* procedure, const QString& deviceName, int16_t boards, int16_t channels,
               int32_t& handle) {
    RunProcedure(procedure, [&] {
        const int32_t result = PhaBoardLibrary().PHA_Open(deviceName, boards, channels);
        if (result == -1)
            return ReportFailure(procedure, "Invalid handle returned from PHA device driver");
        if (result < -1)
            return ReportFailure(procedure,
                                 "Error returned from PHA device driver, (error number " +
                                     NumberText(result) + ").");
        handle = result;
    });
}

void Output(const char* procedure, int32_t handle, int16_t scaler, float factor1, float value1,
            float factor2, float value2) {
    RunProcedure(procedure, [&] {
        // The scaler range is checked before the handle, so a bad scaler is reported even when the
        // board is not open.
        if (scaler < 1 || scaler > MaxScalers)
            return ReportFailure(procedure, "Scaler number is out of range");
        if (handle == 0) return ReportFailure(procedure, "PHA handle is not initialized");
        const int32_t result =
            PhaBoardLibrary().PHA_Output(handle, scaler, factor1, value1, factor2, value2);
        if (result != 0)
            return ReportFailure(
                procedure, "Error " + NumberText(result) + " returned from PHA device driver");
    });
}

// Closing a board that is not open does nothing and reports nothing.
void CloseBoard(const char* procedure, int32_t& handle) {
    RunProcedure(procedure, [&] {
        if (handle == 0) return;
        const int32_t result = PhaBoardLibrary().PHA_Close(handle);
        // The handle is cleared before the result is checked, so a failed close still leaves the
        // board marked as not open.
        handle = 0;
        if (result != 1)
            return ReportFailure(
                procedure, "Error " + NumberText(result) + " trying to close PHA device driver");
    });
}

}  // namespace

void PHAInitHardware(const QString& deviceName) {
    // Unlike the gain/bias board, this board's device name comes from the caller, while its board
    // and channel counts come from the settings.
    OpenBoard("PHAInitHardware", deviceName, Settings.PHAHardwareNumberofBoards,
              Settings.PHAHardwareNumberofChannels, PhaBoards.PHAHardwareHandle);
}

void PHAInitGainBias() {
    OpenBoard("PHAInitGainBias", Settings.PHAGainBiasDeviceName, Settings.PHAGainBiasNumberofBoards,
              Settings.PHAGainBiasNumberofChannels, PhaBoards.PHAGainBiasHandle);
}

void PHASetPHAHardware(int16_t scaler, float baseline, float window) {
    // The guard keeps the Tables factor arrays from being indexed with a scaler out of range.
    // Output then reports that scaler.
    const bool inRange = scaler >= 1 && scaler <= MaxScalers;
    Output("PHASetPHAHardware", PhaBoards.PHAHardwareHandle, scaler,
           inRange ? Tables.BaselineFactors[scaler] : 0.0f, baseline,
           inRange ? Tables.WindowFactors[scaler] : 0.0f, window);
}

void PHASetPHAGainBias(int16_t scaler, float gain, float bias) {
    const bool inRange = scaler >= 1 && scaler <= MaxScalers;
    Output("PHASetPHAGainBias", PhaBoards.PHAGainBiasHandle, scaler,
           inRange ? Tables.GainFactors[scaler] : 0.0f, gain,
           inRange ? Tables.BiasFactors[scaler] : 0.0f, bias);
}

void PHACloseHardware() { CloseBoard("PHACloseHardware", PhaBoards.PHAHardwareHandle); }
void PHACloseGainBias() { CloseBoard("PHACloseGainBias", PhaBoards.PHAGainBiasHandle); }

// no library call sets these boards
void PHAInitInteDiff() { Shell.ErrorFlag = false; }
void PHAInitDeadtime() { Shell.ErrorFlag = false; }
void PHASetPHAInteDiff(int16_t, int16_t) { Shell.ErrorFlag = false; }
void PHASetPHADeadtime(int16_t, float) { Shell.ErrorFlag = false; }
void PHACloseInteDiff() { Shell.ErrorFlag = false; }
void PHACloseDeadtime() { Shell.ErrorFlag = false; }
