/*
 * Turns a --move list into motor targets and arms the move engine with them. ResolveMoveList takes
 * the items in order: it finds each item's motor from a stage axis letter or a motor number,
 * refuses a motor named twice, and gets a float target either from a written position or from an
 * element line on a crystal (LinePosition). It then checks that target against the travel. The
 * first refusal reports one message under kProcedure and returns false, so the list is refused
 * before MoveCommandStart sets any motor flag. MoveCommandStart loads the current positions as
 * targets, lays the resolved targets over them, and starts the move.
 */
#include "motion/move_command.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "motion/move_engine.h"
#include "motion/xray_lines.h"
#include "motion/xray_positions.h"
#include "realtime/realtime.h"
#include "realtime/rotation_axis.h"
#include "shell/failure.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace {

// Both RunProcedure and every ReportFailure in this file use this title, so each refusal carries
// the same heading.
constexpr const char* kProcedure = "MoveCommandLine";

// Each message begins with the item as the user wrote it, in quotes, so the user can see which
// item of a long list was refused.
QString Quoted(const MoveListItem& item) { return "\"" + item.text + "\": "; }

QString MotorText(int16_t motor) {
    // The motor indexes MotorLabels directly; the callers here pass only motors that MotorInUse
    // has already accepted.
    return "motor " + QString::number(motor) + " (" + Tables.MotorLabels[motor].trimmed() + ")";
}

// The position of an element's line on the spectrometer's crystal, as the
// move window's element and line boxes compute it; 0 with a message when
// the element, line or crystal is unknown or the line has no data.
bool LinePosition(const MoveListItem& item, int16_t spectrometer, const QString& crystal,
                  float& position) {
    // The code treats a result of 0 as "no such symbol"; any other result is used as an index into
    // Tables.ElementSymbols.
    const int element = IPOS1(MaxElements, item.element, Tables.ElementSymbols);
    if (element == 0) {
        ReportFailure(kProcedure, Quoted(item) + "unknown element " + item.element);
        return false;
    }
    // Only the first three x-ray symbols are searched, which matches the three lines that the
    // message names.
    const int lineIndex = IPOS1(3, item.line, Tables.XraySymbols);
    if (lineIndex == 0) {
        ReportFailure(kProcedure,
                      Quoted(item) + "unknown x-ray line " + item.line + " (ka, la or ma)");
        return false;
    }
    // The table's own entry replaces the user's text, both for the lookup in the line records and
    // for the messages below.
    const QString line = Tables.XraySymbols[lineIndex];
    float keV = 0.0f, lambda = 0.0f;
    if (!XrayLookUpLine(element, IPOS1(XrayLinesPerRecord, line, XrayLineSymbols()), keV,
                        lambda)) {
        ReportFailure(kProcedure, Quoted(item) + Tables.ElementSymbols[element].trimmed() +
                                      " has no " + line.trimmed() + " line in " +
                                      Settings.XLineFile);
        return false;
    }
    float twoD = 0.0f, k = 0.0f;
    QString description, lineSymbol;
    MiscGetCrystalParameters(crystal, twoD, k, description, lineSymbol);
    // Each call reports its own failure and sets Shell.ErrorFlag, so returning false here passes
    // the failure up without a second message.
    if (Shell.ErrorFlag) return false;
    position = XrayCalculatePositions(0, spectrometer, 1, twoD, k, lambda);
    if (Shell.ErrorFlag) return false;
    // The stored line index is 1-based, and the calibration call takes it 0-based: ka, found at 1,
    // is passed as 0.
    if (Settings.UseMultiplePeakCalibrationOffset) {
        position = XrayCalculateActualPosition(static_cast<int16_t>(lineIndex - 1), spectrometer,
                                               crystal, position);
        if (Shell.ErrorFlag) return false;
    }
    return true;
}

// The crystals of the spectrometer on which the item's line lies within the
// travel, as "LIF, PET"; empty when none does.
QString CrystalsReaching(const MoveListItem& item, int16_t spectrometer) {
    // Spectrometer scalers come after the fixed ones. With 2 fixed spectrometers, for example,
    // spectrometer 3 is scaler 5.
    const int16_t scaler = static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
    QStringList reaching;
    // The count is clamped to the table's size, so a bad configured count cannot index past
    // ScalerCrystalNames.
    const int count = std::clamp(int(Tables.NumberOfCrystals[scaler]), 0, MaxCrystalsPerScaler);
    for (int c = 1; c <= count; ++c) {
        const QString crystal = Tables.ScalerCrystalNames[scaler][c];
        float position = 0.0f;
        // On a failure the crystals found so far are returned, and the caller learns of the
        // failure from Shell.ErrorFlag.
        if (!LinePosition(item, spectrometer, crystal, position)) return reaching.join(", ");
        const bool inBounds = MiscMotorInBounds(spectrometer, position);
        if (Shell.ErrorFlag) return reaching.join(", ");
        if (inBounds) reaching << crystal.trimmed();
    }
    return reaching.join(", ");
}

}  // namespace

bool ResolveMoveList(const MoveList& list, std::vector<MoveCommandTarget>& targets,
                     bool* wrongCommandLine) {
    return RunProcedure(kProcedure, [&] {
        // Cleared first, so that a refused list leaves only the targets accepted before the
        // refusal.
        targets.clear();
        if (!list.error.isEmpty()) {
            ReportFailure(kProcedure, "--move " + list.error);
            return false;
        }
        const int spectrometers = SpectrometersInUse();
        for (const MoveListItem& item : list.items) {
            MoveCommandTarget target;
            if (!item.axis.isNull()) {
                // The letter's place in "XYZW" is the stage axis, from 0 to 3. With three stage
                // motors, W gives 3 and is refused.
                const int axis = QStringLiteral("XYZW").indexOf(item.axis);
                if (axis >= StageMotorsInUse()) {
                    ReportFailure(kProcedure,
                                  Quoted(item) + "the stage has no " + item.axis + " motor");
                    return false;
                }
                target.motor = StageMotor(axis);
            } else {
                // checked before it is narrowed: 65537 is no motor 1
                target.motor = item.motor <= MotorsInUse() ? static_cast<int16_t>(item.motor) : 0;
            }
            if (!MotorInUse(target.motor)) {
                ReportFailure(kProcedure, Quoted(item) + "there is no motor " +
                                              (item.motorText.isEmpty()
                                                   ? QString::number(target.motor)
                                                   : item.motorText) +
                                              " (motors 1 to " + QString::number(MotorsInUse()) +
                                              ")");
                return false;
            }
            // The comparison uses resolved motor numbers, so an axis letter and the same motor's
            // number count as one motor named twice. This is the only refusal here that sets
            // wrongCommandLine.
            for (const MoveCommandTarget& earlier : targets)
                if (earlier.motor == target.motor) {
                    if (wrongCommandLine) *wrongCommandLine = true;
                    ReportFailure(kProcedure,
                                  Quoted(item) + MotorText(target.motor) + " is named twice");
                    return false;
                }

            // Motors 1 up to the number of spectrometers in use are the spectrometers, and only
            // they take an element line as a target.
            const bool spectrometer = target.motor <= spectrometers;
            if (item.isPosition) {
                // A position is held against the travel as written, so 100.00001
                // is beyond 100 as 260.00001 is beyond 260, however the float
                // rounds them; a number beyond a float's range is said as written,
                // not as "inf". The holder's index positions are whole numbers and
                // are checked once rounded, below.
                const bool rotation = IsRotationMotor(target.motor);
                const double low = Tables.MotorLowLimits[target.motor];
                const double high = Tables.MotorHighLimits[target.motor];
                // Rotation motors, and motors marked to skip the bounds check, are held here only
                // to a float's range.
                if (std::fabs(item.position) > std::numeric_limits<float>::max() ||
                    (!rotation && !Tables.MotorSkipBoundsCheck[target.motor] &&
                     (item.position < low || item.position > high))) {
                    ReportFailure(kProcedure,
                                  Quoted(item) + "position " + item.text.section('=', 1).trimmed() +
                                      " of " + MotorText(target.motor) +
                                      " is beyond its travel (" +
                                      NumberText(Tables.MotorLowLimits[target.motor]).trimmed() +
                                      " to " +
                                      NumberText(Tables.MotorHighLimits[target.motor]).trimmed() +
                                      ")");
                    return false;
                }
                target.position = static_cast<float>(item.position);
                if (rotation) target.position = RotationWholePosition(target.position);
            } else {
                if (!spectrometer) {
                    ReportFailure(kProcedure, Quoted(item) +
                                                  "an element line is a target for a "
                                                  "spectrometer, not for " +
                                                  MotorText(target.motor));
                    return false;
                }
                const int16_t scaler =
                    static_cast<int16_t>(Settings.NumberOfFixedSpecs + target.motor);
                // The crystal in place is used unless another is named. target.crystal stays empty
                // when the named crystal matches the current one, so no crystal change is asked
                // for.
                QString crystal = RealTime.CurrentCrystals[target.motor];
                if (!item.crystal.isEmpty()) {
                    const int16_t index = MiscGetCrystalIndex(scaler, item.crystal);
                    if (Shell.ErrorFlag) return false;
                    if (index == 0) {
                        ReportFailure(kProcedure, Quoted(item) + "crystal " + item.crystal +
                                                      " is not a crystal of spectrometer " +
                                                      QString::number(target.motor));
                        return false;
                    }
                    crystal = Tables.ScalerCrystalNames[scaler][index];
                    if (!MiscTextMatches(crystal, RealTime.CurrentCrystals[target.motor]))
                        target.crystal = crystal;
                }
                if (!LinePosition(item, target.motor, crystal, target.position)) return false;
            }

            // A second check on the final float target, which covers element-line positions and
            // rotated whole positions that the check above never saw.
            const bool inBounds = MiscMotorInBounds(target.motor, target.position);
            if (Shell.ErrorFlag) return false;
            if (!inBounds) {
                QString text = Quoted(item) + "position " +
                               NumberText(target.position).trimmed() + " of " +
                               MotorText(target.motor);
                // For a line target the message says which crystal produced the out-of-range
                // position, and adds a note when the user named none.
                if (!item.isPosition) {
                    // which crystal the position is on, and which would do
                    const QString crystal = target.crystal.isEmpty()
                                                ? RealTime.CurrentCrystals[target.motor].trimmed()
                                                : target.crystal.trimmed();
                    text += " on " + crystal +
                            (item.crystal.isEmpty() ? QString(" (the crystal in place)")
                                                    : QString());
                }
                text += " is beyond its travel (" +
                        NumberText(Tables.MotorLowLimits[target.motor]).trimmed() + " to " +
                        NumberText(Tables.MotorHighLimits[target.motor]).trimmed() + ")";
                if (!item.isPosition) {
                    // The message suggests crystals that would work. For example, if spectrometer
                    // 3 reaches Fe:ka only with LIF and PET, the message ends "Fe:ka is reached
                    // with LIF, PET (3=Fe:ka:LIF)".
                    const QString reaching = CrystalsReaching(item, target.motor);
                    if (Shell.ErrorFlag) return false;
                    const QString line = item.element + ":" + item.line;
                    text += reaching.isEmpty()
                                ? "; no crystal of spectrometer " +
                                      QString::number(target.motor) + " reaches " + line
                                : "; " + line + " is reached with " + reaching + " (" +
                                      QString::number(target.motor) + "=" + line + ":" +
                                      reaching.section(", ", 0, 0) + ")";
                }
                ReportFailure(kProcedure, text);
                return false;
            }
            targets.push_back(target);
        }
        return true;
    });
}

bool MoveCommandStart(const QString& listText, bool* wrongCommandLine) {
    return RunProcedure(kProcedure, [&] {
        std::vector<MoveCommandTarget> targets;
        // Resolving comes first, so a refused list changes no move state at all.
        if (!ResolveMoveList(ParseMoveList(listText), targets, wrongCommandLine)) return false;
        // This reads every motor's position, clears all flags and sets every target to where its
        // motor is now. It must run before the resolved targets are written, or they would be
        // overwritten.
        MoveLoadCurrent();
        if (Shell.ErrorFlag) return false;
        for (const MoveCommandTarget& target : targets) {
            Move.MoveMotorFlags[target.motor] = true;
            Move.MoveTargetPositions[target.motor] = target.position;
            // Only a named, different crystal replaces the current crystal that MoveLoadCurrent
            // copied in, so no other spectrometer is asked to change crystal.
            if (!target.crystal.isEmpty()) Move.MoveTargetCrystals[target.motor] = target.crystal;
        }
        if (Settings.MoveAllStageMotorsHardwarePresent) {
            // the X step issues the one combined stage move
            for (int axis = 1; axis < StageMotorsInUse(); ++axis)
                if (Move.MoveMotorFlags[StageMotor(axis)])
                    Move.MoveMotorFlags[Settings.XMotor] = true;
        }
        // This only starts the request. The motors then move step by step through MoveDoMove, so a
        // true result means that the move started, not that it ended.
        MoveStartMove();
        return !Shell.ErrorFlag;
    });
}
