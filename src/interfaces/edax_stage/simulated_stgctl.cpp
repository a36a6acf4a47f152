/*
 * Simulates the stage library for tests on ScriptedLibrary. Each call first passes through
 * enter(), which can return a scripted result in place of the simulated behavior. Otherwise the
 * call checks that the stage is open and drives or reads three axes of the shared TimeModel. Reads
 * turn axis positions into whole counts, and takeOut lets a script replace fields of the filled-in
 * record.
 */
#include "interfaces/edax_stage/simulated_stgctl.h"

#include <cmath>

namespace {
// The negative codes are ones the driver reports as errors from the stage interface.
constexpr int32_t kSuccess = 0;
constexpr int32_t kNotOpen = -2;
constexpr int32_t kBadKind = -3;
constexpr TimeModel::Key kX{0, 0}, kY{0, 1}, kZ{0, 2};

// lround rounds halves away from zero, so 12.5 becomes 13, while the driver's count conversion
// rounds halves to even.
int32_t Counts(double position) { return static_cast<int32_t>(std::lround(position)); }
}  // namespace

SimulatedStgctl::SimulatedStgctl(TimeModel::Source now) : ScriptedLibrary(now) {
    // All three axes start at 0 and move at kSpeed.
    for (const TimeModel::Key& key : {kX, kY, kZ}) time().placeAxis(key, 0.0, kSpeed);
}

int32_t SimulatedStgctl::OpenStage() {
    double result;
    // A scripted result returns before open_ is set, so a scripted success leaves the stage
    // closed.
    if (enter("OpenStage", result)) return static_cast<int32_t>(result);
    open_ = true;
    return kSuccess;
}

int32_t SimulatedStgctl::GetStgDef(StageDefinition& definition) {
    double result;
    if (enter("GetStgDef", result)) return static_cast<int32_t>(result);
    // Every call except OpenStage answers kNotOpen until OpenStage has succeeded.
    if (!open_) return kNotOpen;
    definition = StageDefinition{};
    definition.model = model_;
    // Runs after the record is filled, so a script can override any field.
    takeOut("GetStgDef", definition);
    return kSuccess;
}

int32_t SimulatedStgctl::MoveStageLoca(int32_t unit, const StageLocation& location) {
    double result;
    if (enter("MoveStageLoca", result, unit, location.x, location.y, location.z, location.kind))
        return static_cast<int32_t>(result);
    if (!open_) return kNotOpen;
    // An XY record moves both X and Y to its values even when one of them is unchanged.
    if (location.kind == kStageMoveXY) {
        time().moveAxis(kX, location.x);
        time().moveAxis(kY, location.y);
    } else if (location.kind == kStageMoveZ) {
        time().moveAxis(kZ, location.z);
    } else {
        return kBadKind;
    }
    return kSuccess;
}

int32_t SimulatedStgctl::ReadStageLoca(int32_t unit, StageLocation& location) {
    double result;
    if (enter("ReadStageLoca", result, unit)) return static_cast<int32_t>(result);
    if (!open_) return kNotOpen;
    location = StageLocation{};
    location.x = Counts(time().axisPosition(kX));
    location.y = Counts(time().axisPosition(kY));
    location.z = Counts(time().axisPosition(kZ));
    // Reads always report the XY kind.
    location.kind = kStageMoveXY;
    takeOut("ReadStageLoca", location);
    return kSuccess;
}

int32_t SimulatedStgctl::ReadStageError(int32_t unit, StageErrorRecord& error) {
    double result;
    if (enter("ReadStageError", result, unit)) return static_cast<int32_t>(result);
    if (!open_) return kNotOpen;
    error = StageErrorRecord{};
    // A moving axis reports 1, which GetMotorStatus reads as not done.
    error.x = time().axisMoving(kX) ? 1 : 0;
    error.y = time().axisMoving(kY) ? 1 : 0;
    error.z = time().axisMoving(kZ) ? 1 : 0;
    takeOut("ReadStageError", error);
    return kSuccess;
}

int32_t SimulatedStgctl::StopStage(int32_t unit) {
    double result;
    if (enter("StopStage", result, unit)) return static_cast<int32_t>(result);
    if (!open_) return kNotOpen;
    for (const TimeModel::Key& key : {kX, kY, kZ}) time().stopAxis(key);
    return kSuccess;
}

int32_t SimulatedStgctl::ResetStage(int32_t unit) {
    double result;
    if (enter("ResetStage", result, unit)) return static_cast<int32_t>(result);
    if (!open_) return kNotOpen;
    // Stops all three axes, exactly as StopStage does.
    for (const TimeModel::Key& key : {kX, kY, kZ}) time().stopAxis(key);
    return kSuccess;
}

int32_t SimulatedStgctl::CloseStage() {
    double result;
    if (enter("CloseStage", result)) return static_cast<int32_t>(result);
    // Closing when not open answers kNotOpen, which the driver would report as an error.
    if (!open_) return kNotOpen;
    open_ = false;
    return kSuccess;
}
