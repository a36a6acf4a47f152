/*
 * Saves and restores the motor positions, motor offsets and spectrometer crystals held in RealTime
 * through the current-positions file. Writing builds the whole text and hands it to
 * WriteFileSafely. Reading parses every value into local arrays and copies them into RealTime only
 * at the end. Loading falls back to default positions whenever the read leaves ErrorFlag set, then
 * always clears the flag. Saving first checks each motor against its limits and asks before
 * writing any position that is out of range.
 */
#include "realtime/current_positions_file.h"

#include <QFileInfo>
#include <cmath>

#include "config/file_lookup.h"
#include "config/misc_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "realtime/realtime_state.h"
#include "realtime/safe_file.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/number_format.h"

namespace {

QByteArray CurrentPositionsText() {
    // The motor count is taken once for both motor sections. The spectrometer count is asked on
    // each pass of its loop.
    const int motors = MotorsInUse();
    QString text;
    for (int motor = 1; motor <= motors; ++motor)
        text += PrintNumberText(RealTime.MotorPositions[motor]) + "\r\n";
    for (int motor = 1; motor <= motors; ++motor)
        text += PrintNumberText(RealTime.MotorPositionOffsets[motor]) + "\r\n";
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer)
        text += '"' + RealTime.CurrentCrystals[spectrometer] + "\"\r\n";
    return text.toLatin1();
}

// Reads the whole file before anything is taken over, so a damaged file
// changes none of the positions.
void ReadCurrentPositions(const QString& path) {
    FreeFormatReader reader = FreeFormatReader::fromFile(path);
    const int motors = MotorsInUse();
    OneBased<float, MaxMotors> positions{};
    OneBased<float, MaxMotors> offsets{};
    // Indexed by spectrometer number within an array sized for scalers.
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
        // With low −10 and high 30 the middle is −10 + 40/2 = 10. The offset gets the same middle
        // value.
        const float middle = low + std::fabs(high - low) / 2.0f;
        RealTime.MotorPositions[motor] = middle;
        RealTime.MotorPositionOffsets[motor] = middle;
        // The position is cut to its whole part while the offset keeps the fraction: limits 1 and
        // 6 give middle 3.5, so the position is 3 and the offset 3.5.
        if (IsRotationMotor(motor))
            RealTime.MotorPositions[motor] = static_cast<float>(IntegerPart(middle));
    }
    for (int spectrometer = 1; spectrometer <= SpectrometersInUse(); ++spectrometer) {
        // Tunable spectrometers are numbered after the fixed ones among the scalers: with 2 fixed
        // spectrometers, spectrometer 1 is scaler 3. Scalers past MaxScalers keep their crystal
        // unchanged.
        const int scaler = Settings.NumberOfFixedSpecs + spectrometer;
        if (scaler <= MaxScalers)
            RealTime.CurrentCrystals[spectrometer] = Tables.ScalerCrystalNames[scaler][1];
    }
}

}  // namespace

QString CurrentPositionsFilePath() {
    return FilePathInFolder(Settings.ApplicationDirectory, "TARNIVEX.COR");
}

void RecalbGetSetCrystalMotorPositions(int16_t mode) {
    RunProcedure("RecalbGetSetCrystalMotorPositions", [&] {
        const QString path = CurrentPositionsFilePath();
        // Any mode other than 1 or 2 does nothing.
        if (mode == 1) {
            // a first start has no positions yet: not worth a message
            if (!QFileInfo::exists(path)) {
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
    // Any ErrorFlag from the read (a missing file, or a read failure) brings in the defaults. The
    // flag is then cleared, so callers never see a failure.
    if (Shell.ErrorFlag) SetDefaultPositions();
    Shell.ErrorFlag = false;
}

void RecalbSaveCrystalMotorPositions() {
    RunProcedure("RecalbSaveCrystalMotorPositions", [&] {
        for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
            const float position = RealTime.MotorPositions[motor];
            const bool inBounds = MiscMotorInBounds(motor, position);
            // A failed bounds check stops the save without writing.
            if (Shell.ErrorFlag) return;
            if (inBounds) continue;
            const int answer = IOMsgBox(
                "Motor " + NumberText(int(motor)) + " position: " + NumberText(position) +
                    " is out of range, are you sure you want to save the motor positions to the "
                    "TARNIVEX.COR file?",
                MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2,
                "RecalbSaveCrystalMotorPositions");
            // No is the default button. Declining for any one motor abandons the whole save.
            if (answer != MsgBox::Yes) return;
        }
        RecalbGetSetCrystalMotorPositions(2);
    });
}
