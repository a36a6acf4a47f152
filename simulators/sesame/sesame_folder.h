#pragma once
// Turns a copy of the demo program folder into one for a SESAME automation
// on `device`: interface type 3, no fixed spectrometers and no rotating
// stage axis (the automation has neither: their columns leave SCALERS.DAT,
// DETECTORS.DAT and MOTORS.DAT), and the motors labelled as the automation
// addresses them, 1 to 5 and X, Y, Z. False with `error` when a file cannot
// be read or written, or is not laid out as the demo folder's.

#include <QString>

bool MakeSesameProgramFolder(const QString& folder, const QString& device, QString& error);
