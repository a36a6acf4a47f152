#pragma once
// Small helpers shared by the tests: fresh program state and temporary folders.

#include <QString>
#include <QTemporaryDir>

#include "shell/dialogs.h"
#include "shell/shell_state.h"

// Resets the shell flags, the settings and the dialogs service (scripted, empty).
void ResetProgramState();

// The dialogs service in scripted mode.
DialogService& Dialogs();

// Writes `bytes` to `path`, creating folders; returns the path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
