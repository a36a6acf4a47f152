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

// Opens the simulated instrument (interface type 0) with `fixedSpecs` fixed and
// `tunableSpecs` tunable spectrometers and no stage, its shared files in
// `folder`, ticks of 0.2 s, the manual clock (waits end at once) and the
// count noise off. Returns false, with the message shown, when opening failed.
bool OpenSimulatedInstrument(const QString& folder, int fixedSpecs, int tunableSpecs);
