#pragma once
// Lookups in the reference tables (config/tables.h): a crystal or detector
// setting of a scaler by name, the crystal library row of a crystal, and the
// travel limits of a motor. Names match ignoring case and surrounding blanks.
// Each routine clears ErrorFlag on entry and reports a bad scaler or motor
// number with a warning titled with its own name.

#include <QString>
#include <cstdint>

// The crystal position (1..NumberOfCrystals) of `crystal` on the scaler; when a
// name stands at several positions the last one counts; 0 when not found.
int16_t MiscGetCrystalIndex(int16_t scaler, const QString& crystal);
// The same over the scaler's slit sizes, slit positions and detector modes.
int16_t MiscGetSlitSizeIndex(int16_t scaler, const QString& name);
int16_t MiscGetSlitPositionIndex(int16_t scaler, const QString& name);
int16_t MiscGetDetectorModeIndex(int16_t scaler, const QString& name);

// The 2d spacing, refraction constant, description and line symbol of the
// crystal library row of `crystal`; a name not in the library is reported and
// leaves the outputs unchanged.
void MiscGetCrystalParameters(const QString& crystal, float& twoD, float& k, QString& description,
                              QString& lineSymbol);

// True when `position` lies within the motor's travel limits, or the motor's
// bounds check is off, or the motor is 0 (none).
bool MiscMotorInBounds(int16_t motor, float position);
