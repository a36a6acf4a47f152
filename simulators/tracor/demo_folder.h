#pragma once
// Turns a copy of the demo program folder into one for this controller: the
// TRACOR interface (type 4) on `device`, the demo's first three wavelength
// spectrometers (TAP/LDE1, LIF/PET, PET/LIF, which the controller's crystal
// codes cover) and the stage axes X, Y, Z, no fixed spectrometers (the
// controller has neither). False with `error` when a file cannot be read or
// written.

#include <QString>

bool MakeTracorProgramFolder(const QString& folder, const QString& device, QString& error);
