#include "shell/failure.h"

#include <QCoreApplication>
#include <cstdlib>

#include "shell/dialogs.h"

void ReportRuntimeFailure(const QString& procedure, const QString& text) {
    IOMsgBox(text, MsgBox::Critical, procedure);
    Shell.ErrorFlag = true;
}

void ReportFailure(const QString& procedure, const QString& text) {
    IOMsgBox(text, MsgBox::Exclamation, procedure);
    Shell.ErrorFlag = true;
}

void ReportMessageText(const QString& procedure) { ReportFailure(procedure, Shell.MessageText); }

void ReportFatalHandlerFailure(const QString& handler, const QString& text) {
    IOMsgBox("Fatal error in " + handler + ": " + text, MsgBox::Critical, handler);
    std::exit(1);
}
