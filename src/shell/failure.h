#pragma once
// The failure convention in one place.
//
// A procedure clears ErrorFlag on entry, reports its own failure once with a
// message box titled with its own name, sets ErrorFlag and returns; callers
// test ErrorFlag after every call and return at once. RunProcedure wraps a
// procedure body so that a run-time failure (an exception from a file, a
// conversion or a library) becomes the critical message, and
// ReportFailure is the exclamation message for failures a procedure detects.

#include <QString>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "shell/shell_state.h"

// A run-time failure whose text becomes the message (the old "Err.Description").
class RuntimeFailure : public std::runtime_error {
  public:
    explicit RuntimeFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Shows `text` with the critical icon titled `procedure` and sets ErrorFlag.
void ReportRuntimeFailure(const QString& procedure, const QString& text);

// Shows `text` with the exclamation icon titled `procedure` and sets ErrorFlag.
void ReportFailure(const QString& procedure, const QString& text);

// Same, with the text built in Shell.MessageText.
void ReportMessageText(const QString& procedure);

// The rule that every failed instrument operation first puts the beam off
// the sample, in one place. The instrument layer installs the hook: the
// configured driver's quiet beam-off (its Faraday cup in, declared in its
// InterfaceDriver table). The bounded exchange runs it before it shows a
// failure, and so do a driver's procedures (RunDriverProcedure,
// ReportInstrumentFailure) before their messages, run-time failures
// included. The hook runs once at a time: what fails inside it is not
// shown (BeamOffRunning) and does not run it again. ErrorFlag and
// MessageText are kept as they were.
using BeamOffHookFunction = void (*)();
void SetBeamOffHook(BeamOffHookFunction hook);
void TakeBeamOffBeforeReport();
bool BeamOffRunning();

// A failure an instrument driver detects: the beam off first, then the
// exclamation message titled `procedure`; ErrorFlag set. Inside the beam-off
// itself nothing is shown.
void ReportInstrumentFailure(const QString& procedure, const QString& text);

// Runs `body` as the procedure `procedure`: ErrorFlag is cleared first; an
// exception escaping the body is reported as a run-time failure and the
// procedure's return value is then the value-initialised result (0, false,
// an empty text). `beforeReport`, when given, runs before the report (an
// instrument operation takes the beam off the sample there).
template <class Body>
auto RunProcedure(const char* procedure, Body&& body, void (*beforeReport)() = nullptr)
    -> std::invoke_result_t<Body> {
    using Result = std::invoke_result_t<Body>;
    Shell.ErrorFlag = false;
    try {
        if constexpr (std::is_void_v<Result>) {
            body();
        } else {
            return body();
        }
    } catch (const std::exception& e) {
        if (beforeReport) beforeReport();
        ReportRuntimeFailure(QString::fromLocal8Bit(procedure), QString::fromStdString(e.what()));
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// RunProcedure for a driver's procedure: a run-time failure puts the beam
// off the sample before its message.
template <class Body>
auto RunDriverProcedure(const char* procedure, Body&& body) -> std::invoke_result_t<Body> {
    return RunProcedure(procedure, std::forward<Body>(body), TakeBeamOffBeforeReport);
}

// Window event handlers do not touch ErrorFlag and run a failing statement
// past while DebugMode is off; in debug mode a failure is fatal: its text is
// shown and the program ends.
void ReportFatalHandlerFailure(const QString& handler, const QString& text);

template <class Body>
void RunEventHandler(const char* handler, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        if (Shell.DebugMode)
            ReportFatalHandlerFailure(QString::fromLocal8Bit(handler),
                                      QString::fromStdString(e.what()));
    }
}
