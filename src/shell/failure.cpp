/*
 * Shows failures as message boxes titled with the procedure name and sets ErrorFlag. Before an
 * instrument failure is shown, the installed beam-off hook runs. A static flag marks that the hook
 * is running; while it is, the report functions other than the fatal one only set ErrorFlag and
 * show nothing. TakeBeamOffBeforeReport saves ErrorFlag and MessageText around the hook, so the
 * report that follows keeps its own text.
 */
#include "shell/failure.h"

#include <QCoreApplication>
#include <cstdlib>

#include "shell/dialogs.h"

namespace {
bool QuietWhileBeamGoesOff();
}

void ReportRuntimeFailure(const QString& procedure, const QString& text) {
    if (QuietWhileBeamGoesOff()) return;
    IOMsgBox(text, MsgBox::Critical, procedure);
    Shell.ErrorFlag = true;
}

void ReportFailure(const QString& procedure, const QString& text) {
    if (QuietWhileBeamGoesOff()) return;
    IOMsgBox(text, MsgBox::Exclamation, procedure);
    Shell.ErrorFlag = true;
}

void ReportMessageText(const QString& procedure) { ReportFailure(procedure, Shell.MessageText); }

void ReportFatalHandlerFailure(const QString& handler, const QString& text) {
    IOMsgBox("Fatal error in " + handler + ": " + text, MsgBox::Critical, handler);
    // Ends the process with status 1 once the box is answered. This path does not check whether
    // the beam-off hook is running.
    std::exit(1);
}

namespace {
BeamOffHookFunction beamOffHook = nullptr;
bool beamOffRunning = false;

// What fails while the beam is being put off after a failure is not shown:
// the failure that called for it is the one the operator reads.
bool QuietWhileBeamGoesOff() {
    if (!beamOffRunning) return false;
    Shell.ErrorFlag = true;
    return true;
}
}  // namespace

void SetBeamOffHook(BeamOffHookFunction hook) { beamOffHook = hook; }

bool BeamOffRunning() { return beamOffRunning; }

void TakeBeamOffBeforeReport() {
    // Nothing runs when no hook is installed or the hook is already running, so a failure inside
    // the hook cannot start it again.
    if (!beamOffHook || beamOffRunning) return;
    beamOffRunning = true;
    const bool failed = Shell.ErrorFlag;
    const QString text = Shell.MessageText;
    beamOffHook();
    // The hook's own procedures clear and set ErrorFlag and may rewrite MessageText; restoring
    // both keeps the outer failure intact.
    Shell.ErrorFlag = failed;
    Shell.MessageText = text;
    beamOffRunning = false;
}

void ReportInstrumentFailure(const QString& procedure, const QString& text) {
    // Inside the hook the failure is only marked, with no second beam-off and no message.
    if (BeamOffRunning()) {
        Shell.ErrorFlag = true;
        return;
    }
    TakeBeamOffBeforeReport();
    ReportFailure(procedure, text);
}
