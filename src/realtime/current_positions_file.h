#pragma once
// TARNIVEX.COR, the current-positions file in the program folder, shared with
// the sibling program: every motor's position, every motor's controller
// offset, then every tunable spectrometer's crystal, one value a line.
// Numbers are written as a print statement writes them (a blank or minus
// sign, the digits, one trailing blank), crystals in double quotes, CR LF
// line ends. The file is replaced whole, so a failed write leaves the old one.
// The drivers save it after a move as the windows do, so it lives beside the
// motor and crystal state it saves.

#include <QString>
#include <cstdint>

QString CurrentPositionsFilePath();

// Mode 1 reads the current-positions file (a missing file sets ErrorFlag
// without a message), mode 2 writes it.
void RecalbGetSetCrystalMotorPositions(int16_t mode);
// Reads the positions at start; a missing or unreadable file gives every
// motor its mid-range position and every spectrometer its first crystal.
// Never fails.
void RecalbLoadCrystalMotorPositions();
// Writes the positions, asking first about any motor beyond its limits.
void RecalbSaveCrystalMotorPositions();
