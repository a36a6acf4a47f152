// The simulated DCX motion controllers as a shared library with the C
// interface (mcapi_c_api.h): what a lab can name as MotionController in
// [Libraries] to try the path of a vendor library, and what the tests load
// with dlopen. Time is the system's steady clock; one simulated pair of
// boards per process.

#include <chrono>
#include <cstring>

#include "interfaces/dcx/mcapi_c_api.h"
#include "interfaces/dcx/simulated_mcapi.h"

namespace {

// The time source handed to the simulation: seconds of the steady clock as a double, a clock that
// never runs backward when the wall clock is set.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Built on first use and then shared by every exported function, so all handles, boards and axis
// states belong to the whole process; C++ constructs a function-local static once, even when the
// first calls come from several threads.
SimulatedMcapi& Boards() {
    static SimulatedMcapi boards(SteadySeconds);
    return boards;
}

// Copies exactly Record::Bytes from the caller into a new record; with a null pointer the record
// stays default-constructed and the set call still reaches the simulation.
template <class Record>
Record In(const uint8_t* bytes) {
    Record record;
    if (bytes) std::memcpy(record.bytes.data(), bytes, Record::Bytes);
    return record;
}

// Copies the record back to the caller whatever the result says, then passes the result through
// unchanged; a null buffer only skips the copy.
template <class Record>
int16_t Out(int16_t result, const Record& record, uint8_t* bytes) {
    if (bytes) std::memcpy(bytes, record.bytes.data(), Record::Bytes);
    return result;
}

}  // namespace

int16_t MCOpen(int16_t board, int16_t mode, const char* name) {
    // A null name becomes an empty string rather than reaching QString::fromUtf8.
    return Boards().MCOpen(board, mode, QString::fromUtf8(name ? name : ""));
}
int16_t MCClose(int16_t handle) { return Boards().MCClose(handle); }
int32_t MCGetVersion(int16_t handle) { return Boards().MCGetVersion(handle); }
int16_t MCGetError(int16_t handle) { return Boards().MCGetError(handle); }
int16_t MCGetConfiguration(int16_t handle, uint8_t* record) {
    // The record calls fill a local of full size first, so the simulation always writes into a
    // whole record and the caller's buffer only receives the copy.
    McConfigurationRecord r;
    return Out(Boards().MCGetConfiguration(handle, r), r, record);
}
int16_t MCGetFilterConfig(int16_t handle, int16_t axis, uint8_t* record) {
    McFilterRecord r;
    return Out(Boards().MCGetFilterConfig(handle, axis, r), r, record);
}
int16_t MCSetFilterConfig(int16_t handle, int16_t axis, const uint8_t* record) {
    return Boards().MCSetFilterConfig(handle, axis, In<McFilterRecord>(record));
}
int16_t MCGetMotionConfig(int16_t handle, int16_t axis, uint8_t* record) {
    McMotionRecord r;
    return Out(Boards().MCGetMotionConfig(handle, axis, r), r, record);
}
int16_t MCSetMotionConfig(int16_t handle, int16_t axis, const uint8_t* record) {
    return Boards().MCSetMotionConfig(handle, axis, In<McMotionRecord>(record));
}
int16_t MCGetOperatingMode(int16_t handle, int16_t axis) {
    return Boards().MCGetOperatingMode(handle, axis);
}
void MCSetOperatingMode(int16_t handle, int16_t axis, int16_t master, int16_t mode) {
    Boards().MCSetOperatingMode(handle, axis, master, mode);
}
void MCEnableAxis(int16_t handle, int16_t axis, int16_t on) { Boards().MCEnableAxis(handle, axis, on); }
uint32_t MCGetStatus(int16_t handle, int16_t axis) { return Boards().MCGetStatus(handle, axis); }
int16_t MCConfigureDigitalIO(int16_t handle, int16_t line, int16_t mode) {
    return Boards().MCConfigureDigitalIO(handle, line, mode);
}
void MCEnableDigitalIO(int16_t handle, int16_t line, int16_t on) {
    Boards().MCEnableDigitalIO(handle, line, on);
}
int16_t MCGetDigitalIO(int16_t handle, int16_t line) { return Boards().MCGetDigitalIO(handle, line); }
int16_t MCGetPositionEx(int16_t handle, int16_t axis, double* steps) {
    // The reads fill a local because the simulation takes a reference; a null pointer from C then
    // loses the value but never the call or its result, and the value stays 0 unless the
    // simulation writes it.
    double v = 0;
    const int16_t result = Boards().MCGetPositionEx(handle, axis, v);
    if (steps) *steps = v;
    return result;
}
int16_t MCGetTargetEx(int16_t handle, int16_t axis, double* steps) {
    double v = 0;
    const int16_t result = Boards().MCGetTargetEx(handle, axis, v);
    if (steps) *steps = v;
    return result;
}
int16_t MCGetOptimalEx(int16_t handle, int16_t axis, double* steps) {
    double v = 0;
    const int16_t result = Boards().MCGetOptimalEx(handle, axis, v);
    if (steps) *steps = v;
    return result;
}
int16_t MCGetVelocityEx(int16_t handle, int16_t axis, double* stepsPerSecond) {
    double v = 0;
    const int16_t result = Boards().MCGetVelocityEx(handle, axis, v);
    if (stepsPerSecond) *stepsPerSecond = v;
    return result;
}
void MCSetPosition(int16_t handle, int16_t axis, double steps) {
    Boards().MCSetPosition(handle, axis, steps);
}
void MCMoveRelative(int16_t handle, int16_t axis, double steps) {
    Boards().MCMoveRelative(handle, axis, steps);
}
void MCDirection(int16_t handle, int16_t axis, int16_t direction) {
    Boards().MCDirection(handle, axis, direction);
}
void MCSetVelocity(int16_t handle, int16_t axis, double stepsPerSecond) {
    Boards().MCSetVelocity(handle, axis, stepsPerSecond);
}
void MCGo(int16_t handle, int16_t axis) { Boards().MCGo(handle, axis); }
void MCStop(int16_t handle, int16_t axis) { Boards().MCStop(handle, axis); }
void MCWait(int16_t handle, double seconds) { Boards().MCWait(handle, seconds); }
