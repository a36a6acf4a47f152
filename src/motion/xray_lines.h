#pragma once
// X-ray line energies from the line-energy file XLINE.DAT of the shared
// installation: a random-access file of 188-byte records, where the record of
// element Z (1..94) is record Z + 2 (records counted from 1; the first two hold
// no line data) and begins with six little-endian 32-bit floats, the energies
// in eV of Kα, Kβ, Lα, Lβ, Mα and Mβ; a value of 0 or less means no such line.

#include <QString>
#include <array>
#include <cstdint>

#include "config/tables.h"

inline constexpr int XrayLineRecordLength = 188;
inline constexpr int XrayLinesPerRecord = 6;

// The symbols of the six lines in record order ("ka", "kb", "la", "lb", "ma",
// "mb"), at 1..6.
const OneBased<QString, XrayLinesPerRecord>& XrayLineSymbols();

// The byte offset of the record of element `atomicNumber` in the file.
inline qint64 XrayLineRecordOffset(int atomicNumber) {
    return static_cast<qint64>(atomicNumber + 1) * XrayLineRecordLength;
}

// The six energies (eV) of element `atomicNumber` from the file at `path`.
// Throws RuntimeFailure when the file cannot be read or ends before the record.
std::array<float, XrayLinesPerRecord> XrayReadLineEnergies(const QString& path, int atomicNumber);

// The energy (keV) and wavelength (Å) of `line` of `element` from XLineFile.
// An empty line is replaced in place by the element's default line. An
// unknown element or line, or a line the element does not have, is reported
// titled "XrayGetKevLambda" and sets ErrorFlag; keV and lambda then keep their
// values.
void XrayGetKevLambda(const QString& element, QString& line, float& keV, float& lambda);

// The energy (keV) and wavelength (Å) of line `lineIndex` (1..6, as
// XrayLineSymbols) of element `atomicNumber` from XLineFile, for a caller that
// words its own message; false, with keV and lambda untouched, when the
// element has no such line. Throws RuntimeFailure when the file cannot be read.
bool XrayLookUpLine(int atomicNumber, int lineIndex, float& keV, float& lambda);
