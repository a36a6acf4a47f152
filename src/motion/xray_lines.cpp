/*
 * Reads an element's six line energies from the line-energy file and turns one of them into keV
 * and Å. XrayGetKevLambda resolves the element symbol and the line symbol to 1-based indexes,
 * using the element's default line when none is given. XrayLookUpLine then reads the record
 * through XrayReadLineEnergies and converts the chosen energy. Bad symbols and absent lines are
 * reported through ReportFailure; file problems are thrown as RuntimeFailure.
 */
#include "motion/xray_lines.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

#include "config/settings.h"
#include "shell/failure.h"
#include "shell/misc_text.h"

namespace {

// h × c in eV·Å, held as a 32-bit float as the shared programs hold it
constexpr float kPlanckTimesLightSpeed = 12398.54f;
// Six 4-byte floats make 24 bytes, read from the start of each record; the rest of the 188-byte
// record is not read.
constexpr int kEnergyBytes = XrayLinesPerRecord * 4;

}  // namespace

const OneBased<QString, XrayLinesPerRecord>& XrayLineSymbols() {
    // The leading empty text fills slot 0, so the six symbols sit at 1..6, the indexes IPOS1
    // returns and XrayLookUpLine expects.
    static const OneBased<QString, XrayLinesPerRecord> symbols = {"",   "ka", "kb", "la",
                                                                  "lb", "ma", "mb"};
    return symbols;
}

std::array<float, XrayLinesPerRecord> XrayReadLineEnergies(const QString& path, int atomicNumber) {
    if (!QFileInfo(path).isFile()) throw RuntimeFailure("File not found (" + path + ")");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeFailure("Path/File access error (" + path + ")");
    const qint64 offset = XrayLineRecordOffset(atomicNumber);
    const qint64 size = file.size();
    // Example: Z = 26 gives offset 27 × 188 = 5076, so the file must hold at least 5100 bytes; the
    // message names record 28.
    if (size < offset + kEnergyBytes) {
        throw RuntimeFailure("Input past end of file (record " + QString::number(atomicNumber + 2) +
                             " of " + path + " needs " + QString::number(offset + kEnergyBytes) +
                             " bytes, the file holds " + QString::number(size) + ")");
    }
    uchar bytes[kEnergyBytes];
    if (!file.seek(offset) ||
        file.read(reinterpret_cast<char*>(bytes), kEnergyBytes) != kEnergyBytes)
        throw RuntimeFailure("Path/File access error (" + path + ": " + file.errorString() + ")");
    std::array<float, XrayLinesPerRecord> energies{};
    for (int i = 0; i < XrayLinesPerRecord; ++i)
        energies[i] = qFromLittleEndian<float>(bytes + 4 * i);
    return energies;
}

void XrayGetKevLambda(const QString& element, QString& line, float& keV, float& lambda) {
    RunProcedure("XrayGetKevLambda", [&] {
        const int atomicNumber = IPOS1(MaxElements, element, Tables.ElementSymbols);
        if (atomicNumber == 0) {
            ReportFailure("XrayGetKevLambda", "Invalid element symbol");
            return;
        }
        if (line.trimmed().isEmpty()) line = Tables.DefaultXrayLines[atomicNumber];
        const int lineIndex = IPOS1(XrayLinesPerRecord, line, XrayLineSymbols());
        if (lineIndex == 0) {
            ReportFailure("XrayGetKevLambda", "Invalid xray symbol");
            return;
        }

        if (!XrayLookUpLine(atomicNumber, lineIndex, keV, lambda)) {
            ReportFailure("XrayGetKevLambda", "No x-ray data found in " + Settings.XLineFile +
                                                  " for " + element + " " + line);
            return;
        }
    });
}

bool XrayLookUpLine(int atomicNumber, int lineIndex, float& keV, float& lambda) {
    // lineIndex - 1 maps the 1-based symbol index to the 0-based array; a RuntimeFailure from the
    // read is not caught here.
    const float energy = XrayReadLineEnergies(Settings.XLineFile, atomicNumber)[lineIndex - 1];
    // a damaged record may hold anything: only a real energy counts
    if (!(energy > 0.0f) || !std::isfinite(energy)) return false;
    keV = energy / 1000.0f;
    // Example: 6400 eV gives 6.4 keV and 12398.54 / 6400 ≈ 1.937 Å.
    lambda = kPlanckTimesLightSpeed / energy;
    return true;
}
