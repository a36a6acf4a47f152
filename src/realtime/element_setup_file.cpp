/*
 * Reads, defaults and rewrites the element setup file held in ElementSetupData.
 * RecalbGetDataFromFile fills it from the file, or from the tables when there is no file.
 * RecalbUpdateCrystalPositionsOnly reads it that way, puts the tunable spectrometers' current
 * crystals into their scaler lines and writes it all back through ElementSetupText. Scaler lines
 * are read and written field by field; channel lines are kept in the order read, so the rewrite
 * gives them back unchanged.
 */
#include "realtime/element_setup_file.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "config/file_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "realtime/realtime_state.h"
#include "realtime/safe_file.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/number_format.h"

namespace {

QString Quoted(const QString& text) { return '"' + text + '"'; }

// One line per scaler in use. The fixed spectrometers' scalers take their element, x-ray line and
// crystal 1 from the tables, which are indexed from 1 like the scalers; the rest get blanks of
// widths 2, 2 and 12.
ElementSetup DefaultElementSetup() {
    ElementSetup setup;
    for (int scaler = 1; scaler <= ScalersInUse(); ++scaler) {
        ElementSetupScaler row;
        row.Scaler = static_cast<int16_t>(scaler);
        if (scaler <= Settings.NumberOfFixedSpecs) {
            row.ElementSymbol = Tables.FixedElementSymbols[scaler];
            row.XraySymbol = Tables.FixedXraySymbols[scaler];
            row.CrystalName = Tables.ScalerCrystalNames[scaler][1];
        } else {
            row.ElementSymbol = QString(2, ' ');
            row.XraySymbol = QString(2, ' ');
            row.CrystalName = QString(12, ' ');
        }
        setup.Scalers.push_back(row);
    }
    return setup;
}

// The first ScalersInUse() records are taken as scaler lines, whatever the file holds. Every
// record after them, to the end, is a channel line: two numbers, three texts and three positions.
ElementSetup ReadElementSetup(const QString& path) {
    FreeFormatReader reader = FreeFormatReader::fromFile(path);
    ElementSetup setup;
    for (int scaler = 1; scaler <= ScalersInUse(); ++scaler) {
        ElementSetupScaler row;
        row.Scaler = reader.readInt16();
        row.ElementSymbol = reader.readText();
        row.XraySymbol = reader.readText();
        row.CrystalName = reader.readText();
        setup.Scalers.push_back(row);
    }
    while (!reader.atEnd()) {
        ElementSetupChannel row;
        row.Scaler = reader.readInt16();
        row.Spectrometer = reader.readInt16();
        row.ElementSymbol = reader.readText();
        row.XraySymbol = reader.readText();
        row.CrystalName = reader.readText();
        for (float& position : row.Positions) position = reader.readFloat();
        setup.Channels.push_back(row);
    }
    return setup;
}

// Scalers first, then channels, each in list order, so a file that is read and then written keeps
// its channel lines where they were.
QByteArray ElementSetupText(const ElementSetup& setup) {
    QString text;
    for (const ElementSetupScaler& row : setup.Scalers)
        text += PrintNumberText(int(row.Scaler)) + Quoted(row.ElementSymbol) +
                Quoted(row.XraySymbol) + Quoted(row.CrystalName) + "\r\n";
    for (const ElementSetupChannel& row : setup.Channels) {
        text += PrintNumberText(int(row.Scaler)) + PrintNumberText(int(row.Spectrometer)) +
                Quoted(row.ElementSymbol) + Quoted(row.XraySymbol) + Quoted(row.CrystalName);
        for (float position : row.Positions) text += PrintNumberText(position);
        text += "\r\n";
    }
    return text.toLatin1();
}

}  // namespace

QString ElementSetupFilePath() {
    return FilePathInFolder(Settings.ApplicationDirectory, "TARNIVEX.ELM");
}

void RecalbGetDataFromFile() {
    RunProcedure("RecalbGetDataFromFile", [&] {
        const QString path = ElementSetupFilePath();
        // A missing file is no failure: the defaults take its place, and nothing is written here.
        if (!QFileInfo::exists(path)) {
            ElementSetupData = DefaultElementSetup();
            return;
        }
        try {
            ElementSetupData = ReadElementSetup(path);
        } catch (const std::exception&) {
            // a damaged file makes way, so that the next update starts from the
            // defaults; it is kept beside, since its channel lines are the
            // sibling program's and may still be read by a person
            const QString kept = path + ".unreadable";
            // QFile::rename does not overwrite, so an earlier kept copy is removed first; if the
            // rename still fails, the file is removed so that it cannot fail the next read.
            QFile::remove(kept);
            if (QFile::rename(path, kept))
                IOWriteLog("\r\nThe element setup file " + path +
                           " could not be read; it is kept as " + kept);
            else
                QFile::remove(path);
            // Rethrown, so the caller sees the read fail even though the file has already been
            // moved aside.
            throw;
        }
    });
}

void RecalbUpdateCrystalPositionsOnly() {
    RunProcedure("RecalbUpdateCrystalPositionsOnly", [&] {
        RecalbGetDataFromFile();
        // Nothing is written after a read that has set ErrorFlag.
        if (Shell.ErrorFlag) return;
        for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer) {
            // Tunable spectrometers follow the fixed ones in scaler order, and scaler i sits at
            // index i - 1: with 2 fixed spectrometers, spectrometer 1 is scaler 3, at index 2.
            const std::size_t row = Settings.NumberOfFixedSpecs + spectrometer - 1;
            // A file with fewer scaler lines leaves that spectrometer's crystal unwritten instead
            // of growing the list.
            if (row < ElementSetupData.Scalers.size())
                ElementSetupData.Scalers[row].CrystalName = RealTime.CurrentCrystals[spectrometer];
        }
        WriteFileSafely(ElementSetupFilePath(), ElementSetupText(ElementSetupData));
    });
}
