#pragma once
// The steps every instrument operation takes around its driver call: the
// pacing yields, the refusal of bad arguments with the beam taken off the
// sample first, HardwareBusy around the calls that may yield, the debug lines
// and the report of an unexpected run-time failure. Used by the operations of
// the instrument layer only.

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

#include "config/settings.h"
#include "realtime/interface_driver.h"
#include "realtime/interface_types.h"
#include "realtime/operation_matrix.h"
#include "realtime/realtime_state.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_delay.h"
#include "shell/shell_state.h"

void RealTimeFaraday(int16_t mode);

namespace realtime {

// Whether an unexpected failure inside the operation takes the beam off the
// sample before it is reported.
enum class OnFailure { BeamOff, LeaveBeam };

// Runs an operation's body: ErrorFlag is cleared first; an exception escaping
// the body takes the beam off the sample (unless `onFailure` says otherwise)
// and is reported with the critical icon titled with the operation's name.
template <class Body>
auto RunOperation(const char* operation, OnFailure onFailure, Body&& body)
    -> std::invoke_result_t<Body> {
    return RunProcedure(operation, std::forward<Body>(body),
                        onFailure == OnFailure::BeamOff ? +[] { RealTimeFaraday(1); } : nullptr);
}

// The pacing yields before an operation checks its arguments; false when the
// operation must stop.
inline bool PaceCommands() {
    if (Settings.CommandPacingInterval <= 0) return true;
    MiscDoEvents(Settings.CommandPacingInterval);
    return !Shell.ErrorFlag;
}

// Refuses the operation: the beam goes off the sample, then the exclamation
// message titled with the operation's name; ErrorFlag is left set.
void Refuse(const char* operation, const QString& text);

// Sets HardwareBusy for the span of a driver call that may yield and puts the
// flag back afterwards, also when the driver fails or throws.
class HardwareBusyScope {
  public:
    explicit HardwareBusyScope(bool wrap) : wrap_(wrap), previous_(Shell.HardwareBusy) {
        if (wrap_) Shell.HardwareBusy = true;
    }
    ~HardwareBusyScope() {
        if (wrap_) Shell.HardwareBusy = previous_;
    }
    HardwareBusyScope(const HardwareBusyScope&) = delete;
    HardwareBusyScope& operator=(const HardwareBusyScope&) = delete;

  private:
    bool wrap_;
    bool previous_;
};

// Calls the driver function `fn` of the configured interface for `operation`;
// a type without a driver call for the operation makes none.
template <class Fn, class... Args>
decltype(auto) CallDriver(DriverOperation operation, const Fn& fn, Args&&... args) {
    using Result = std::invoke_result_t<const Fn&, Args...>;
    if (!TypeHasDriverCall(Settings.InterfaceType, operation)) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    HardwareBusyScope busy(WrapsDriverCall(operation, Settings.InterfaceType));
    return fn(std::forward<Args>(args)...);
}

// Appends the line made by `makeText` to the log in debug mode; the text is
// only put together when it is written.
template <class MakeText>
void DebugLog(MakeText&& makeText) {
    if (Shell.DebugMode) IOWriteLog(makeText());
}

}  // namespace realtime
