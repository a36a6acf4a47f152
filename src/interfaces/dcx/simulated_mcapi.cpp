/*
 * Simulates MCAPI boards so the program can run without hardware. It keeps a fixed array of
 * boards, each with an open flag, a configuration, digital-line modes, states and busy times, and
 * per-module axes with enable, mode, direction, velocity, records and injected errors. Axis
 * positions and motion live in the TimeModel reached through time(), keyed by board and module, so
 * positions change with the clock rather than inside the calls. Every MCAPI call first passes
 * through enter(); when enter() returns true, its result is returned and nothing is simulated.
 * Otherwise handles are checked by boardOf, axes by axisOf and lines by lineOf, which set the
 * error that MCGetError later returns.
 */
#include "interfaces/dcx/simulated_mcapi.h"

#include <algorithm>
#include <cmath>

namespace {

// error numbers of the library's table
constexpr int16_t kInvalidHandle = 13;
constexpr int16_t kAxisOutOfRange = 15;
constexpr int16_t kParameterOutOfRange = 18;
constexpr int16_t kHardwareNotPresent = 7;

// These bits have the same values as DcxAxisOn, DcxTrajectoryComplete and DcxAxisError. Together,
// the two switch bits make DcxLimitTripped's 0xA0000.
constexpr uint32_t kAxisOn = 0x2;
constexpr uint32_t kTrajectoryComplete = 0x8;
constexpr uint32_t kAxisError = 0x80;
constexpr uint32_t kHighLimitSwitch = 0x20000;
constexpr uint32_t kLowLimitSwitch = 0x80000;

constexpr int16_t kPositionMode = 2;
constexpr int16_t kVelocityMode = 4;
constexpr double kEndless = 1e15;  // where a velocity move heads

constexpr int kStrobeLine = 11;
constexpr int kFirstCodeLine = 12;

// Handles are board + 1, so board 0 answers as handle 1 and boardOf subtracts 1 again. Handle 0
// maps to board -1 and is never valid.
int16_t HandleOf(int board) { return static_cast<int16_t>(board + 1); }

}  // namespace

// Each board starts as controller type 1 with MaxModules modules. Its module type and presence
// come from setBoard's defaults.
SimulatedMcapi::SimulatedMcapi(TimeModel::Source now) : ScriptedLibrary(now) {
    for (int b = 0; b < MaxBoards; ++b) setBoard(b, 1, MaxModules);
}

// The module count is clamped to 0..MaxModules, and modules above the count get module type 0. An
// axis is placed at step 0 only when the time model has none for it yet, so reconfiguring a board
// keeps existing positions. Axes beyond the module count are still placed.
void SimulatedMcapi::setBoard(int board, int16_t type, int modules, int16_t moduleType,
                              bool present) {
    if (board < 0 || board >= MaxBoards) return;
    Board& b = boards_[board];
    b.present = present;
    b.type = type;
    b.modules = std::clamp(modules, 0, MaxModules);
    for (int m = 1; m <= MaxModules; ++m) {
        b.moduleTypes[m] = m <= b.modules ? moduleType : 0;
        if (!time().hasAxis({board, m})) time().placeAxis({board, m}, 0, DefaultStepsPerSecond);
    }
}

// An out-of-range board or module is ignored without setting an error.
void SimulatedMcapi::setModuleType(int board, int module, int16_t type) {
    if (board >= 0 && board < MaxBoards && module >= 1 && module <= MaxModules)
        boards_[board].moduleTypes[module] = type;
}

// The array is indexed by module number directly, so slots 1 to MaxModules are reachable here and
// slot 0 is not.
SimulatedMcapi::Axis* SimulatedMcapi::axisAt(int board, int module) {
    if (board < 0 || board >= MaxBoards || module < 1 || module > MaxModules) return nullptr;
    return &boards_[board].axes[module];
}

// Replaces the stored bits outright. MCGetStatus ORs the derived bits (limits, axis on, trajectory
// complete) on top at each read, so those need not be set here.
void SimulatedMcapi::setStatusBits(int board, int module, uint32_t bits) {
    if (Axis* a = axisAt(board, module)) a->bits = bits;
}

// Switch positions are in time-model steps, before positionError is subtracted. MCGetStatus
// compares inclusively, so an axis exactly at lowSteps reports the low switch.
void SimulatedMcapi::setLimitSwitches(int board, int module, double lowSteps, double highSteps) {
    if (Axis* a = axisAt(board, module)) {
        a->lowSwitch = lowSteps;
        a->highSwitch = highSteps;
    }
}

// This is a constant offset between the modelled position and what MCGetPositionEx reports: with
// an error of 5 and a modelled 100 steps, the reported position is 95.
void SimulatedMcapi::setPositionError(int board, int module, double steps) {
    if (Axis* a = axisAt(board, module)) a->positionError = steps;
}

// The value is added only in MCGetOptimalEx, so optimal minus reported position is exactly this
// many steps, which is the lag DcxFollowingErrorTripped measures.
void SimulatedMcapi::setFollowingError(int board, int module, double steps) {
    if (Axis* a = axisAt(board, module)) a->followingError = steps;
}

// Writes the same state array that MCEnableDigitalIO writes, so an input and an output on one line
// share one state.
void SimulatedMcapi::setInput(int board, int line, bool on) {
    if (board >= 0 && board < MaxBoards && line >= 1 && line <= Lines)
        boards_[board].states[line] = on;
}

// Sets the model directly at the axis's current speed, without the enable and mode checks that
// MCMoveRelative applies.
void SimulatedMcapi::placeAxis(int board, int module, double steps) {
    if (board < 0 || board >= MaxBoards || module < 1 || module > MaxModules) return;
    time().placeAxis({board, module}, steps, speedOf(boards_[board].axes[module]));
}

// Returns the stored state only; the flip busy time that MCGetDigitalIO adds is not included.
bool SimulatedMcapi::output(int board, int line) const {
    return board >= 0 && board < MaxBoards && line >= 1 && line <= Lines &&
           boards_[board].states[line];
}

int16_t SimulatedMcapi::lineMode(int board, int line) const {
    if (board < 0 || board >= MaxBoards || line < 1 || line > Lines) return 0;
    return boards_[board].modes[line];
}

bool SimulatedMcapi::axisEnabled(int board, int module) const {
    return board >= 0 && board < MaxBoards && module >= 1 && module <= MaxModules &&
           boards_[board].axes[module].enabled;
}

int16_t SimulatedMcapi::axisMode(int board, int module) const {
    if (board < 0 || board >= MaxBoards || module < 1 || module > MaxModules) return 0;
    return boards_[board].axes[module].mode;
}

double SimulatedMcapi::axisSteps(int board, int module) const {
    return time().axisPosition({board, module});
}

bool SimulatedMcapi::boardOpen(int board) const {
    return board >= 0 && board < MaxBoards && boards_[board].open;
}

// The board and module are clamped rather than rejected, so a record is always returned. Module 0
// gives slot 0, which no MCAPI call writes.
const McFilterRecord& SimulatedMcapi::filterRecord(int board, int module) const {
    return boards_[std::clamp(board, 0, MaxBoards - 1)].axes[std::clamp(module, 0, MaxModules)]
        .filter;
}

const McMotionRecord& SimulatedMcapi::motionRecord(int board, int module) const {
    return boards_[std::clamp(board, 0, MaxBoards - 1)].axes[std::clamp(module, 0, MaxModules)]
        .motion;
}

// Boards that do not exist or are not open both fail with kInvalidHandle, so every call on a
// closed board reports the same error.
SimulatedMcapi::Board* SimulatedMcapi::boardOf(int16_t handle) {
    const int board = handle - 1;
    if (board < 0 || board >= MaxBoards || !boards_[board].open) {
        setError(kInvalidHandle);
        return nullptr;
    }
    return &boards_[board];
}

// The axis is checked against the board's configured module count, not MaxModules, so a board with
// fewer modules rejects the rest with kAxisOutOfRange. `key` is written only on success.
SimulatedMcapi::Axis* SimulatedMcapi::axisOf(int16_t handle, int16_t axis, TimeModel::Key& key) {
    Board* board = boardOf(handle);
    if (!board) return nullptr;
    if (axis < 1 || axis > board->modules) {
        setError(kAxisOutOfRange);
        return nullptr;
    }
    key = {handle - 1, axis};
    return &board->axes[axis];
}

// A line outside 1..Lines gives kParameterOutOfRange, not the axis error.
bool SimulatedMcapi::lineOf(int16_t handle, int16_t line, Board*& board) {
    board = boardOf(handle);
    if (!board) return false;
    if (line < 1 || line > Lines) {
        setError(kParameterOutOfRange);
        return false;
    }
    return true;
}

// The speed is the MCSetVelocity value if positive, else the motion record's real at offset 16 if
// positive, else DefaultStepsPerSecond. For example, a velocity of 0 and a record speed of 500
// give 500.
double SimulatedMcapi::speedOf(const Axis& axis) const {
    if (axis.velocity > 0) return axis.velocity;
    const double speed = axis.motion.real(McMotionOffsets[1]);
    return speed > 0 ? speed : DefaultStepsPerSecond;
}

// Mode and name are not used once enter() declines. Opening an already open board succeeds and
// returns the same handle.
int16_t SimulatedMcapi::MCOpen(int16_t board, int16_t mode, const QString& name) {
    double result;
    if (enter("MCOpen", result, board, mode, name)) return static_cast<int16_t>(result);
    if (board < 0 || board >= MaxBoards || !boards_[board].present) {
        setError(kHardwareNotPresent);
        return -1;
    }
    boards_[board].open = true;
    return HandleOf(board);
}

// A board that is already closed fails in boardOf and returns 0. Closing leaves axes and line
// states as they were.
int16_t SimulatedMcapi::MCClose(int16_t handle) {
    double result;
    if (enter("MCClose", result, handle)) return static_cast<int16_t>(result);
    Board* board = boardOf(handle);
    if (!board) return 0;
    board->open = false;
    return 1;
}

int32_t SimulatedMcapi::MCGetVersion(int16_t handle) {
    double result;
    if (enter("MCGetVersion", result, handle)) return static_cast<int32_t>(result);
    return boardOf(handle) ? version_ : 0;
}

// The handle is not checked and errors are not kept per board, so an error set by a failed boardOf
// can be read even with a bad handle.
int16_t SimulatedMcapi::MCGetError(int16_t handle) {
    double result;
    if (enter("MCGetError", result, handle)) return static_cast<int16_t>(result);
    return static_cast<int16_t>(takeError());
}

// When takeOut supplies a record for this call, it is returned with 1 before the handle is
// checked. Otherwise the record is zeroed first, so unwritten bytes stay 0, and module types are
// written only for modules 1 to the module count.
int16_t SimulatedMcapi::MCGetConfiguration(int16_t handle, McConfigurationRecord& record) {
    double result;
    if (enter("MCGetConfiguration", result, handle)) return static_cast<int16_t>(result);
    if (takeOut("MCGetConfiguration", record)) return 1;
    Board* board = boardOf(handle);
    if (!board) return 0;
    record = {};
    record.setWord(McConfigControllerType, board->type);
    record.setWord(McConfigModuleCount, static_cast<int16_t>(board->modules));
    for (int m = 1; m <= board->modules; ++m)
        record.setWord(McConfigModuleType(m), board->moduleTypes[m]);
    return 1;
}

// One body serves both Get*Config calls: the pointer-to-member picks the axis's filter or motion
// record, whatever its size. As in MCGetConfiguration, takeOut is consulted before the handle and
// axis checks.
template <class Record>
int16_t SimulatedMcapi::getRecord(const char* call, int16_t handle, int16_t axis, Record& record,
                                  Record Axis::*member) {
    double result;
    if (enter(call, result, handle, axis)) return static_cast<int16_t>(result);
    if (takeOut(call, record)) return 1;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return 0;
    record = a->*member;
    return 1;
}

// Stores a copy of the caller's record unchecked, and takeOut is not consulted. speedOf later
// reads the motion record's speed at offset 16.
template <class Record>
int16_t SimulatedMcapi::setRecord(const char* call, int16_t handle, int16_t axis,
                                  const Record& record, Record Axis::*member) {
    double result;
    if (enter(call, result, handle, axis)) return static_cast<int16_t>(result);
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return 0;
    a->*member = record;
    return 1;
}

int16_t SimulatedMcapi::MCGetFilterConfig(int16_t handle, int16_t axis, McFilterRecord& record) {
    return getRecord("MCGetFilterConfig", handle, axis, record, &Axis::filter);
}

int16_t SimulatedMcapi::MCSetFilterConfig(int16_t handle, int16_t axis,
                                          const McFilterRecord& record) {
    return setRecord("MCSetFilterConfig", handle, axis, record, &Axis::filter);
}

int16_t SimulatedMcapi::MCGetMotionConfig(int16_t handle, int16_t axis, McMotionRecord& record) {
    return getRecord("MCGetMotionConfig", handle, axis, record, &Axis::motion);
}

int16_t SimulatedMcapi::MCSetMotionConfig(int16_t handle, int16_t axis,
                                          const McMotionRecord& record) {
    return setRecord("MCSetMotionConfig", handle, axis, record, &Axis::motion);
}

int16_t SimulatedMcapi::MCGetOperatingMode(int16_t handle, int16_t axis) {
    double result;
    if (enter("MCGetOperatingMode", result, handle, axis)) return static_cast<int16_t>(result);
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    return a ? a->mode : 0;
}

void SimulatedMcapi::MCSetOperatingMode(int16_t handle, int16_t axis, int16_t master,
                                        int16_t mode) {
    double result;
    if (enter("MCSetOperatingMode", result, handle, axis, master, mode)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return;
    // The axis is looked up first, so a bad handle reports kInvalidHandle even when the mode is
    // also bad. An unknown mode keeps the old one, and `master` is not used.
    if (mode != kPositionMode && mode != kVelocityMode) return setError(kParameterOutOfRange);
    a->mode = mode;
}

void SimulatedMcapi::MCEnableAxis(int16_t handle, int16_t axis, int16_t on) {
    double result;
    if (enter("MCEnableAxis", result, handle, axis, on)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return;
    if (on && !a->enabled) a->bits &= ~kAxisError;  // an axis error clears on the next enable
    if (!on) time().stopAxis(key);                   // a disabled axis holds no trajectory
    a->enabled = on != 0;
}

// Derived bits are ORed on the stored ones at each read: the low switch at or below lowSwitch, the
// high switch at or above highSwitch, axis on while enabled, and trajectory complete whenever the
// model shows no motion. Because of the OR, a complete bit stored through setStatusBits stays set
// during a move.
uint32_t SimulatedMcapi::MCGetStatus(int16_t handle, int16_t axis) {
    double result;
    if (enter("MCGetStatus", result, handle, axis)) return static_cast<uint32_t>(result);
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return 0;
    uint32_t status = a->bits;
    const double steps = time().axisPosition(key);
    if (steps <= a->lowSwitch) status |= kLowLimitSwitch;
    if (steps >= a->highSwitch) status |= kHighLimitSwitch;
    if (a->enabled) status |= kAxisOn;
    if (!time().axisMoving(key)) status |= kTrajectoryComplete;
    return status;
}

int16_t SimulatedMcapi::MCConfigureDigitalIO(int16_t handle, int16_t line, int16_t mode) {
    double result;
    if (enter("MCConfigureDigitalIO", result, handle, line, mode))
        return static_cast<int16_t>(result);
    Board* board = nullptr;
    if (!lineOf(handle, line, board)) return 0;
    board->modes[line] = mode;
    return 1;
}

void SimulatedMcapi::MCEnableDigitalIO(int16_t handle, int16_t line, int16_t on) {
    double result;
    if (enter("MCEnableDigitalIO", result, handle, line, on)) return;
    Board* board = nullptr;
    if (!lineOf(handle, line, board)) return;
    // The flip starts on the strobe's falling edge. The old state is read before it is
    // overwritten, so writing off twice starts only one flip.
    const bool strobeEnds = line == kStrobeLine && board->states[line] && !on;
    board->states[line] = on != 0;
    if (strobeEnds) startFlip(handle - 1);
}

// The flip the code lines name begins: the spectrometer's flip inputs are
// busy for the flip time (code = 4 s + crystal - 5).
void SimulatedMcapi::startFlip(int boardNumber) {
    Board& board = boards_[boardNumber];
    int code = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (board.states[kFirstCodeLine + bit]) code |= 1 << bit;
    // Reverses code = 4s + crystal - 5 for crystals 1 to 4: code 6 gives (6 + 4) / 4 = 2, and
    // codes 0 to 3 give spectrometer 1.
    const int spectrometer = (code + 4) / 4;
    // busyUntil holds an absolute time, so a later flip on the same lines replaces an earlier one
    // rather than adding to it.
    const double until = time().now() + flipSeconds_;
    for (int line : {spectrometer, spectrometer + 4}) {
        // a PC-100 has the flip inputs at s + 4 only
        if (board.type == 1 && line == spectrometer) continue;
        if (line >= 1 && line <= Lines) board.busyUntil[line] = until;
    }
}

int16_t SimulatedMcapi::MCGetDigitalIO(int16_t handle, int16_t line) {
    double result;
    if (enter("MCGetDigitalIO", result, handle, line)) return static_cast<int16_t>(result);
    Board* board = nullptr;
    if (!lineOf(handle, line, board)) return 0;
    // A line reads 1 while its own state is on or while a flip keeps it busy. Busy time ends
    // exactly at busyUntil.
    return board->states[line] || time().now() < board->busyUntil[line] ? 1 : 0;
}

// The four Ex reads share this path. `value` is written only on success, so a failed call leaves
// the caller's double unchanged.
template <class Read>
int16_t SimulatedMcapi::readAxis(const char* call, int16_t handle, int16_t axis, double& value,
                                 Read read) {
    double result;
    if (enter(call, result, handle, axis)) return static_cast<int16_t>(result);
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return 0;
    value = read(*a, key);
    return 1;
}

int16_t SimulatedMcapi::MCGetPositionEx(int16_t handle, int16_t axis, double& steps) {
    return readAxis("MCGetPositionEx", handle, axis, steps, [this](const Axis& a, TimeModel::Key key) {
        return time().axisPosition(key) - a.positionError;
    });
}

// The target comes from the time model alone, with no positionError applied, unlike the position
// and optimal reads.
int16_t SimulatedMcapi::MCGetTargetEx(int16_t handle, int16_t axis, double& steps) {
    return readAxis("MCGetTargetEx", handle, axis, steps,
                    [this](const Axis&, TimeModel::Key key) { return time().axisTarget(key); });
}

int16_t SimulatedMcapi::MCGetOptimalEx(int16_t handle, int16_t axis, double& steps) {
    return readAxis("MCGetOptimalEx", handle, axis, steps, [this](const Axis& a, TimeModel::Key key) {
        return time().axisPosition(key) - a.positionError + a.followingError;
    });
}

// The speed takes the sign of the remaining distance: an axis at 0 heading for -kEndless at 200
// steps per second reads -200, and a stopped axis reads 0.
int16_t SimulatedMcapi::MCGetVelocityEx(int16_t handle, int16_t axis, double& stepsPerSecond) {
    return readAxis("MCGetVelocityEx", handle, axis, stepsPerSecond,
                    [this](const Axis& a, TimeModel::Key key) {
                        if (!time().axisMoving(key)) return 0.0;
                        return std::copysign(speedOf(a),
                                             time().axisTarget(key) - time().axisPosition(key));
                    });
}

// `steps` is in reported terms, so positionError is added back before placing. With an error of 5,
// MCSetPosition(0) puts the model at 5, and MCGetPositionEx then reads 0.
void SimulatedMcapi::MCSetPosition(int16_t handle, int16_t axis, double steps) {
    double result;
    if (enter("MCSetPosition", result, handle, axis, steps)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return;
    time().placeAxis(key, steps + a->positionError, speedOf(*a));
}

// The new target is the old target plus `steps`, not the current position plus steps, so a move
// issued mid-move extends the previous one. Re-placing at the current position first makes any
// speed change since the last move take effect. A disabled axis or one in velocity mode is skipped
// without an error.
void SimulatedMcapi::MCMoveRelative(int16_t handle, int16_t axis, double steps) {
    double result;
    if (enter("MCMoveRelative", result, handle, axis, steps)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a || !a->enabled || a->mode != kPositionMode) return;  // a disabled axis does not move
    const double target = time().axisTarget(key) + steps;
    time().placeAxis(key, time().axisPosition(key), speedOf(*a));
    time().moveAxis(key, target);
}

// Only stores the direction, which MCGo reads in velocity mode.
void SimulatedMcapi::MCDirection(int16_t handle, int16_t axis, int16_t direction) {
    double result;
    if (enter("MCDirection", result, handle, axis, direction)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return;
    if (direction != 1 && direction != 2) return setError(kParameterOutOfRange);
    a->direction = direction;
}

// The negated test also rejects NaN. Zero is accepted and makes speedOf fall back to the motion
// record's speed.
void SimulatedMcapi::MCSetVelocity(int16_t handle, int16_t axis, double stepsPerSecond) {
    double result;
    if (enter("MCSetVelocity", result, handle, axis, stepsPerSecond)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    if (!a) return;
    if (!(stepsPerSecond >= 0)) return setError(kParameterOutOfRange);
    a->velocity = stepsPerSecond;
}

// The axis is re-placed at its current position with its current speed. With a positive velocity
// it then heads for kEndless in direction 1 and for -kEndless otherwise; with velocity 0 no move
// is started.
void SimulatedMcapi::MCGo(int16_t handle, int16_t axis) {
    double result;
    if (enter("MCGo", result, handle, axis)) return;
    TimeModel::Key key;
    Axis* a = axisOf(handle, axis, key);
    // in position mode a go has no move to start: MCMoveRelative starts them
    if (!a || !a->enabled || a->mode != kVelocityMode) return;
    time().placeAxis(key, time().axisPosition(key), speedOf(*a));
    if (a->velocity > 0) time().moveAxis(key, a->direction == 1 ? kEndless : -kEndless);
}

// Only an axis that passes the handle and axis checks is stopped, wherever the time model has it
// at that moment.
void SimulatedMcapi::MCStop(int16_t handle, int16_t axis) {
    double result;
    if (enter("MCStop", result, handle, axis)) return;
    TimeModel::Key key;
    if (axisOf(handle, axis, key)) time().stopAxis(key);
}

void SimulatedMcapi::MCWait(int16_t handle, double seconds) {
    double result;
    enter("MCWait", result, handle, seconds);  // the simulation has nothing to wait for
}
