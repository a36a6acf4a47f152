#pragma once
// The peak position calibration files of the shared installation
// (TARNIVEX-K.CAL, -L.CAL, -M.CAL for the K, L and M line families): one record
// per tunable spectrometer and crystal position, in spectrometer order and,
// within a spectrometer, in crystal-position order. A record is
//   spectrometer, "crystal", n, n × ("element", "line", position, position, integer),
//   spectrometer, a, b, c
// and gives the peak offset a + b p + c p² of that crystal (the calibration
// points are the sibling program's; this program skips them).

#include <QString>
#include <cstdint>

#include "shell/free_format_reader.h"

struct CrystalCalibrationRecord {
    int16_t spectrometer = 0;  // the second spectrometer number of the record
    QString crystal;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

// Reads the next record; a damaged record is reported titled
// "WaveCalibrateReadWrite2" and sets ErrorFlag.
void WaveCalibrateReadWrite2(FreeFormatReader& input, CrystalCalibrationRecord& record);

// Loads the offsets of line family `family` (0 K, 1 L, 2 M) into
// Tables.PeakOffsetCoefficients when UseMultiplePeakCalibrationOffset is set
// and the family's file exists; every other offset of the family becomes 0.
// A record for another spectrometer or crystal than the configured one at its
// place leaves zeros there.
void InitCoefficients(int16_t family);
