#pragma once
// The readers of the reference tables (config/tables.h). Each reads its file
// from a reader opened on it (InitData opens and closes the files), tests
// every value as the shared installation requires, and on the first bad value
// shows one warning titled with its own name and sets ErrorFlag; a damaged
// file (a text where a number belongs, a row cut short) gives the reader's
// failure text, titled the same way. The path settings of Settings name the
// files in the messages.
//
// Order matters: the element table needs the crystal library; the scaler
// table needs the crystal library, the element symbols and the motor limits;
// the detector table needs the scaler labels and the motor limits; a created
// CHARGES.DAT needs the element table.

#include <QIODevice>

#include "shell/free_format_reader.h"

// CRYSTALS.DAT: up to 40 rows of name, 2d, k, description, line symbol.
void InitCrystals(FreeFormatReader& input);
// ELEMENTS.DAT: 94 rows of atomic number, symbol, second symbol form, default
// line, default crystal, atomic weight, oxide cations, oxide oxygens.
void InitElements(FreeFormatReader& input);
// MOTORS.DAT: 19 rows, one item per motor and a comment.
void InitMotors(FreeFormatReader& input);
// SCALERS.DAT: 35 rows, one item per scaler and a comment.
void InitScalers(FreeFormatReader& input);
// CHARGES.DAT: 94 rows of atomic number, symbol, charge.
void InitCharges(FreeFormatReader& input);
// DETECTORS.DAT: 69 rows, one item per scaler and a comment.
void InitDetectors(FreeFormatReader& input);

// The default CHARGES.DAT, from the element table.
void InitChargesCreate(QIODevice& output);
// The neutral default DETECTORS.DAT, from the scaler labels.
void InitDetectorsCreate(QIODevice& output);
