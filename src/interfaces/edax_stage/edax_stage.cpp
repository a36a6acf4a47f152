/*
 * Drives the stage through the Stgctl() library. Every operation runs inside RunDriverProcedure,
 * first checks the opened flag that EdaxStageOpen sets, and maps the motor to an axis through the
 * X, Y and Z motors in Settings. Positions become library counts through MotorUnitFactors and
 * back. Each library result passes through Succeeded, which reports failures. The stage model read
 * at open decides whether stop and free do anything.
 */
#include "interfaces/edax_stage/edax_stage.h"

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/edax_stage/stgctl_library.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

// A call result of 1 means the function is not available; kUnit is the unit number passed to every
// per-unit call.
constexpr int32_t kNotAvailable = 1;
constexpr int32_t kUnit = 0;

// The models that take a stop, and the one a free resets.
constexpr int32_t kModelsThatStop[] = {9207, 3200, 30, 5800, 20, 5};
constexpr int32_t kModelResetByFree = 1;

// A stage call's result: below 0 an error, 1 "not available"; both shown
// (the beam off first, as after every failed instrument operation).
bool Succeeded(const char* procedure, int32_t result) {
    // Only negative results and exactly 1 fail; 0 and every other positive result count as
    // success.
    if (result < 0) {
        ReportInstrumentFailure(procedure,
                                "Error returned from Edax stage interface, " + NumberText(result));
        return false;
    }
    if (result == kNotAvailable) {
        ReportInstrumentFailure(procedure,
                                "This function is not available from Edax stage interface");
        return false;
    }
    return true;
}

// The same for the open's calls, which name themselves.
bool OpenSucceeded(const char* call, int32_t result) {
    constexpr const char* kProcedure = "EdaxStageOpen";
    // A call named GetStgDef returning -5 gives "Error returned from Edax stage interface
    // (GetStgDef), -5".
    const QString named = QStringLiteral(" (") + call + ")";
    if (result < 0) {
        ReportInstrumentFailure(kProcedure, "Error returned from Edax stage interface" + named +
                                                ", " + NumberText(result));
        return false;
    }
    if (result == kNotAvailable) {
        ReportInstrumentFailure(kProcedure,
                                "This function is not available from Edax stage interface" + named);
        return false;
    }
    return true;
}

// The move flag chooses only which message text is shown.
bool Opened(const char* procedure, bool move) {
    if (EdaxStage.EdaxStageOpened) return true;
    ReportInstrumentFailure(procedure, move ? "Edax interface is not initialized"
                                            : "Edax stage interface is not initialized");
    return false;
}

void InvalidMotor(const char* procedure, int16_t motor) {
    ReportInstrumentFailure(procedure, "Invalid motor number, " + NumberText(int(motor)));
}

// 0 X, 1 Y, 2 Z; -1 for another motor.
int AxisOf(int16_t motor) {
    // Checked in X, Y, Z order, so a motor set in Settings as more than one axis maps to the first
    // of them.
    if (motor == Settings.XMotor) return 0;
    if (motor == Settings.YMotor) return 1;
    if (motor == Settings.ZMotor) return 2;
    return -1;
}

bool ReadLocation(const char* procedure, StageLocation& location) {
    // Cleared first, so callers see zeros rather than stale values when the call fails.
    location = StageLocation{};
    return Succeeded(procedure, Stgctl().ReadStageLoca(kUnit, location));
}

}  // namespace

int32_t EdaxStageCount(int16_t motor, float position) {
    // Rounds to the nearest integer, a half to the even one: 1.25 with factor 10 gives 12.5 and so
    // count 12.
    return RoundToInt32(double(position) * double(Tables.MotorUnitFactors[motor]));
}

float EdaxStagePosition(int16_t motor, int32_t count) {
    // Count 125 with factor 10 gives 12.5.
    return static_cast<float>(count) / Tables.MotorUnitFactors[motor];
}

void EdaxStageOpen() {
    RunDriverProcedure("EdaxStageOpen", [] {
        IOWriteLog("Opening Edax Stage interface");
        // A failure here or at GetStgDef leaves EdaxStageOpened false, so every later operation
        // reports the stage as not initialized.
        if (!OpenSucceeded("OpenStage", Stgctl().OpenStage())) return;
        IOWriteLog("Edax Stage initialized");
        StageDefinition definition{};
        if (!OpenSucceeded("GetStgDef", Stgctl().GetStgDef(definition))) return;
        EdaxStage.EdaxStageModel = definition.model;
        if (Shell.DebugMode)
            IOWriteLog("Edax Stage interface model number: " + NumberText(definition.model));
        // Set only after both open calls succeed.
        EdaxStage.EdaxStageOpened = true;
    });
}

void EdaxStageClose() {
    RunDriverProcedure("EdaxStageClose", [] {
        // Closing a stage that is not open is a silent no-op.
        if (!EdaxStage.EdaxStageOpened) return;
        IOWriteLog("Closing Edax Stage interface");
        // The flag is cleared only after CloseStage succeeds; a failed close leaves the stage
        // counted as open.
        if (!Succeeded("EdaxStageClose", Stgctl().CloseStage())) return;
        EdaxStage.EdaxStageOpened = false;
    });
}

void EdaxStageMoveMotor(int16_t motor, float target) {
    constexpr const char* kProcedure = "EdaxStageMoveMotor";
    RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, true)) return;
        // An XY record carries both axes, so the current X and Y are read first and the axis that
        // is not moving is sent at its present position. A failed read aborts before any move is
        // sent.
        const float x = EdaxStageGetMotorPosition(Settings.XMotor);
        if (Shell.ErrorFlag) return;
        const float y = EdaxStageGetMotorPosition(Settings.YMotor);
        if (Shell.ErrorFlag) return;
        StageLocation location{};
        switch (AxisOf(motor)) {
            case 0:
                location.x = EdaxStageCount(motor, target);
                location.y = EdaxStageCount(Settings.YMotor, y);
                location.kind = kStageMoveXY;
                break;
            case 1:
                location.x = EdaxStageCount(Settings.XMotor, x);
                location.y = EdaxStageCount(motor, target);
                location.kind = kStageMoveXY;
                break;
            // A Z record carries only z, although X and Y were read above all the same.
            case 2:
                location.z = EdaxStageCount(motor, target);
                location.kind = kStageMoveZ;
                break;
            default:
                return InvalidMotor(kProcedure, motor);
        }
        Succeeded(kProcedure, Stgctl().MoveStageLoca(kUnit, location));
    });
}

// The fourth coordinate is ignored.
void EdaxStageMoveStageMotors(float x, float y, float z, float) {
    constexpr const char* kProcedure = "EdaxStageMoveStageMotors";
    RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, true)) return;
        StageLocation location{};
        location.x = EdaxStageCount(Settings.XMotor, x);
        location.y = EdaxStageCount(Settings.YMotor, y);
        location.z = EdaxStageCount(Settings.ZMotor, z);
        // This record moves X and Y; the z set in it is sent again in a separate Z record below.
        location.kind = kStageMoveXY;
        if (!Succeeded(kProcedure, Stgctl().MoveStageLoca(kUnit, location))) return;
        // the record of kind 2 moves X and Y; Z goes with a record of its own
        if (Settings.NumberOfStageMotors < 3) return;
        StageLocation height{};
        height.z = location.z;
        height.kind = kStageMoveZ;
        Succeeded(kProcedure, Stgctl().MoveStageLoca(kUnit, height));
    });
}

bool EdaxStageGetMotorStatus(int16_t motor) {
    constexpr const char* kProcedure = "EdaxStageGetMotorStatus";
    return RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, false)) return false;
        const int axis = AxisOf(motor);
        if (axis < 0) {
            InvalidMotor(kProcedure, motor);
            return false;
        }
        StageErrorRecord states{};
        if (!Succeeded(kProcedure, Stgctl().ReadStageError(kUnit, states))) return false;
        // True when the axis's error word is 0; the simulated library sets it to 1 while the axis
        // moves.
        const int32_t state = axis == 0 ? states.x : axis == 1 ? states.y : states.z;
        return state == 0;
    });
}

float EdaxStageGetMotorPosition(int16_t motor) {
    constexpr const char* kProcedure = "EdaxStageGetMotorPosition";
    return RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, false)) return 0.0f;
        const int axis = AxisOf(motor);
        if (axis < 0) {
            InvalidMotor(kProcedure, motor);
            return 0.0f;
        }
        // Left uninitialized here because ReadLocation resets it before the call.
        StageLocation location;
        if (!ReadLocation(kProcedure, location)) return 0.0f;
        const int32_t count = axis == 0 ? location.x : axis == 1 ? location.y : location.z;
        return EdaxStagePosition(motor, count);
    });
}

void EdaxStageGetStageMotorPositions(float& x, float& y, float& z, float&) {
    constexpr const char* kProcedure = "EdaxStageGetStageMotorPositions";
    RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, false)) return;
        StageLocation location;
        if (!ReadLocation(kProcedure, location)) return;
        x = EdaxStagePosition(Settings.XMotor, location.x);
        y = EdaxStagePosition(Settings.YMotor, location.y);
        // z stays as passed in when there are fewer than three stage motors; the fourth output is
        // never written.
        if (Settings.NumberOfStageMotors >= 3) z = EdaxStagePosition(Settings.ZMotor, location.z);
    });
}

void EdaxStageStopAllMotors() {
    constexpr const char* kProcedure = "EdaxStageStopAllMotors";
    RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, false)) return;
        for (int32_t model : kModelsThatStop)
            if (EdaxStage.EdaxStageModel == model) {
                Succeeded(kProcedure, Stgctl().StopStage(kUnit));
                return;
            }
    });
}

void EdaxStageFreeAllMotors() {
    constexpr const char* kProcedure = "EdaxStageFreeAllMotors";
    RunDriverProcedure(kProcedure, [&] {
        if (!Opened(kProcedure, false)) return;
        // Only the model in kModelResetByFree is reset; freeing any other model does nothing.
        if (EdaxStage.EdaxStageModel == kModelResetByFree)
            Succeeded(kProcedure, Stgctl().ResetStage(kUnit));
    });
}

std::shared_ptr<InterfaceDriver> EdaxStageDriver() {
    auto d = std::make_shared<InterfaceDriver>();
    d->Name = "Edax Stage";
    d->OpenProcedure = "EdaxStageOpen";
    d->InitInterface = EdaxStageOpen;
    d->CloseInterface = EdaxStageClose;
    d->MoveMotor = EdaxStageMoveMotor;
    // The table's leading argument is dropped.
    d->MoveStageMotors = [](int16_t, float x, float y, float z, float w) {
        EdaxStageMoveStageMotors(x, y, z, w);
    };
    d->GetMotorStatus = EdaxStageGetMotorStatus;
    d->GetMotorPosition = EdaxStageGetMotorPosition;
    d->GetStageMotorPositions = EdaxStageGetStageMotorPositions;
    d->StopAllMotors = EdaxStageStopAllMotors;
    d->FreeAllMotors = EdaxStageFreeAllMotors;
    return d;
}
