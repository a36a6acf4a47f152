/*
 * Reads peak-offset calibration records from a line family's file into
 * Tables.PeakOffsetCoefficients. InitCoefficients zeroes the family's coefficients first. When the
 * setting is on and the file exists, it reads one record per configured crystal position of each
 * tunable spectrometer, in turn, through WaveCalibrateReadWrite2. It keeps a, b and c only where
 * the record names the spectrometer and crystal expected at that place.
 */
#include "motion/crystal_calibration.h"

#include <QFileInfo>
#include <algorithm>

#include "config/settings.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"

void WaveCalibrateReadWrite2(FreeFormatReader& input, CrystalCalibrationRecord& record) {
    RunProcedure("WaveCalibrateReadWrite2", [&] {
        // The record is filled in a local and copied at the end, so a record that fails partway
        // leaves `record` as it was.
        CrystalCalibrationRecord read;
        input.readInt16();  // the first spectrometer number; the second one counts
        read.crystal = input.readText();
        const int16_t points = input.readInt16();
        if (points < 0)
            throw RuntimeFailure(
                "Invalid number of calibration points (" + QString::number(points) + ", line " +
                QString::number(input.lineNumber()) + " of " + input.sourceName() + ")");
        // A count of zero reads no points. Each point's five fields are read only to move past
        // them.
        for (int point = 0; point < points; ++point) {
            input.readText();  // element
            input.readText();  // x-ray line
            input.readFloat();
            input.readFloat();
            input.readInt16();
        }
        read.spectrometer = input.readInt16();
        read.a = input.readFloat();
        read.b = input.readFloat();
        read.c = input.readFloat();
        record = read;
    });
}

void InitCoefficients(int16_t family) {
    RunProcedure("InitCoefficients", [&] {
        if (family < 0 || family >= NumberOfLineFamilies)
            throw RuntimeFailure("Invalid line family " + QString::number(family));
        PeakOffsetCoefficientTable& offsets = Tables.PeakOffsetCoefficients;
        for (int j = 1; j <= MaxTunableSpecs; ++j) {
            for (int i = 1; i <= MaxCrystalsPerScaler; ++i) {
                // Zeroing comes before every early return, so a disabled setting or a missing file
                // leaves the whole family at zero.
                offsets.A[j][i][family] = offsets.B[j][i][family] = offsets.C[j][i][family] = 0.0f;
            }
        }
        if (!Settings.UseMultiplePeakCalibrationOffset) return;
        const QString& path = Settings.CrystalCalibrationFiles[family];
        if (!QFileInfo(path).isFile()) return;

        FreeFormatReader input = FreeFormatReader::fromFile(path);
        const int spectrometers =
            std::clamp<int>(Settings.NumberOfTunableSpecs, 0, MaxTunableSpecs);
        for (int j = 1; j <= spectrometers; ++j) {
            const int scaler = Settings.NumberOfFixedSpecs + j;
            // Example: with 2 fixed spectrometers, tunable spectrometer 1 is scaler 3; a scaler
            // past MaxScalers ends the reading.
            if (scaler > MaxScalers) break;
            const int crystals =
                std::clamp<int>(Tables.NumberOfCrystals[scaler], 0, MaxCrystalsPerScaler);
            for (int i = 1; i <= crystals; ++i) {
                CrystalCalibrationRecord record;
                WaveCalibrateReadWrite2(input, record);
                if (Shell.ErrorFlag) return;
                // Records are matched by position: a mismatched record is still consumed, and its
                // slot stays zero.
                if (record.spectrometer != j ||
                    !MiscTextMatches(record.crystal, Tables.ScalerCrystalNames[scaler][i]))
                    continue;
                offsets.A[j][i][family] = record.a;
                offsets.B[j][i][family] = record.b;
                offsets.C[j][i][family] = record.c;
            }
        }
    });
}
