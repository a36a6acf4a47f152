/*
 * Keeps the motor positions and crystals in TARNIVEX.COR and the element setup in TARNIVEX.ELM,
 * both in the application folder, as free-format text with CR LF line ends in Latin-1. Loading the
 * positions falls back to defaults when the file is missing; saving asks before recording a motor
 * outside its bounds. Updating the crystals reads the element setup (or its defaults), replaces
 * only the tunable spectrometers' crystal names and writes it back. Each public step runs inside
 * RunProcedure, and Shell.ErrorFlag carries a failed step to the one that follows.
 */
#include "motion/position_files.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>

#include "config/file_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "realtime/realtime_state.h"
#include "realtime/safe_file.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/misc_lookup.h"
#include "shell/number_format.h"

namespace {

QString Quoted(const QString& text) { return '"' + text + '"'; }

// All positions, then all offsets, then the quoted crystal names, one per line, in the order
// ReadCurrentPositions reads them: 3 motors and 2 spectrometers make 8 lines.
QByteArray CurrentPositionsText() {
    const int motors = MotorsInUse();
    QString text;
    for (int motor = 1; motor <= motors; ++motor)
        text += PrintNumberText(RealTime.MotorPositions[motor]) + "\r\n";
    for (int motor = 1; motor <= motors; ++motor)
        text += PrintNumberText(RealTime.MotorPositionOffsets[motor]) + "\r\n";
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer)
        text += Quoted(RealTime.CurrentCrystals[spectrometer]) + "\r\n";
    return text.toLatin1();
}

// Reads the whole file before anything is taken over, so a damaged file
// changes none of the positions.
void ReadCurrentPositions(const QString& path) {
    FreeFormatReader reader = FreeFormatReader::fromFile(path);
    const int motors = MotorsInUse();
    OneBased<float, MaxMotors> positions{};
    OneBased<float, MaxMotors> offsets{};
    OneBased<QString, MaxScalers> crystals;
    for (int motor = 1; motor <= motors; ++motor) positions[motor] = reader.readFloat();
    for (int motor = 1; motor <= motors; ++motor) offsets[motor] = reader.readFloat();
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer)
        crystals[spectrometer] = reader.readText();
    for (int motor = 1; motor <= motors; ++motor) {
        RealTime.MotorPositions[motor] = positions[motor];
        RealTime.MotorPositionOffsets[motor] = offsets[motor];
    }
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer)
        RealTime.CurrentCrystals[spectrometer] = crystals[spectrometer];
}

// Every motor in the middle of its travel (the rotating holder on a whole
// index position) and every spectrometer on its first crystal.
void SetDefaultPositions() {
    for (int motor = 1; motor <= MotorsInUse(); ++motor) {
        const float low = Tables.MotorLowLimits[motor];
        const float high = Tables.MotorHighLimits[motor];
        // Limits 10 and 30 give 20 for both the position and the offset; for a rotating holder
        // with limits 1 and 6 the offset stays 3.5 while the position keeps only IntegerPart(3.5).
        const float middle = low + std::fabs(high - low) / 2.0f;
        RealTime.MotorPositions[motor] = middle;
        RealTime.MotorPositionOffsets[motor] = middle;
        if (IsRotationMotor(motor))
            RealTime.MotorPositions[motor] = static_cast<float>(IntegerPart(middle));
    }
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer) {
        // Tunable spectrometers are numbered after the fixed ones among the scalers: with 2 fixed
        // spectrometers, spectrometer 1 is scaler 3, and a scaler beyond MaxScalers keeps its
        // crystal unchanged.
        const int scaler = Settings.NumberOfFixedSpecs + spectrometer;
        if (scaler <= MaxScalers)
            RealTime.CurrentCrystals[spectrometer] = Tables.ScalerCrystalNames[scaler][1];
    }
}

// Fixed scalers take their table element, line and first crystal; tunable ones get blank fields 2,
// 2 and 12 characters wide, and there are no channel rows.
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

// Expects exactly ScalersInUse scaler rows, then reads channel rows until the end of the file,
// each with as many positions as Positions holds.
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

// Writes the same two sections in the order ReadElementSetup reads them back.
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

QString CurrentPositionsFilePath() {
    return FilePathInFolder(Settings.ApplicationDirectory, "TARNIVEX.COR");
}

QString ElementSetupFilePath() {
    return FilePathInFolder(Settings.ApplicationDirectory, "TARNIVEX.ELM");
}

void RecalbGetSetCrystalMotorPositions(int16_t mode) {
    RunProcedure("RecalbGetSetCrystalMotorPositions", [&] {
        const QString path = CurrentPositionsFilePath();
        // Mode 1 reads and mode 2 writes; any other mode does nothing.
        if (mode == 1) {
            // a first start has no positions yet: not worth a message
            if (!QFileInfo::exists(path)) {
                // The flag without a message is what makes RecalbLoadCrystalMotorPositions fall
                // back to the defaults.
                Shell.ErrorFlag = true;
                return;
            }
            ReadCurrentPositions(path);
        } else if (mode == 2) {
            WriteFileSafely(path, CurrentPositionsText());
        }
    });
}

void RecalbLoadCrystalMotorPositions() {
    RecalbGetSetCrystalMotorPositions(1);
    // Any flag set by the read, the missing file among them, leads to the defaults; clearing it
    // afterwards keeps the fallback from reaching the caller as a failure.
    if (Shell.ErrorFlag) SetDefaultPositions();
    Shell.ErrorFlag = false;
}

void RecalbSaveCrystalMotorPositions() {
    RunProcedure("RecalbSaveCrystalMotorPositions", [&] {
        // The flag is tested right after each bounds check, so a failing check ends the save
        // before any question; a No to any out-of-range motor (No is the default button) leaves
        // the file unwritten.
        for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
            const float position = RealTime.MotorPositions[motor];
            const bool inBounds = MiscMotorInBounds(motor, position);
            if (Shell.ErrorFlag) return;
            if (inBounds) continue;
            const int answer = IOMsgBox(
                "Motor " + NumberText(int(motor)) + " position: " + NumberText(position) +
                    " is out of range, are you sure you want to save the motor positions to the "
                    "TARNIVEX.COR file?",
                MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2,
                "RecalbSaveCrystalMotorPositions");
            if (answer != MsgBox::Yes) return;
        }
        RecalbGetSetCrystalMotorPositions(2);
    });
}

void RecalbGetDataFromFile() {
    RunProcedure("RecalbGetDataFromFile", [&] {
        const QString path = ElementSetupFilePath();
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
            // An earlier kept copy is removed first because QFile::rename does not replace an
            // existing file; if the rename still fails the file is deleted, and the rethrow hands
            // the failure on to RunProcedure.
            QFile::remove(kept);
            if (QFile::rename(path, kept))
                IOWriteLog("\r\nThe element setup file " + path +
                           " could not be read; it is kept as " + kept);
            else
                QFile::remove(path);
            throw;
        }
    });
}

void RecalbUpdateCrystalPositionsOnly() {
    RunProcedure("RecalbUpdateCrystalPositionsOnly", [&] {
        // Reading first keeps every other field of the file as it was; a read that sets the flag
        // ends here, before anything is written.
        RecalbGetDataFromFile();
        if (Shell.ErrorFlag) return;
        for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer) {
            // The rows are 0-based scaler rows: with 2 fixed spectrometers, spectrometer 1 is row
            // 2 (scaler 3), and a row the file lacks is skipped rather than added.
            const std::size_t row = Settings.NumberOfFixedSpecs + spectrometer - 1;
            if (row < ElementSetupData.Scalers.size())
                ElementSetupData.Scalers[row].CrystalName = RealTime.CurrentCrystals[spectrometer];
        }
        WriteFileSafely(ElementSetupFilePath(), ElementSetupText(ElementSetupData));
    });
}
