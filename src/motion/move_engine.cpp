#include "motion/move_engine.h"

#include "realtime/instrument_wait.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "motion/move_events.h"
#include "realtime/current_positions_file.h"
#include "realtime/element_setup_file.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/misc_delay.h"
#include "shell/log.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"
#include "shell/status_auto.h"

const QString& MoveStepName(int step) {
    static const QString names[] = {QString(),
                                    QStringLiteral("Move Crystal Flip"),
                                    QStringLiteral("Wait Move Crystal Flip"),
                                    QStringLiteral("Flip Crystal"),
                                    QStringLiteral("Wait Flip Crystal"),
                                    QStringLiteral("Move Motor"),
                                    QStringLiteral("Wait Move Motor")};
    static const QString none;
    return step >= 1 && step <= 6 ? names[step] : none;
}

namespace {

bool IsSpectrometer(int motor) { return motor <= Settings.NumberOfTunableSpecs; }

void StartWait(int16_t motor) {
    Move.MoveWaitStarted[motor] = Clock::now();
    Move.MoveWaitLimit[motor] = MotorWaitSeconds(motor);
}

// A wait that has run past its limit ends the request with a message naming
// what did not arrive; the beam goes off the sample first, as for any
// instrument failure.
bool WaitTimedOut(int16_t motor, const QString& what) {
    const double limit = Move.MoveWaitLimit[motor];
    if (Clock::now() - Move.MoveWaitStarted[motor] <= limit) return false;
    RealTimeFaraday(1);
    ReportFailure("MoveDoMotorCrystal", MotorTimeoutText(what, limit));
    return true;
}

// The crystal-flip position the spectrometer must visit first, by its flip
// flag: 2 always, 3 only from below, 4 only from above; otherwise where it is.
float FlipTarget(int16_t motor, int16_t scaler) {
    const float position = RealTime.MotorPositions[motor];
    const float flip = Tables.CrystalFlipPositions[scaler];
    switch (Tables.CrystalFlipFlags[scaler]) {
        case 2:
            return flip;
        case 3:
            return position < flip ? flip : position;
        case 4:
            return position > flip ? flip : position;
        default:
            return position;
    }
}

float TargetOf(int16_t motor) {
    return motor >= 1 && motor <= MaxMotors ? Move.MoveTargetPositions[motor] : 0.0f;
}

}  // namespace

bool MoveAnyStageMotorFlagged() {
    for (int motor = Settings.NumberOfTunableSpecs + 1; motor <= MotorsInUse(); ++motor)
        if (Move.MoveMotorFlags[motor]) return true;
    return false;
}

// Every flagged target is checked against the travel before any motor moves:
// the crystal flip and change before a spectrometer's own move are allowed
// beyond the limits, and a bad final target found only then would leave a
// motor moved for nothing (or, with the check skipped, past its limit).
bool TargetsWithinTravel() {
    for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
        if (!Move.MoveMotorFlags[motor]) continue;
        const float target = Move.MoveTargetPositions[motor];
        const bool inBounds = MiscMotorInBounds(motor, target);
        if (Shell.ErrorFlag) return false;
        if (inBounds) continue;
        ReportFailure("MoveStartMove",
                      "Motor position " + NumberText(target) +
                          " to move to is out of limits for motor " + Tables.MotorLabels[motor] +
                          " (must be between " + NumberText(Tables.MotorLowLimits[motor]) +
                          " and " + NumberText(Tables.MotorHighLimits[motor]) + ")");
        return false;
    }
    return true;
}

// No move starts while an acquisition or another move runs (process flag 2
// set, by the sibling program or by this one's strip chart): the windows
// disable their controls for it, and every other way of moving (a stage map
// click, --move) keeps the same rule.
bool NothingElseRuns() {
    const bool idle = RealtimeProcessFlagsGet(2, 0);
    if (Shell.ErrorFlag) return false;
    if (idle) return true;
    ReportFailure("MoveStartMove",
                  "An acquisition or a move is running (process flag 2 is set in " +
                      ProcessFlagsPath() +
                      "), so this move is not started. If no program is acquiring, Free/Clear "
                      "in the move window clears the flag.");
    return false;
}

// A crystal change asked of a spectrometer without a crystal flipper is
// refused before any motor moves; found at its own step, the motors before
// it in the request had already started.
bool CrystalChangesPossible() {
    for (int16_t s = 1; s <= std::min(SpectrometersInUse(), MaxScalers); ++s) {
        const int scaler = Settings.NumberOfFixedSpecs + s;
        if (scaler > MaxScalers || Tables.CrystalFlipFlags[scaler] != 0) continue;
        if (MiscTextMatches(RealTime.CurrentCrystals[s], Move.MoveTargetCrystals[s])) continue;
        ReportFailure("MoveDoMotorCrystal",
                      "Crystal flipping is not available on spectrometer " + NumberText(int(s)) +
                          ". " +
                          "Please flip the crystal manually, update the current crystal "
                          "positions and try again.");
        return false;
    }
    return true;
}

// With MoveAllStageMotorsHardwarePresent one command moves the whole stage,
// issued by X's step: a request that moves any other stage axis takes X in
// (to the target the request holds for it, where it is unless asked).
void FlagCombinedStageMove() {
    if (!Settings.MoveAllStageMotorsHardwarePresent || !MotorInUse(Settings.XMotor)) return;
    for (int axis = 1; axis < StageMotorsInUse(); ++axis) {
        const int16_t motor = StageMotor(axis);
        if (MotorInUse(motor) && Move.MoveMotorFlags[motor])
            Move.MoveMotorFlags[Settings.XMotor] = true;
    }
}

void MoveStartMove() {
    RunProcedure("MoveStartMove", [] {
        if (!Shell.MoveInProgress && !NothingElseRuns()) return;
        FlagCombinedStageMove();
        if (!TargetsWithinTravel()) return;
        if (!CrystalChangesPossible()) return;
        Move.MoveFailed = false;
        for (int motor = 1; motor <= MaxMotors; ++motor)
            Move.MoveMotorStates[motor] = kMoveCrystalFlip;
        if (MoveAnyStageMotorFlagged()) {
            RealTimeFaraday(1);
            if (Shell.ErrorFlag) return;
            MoveBeamChanged();
        }
        FormSTATUSAUTO& status = StatusAutoWindow();
        status.Label1->clear();
        status.show();
        Shell.MoveInProgress = true;
        MoveSetEnables();
        RealtimeProcessFlagsSet(2, 1);
        Move.MoveSetProcessFlag2 = !Shell.ErrorFlag;
    });
}

void MoveDoMove() {
    RunProcedure("MoveDoMove", [] {
        bool allDone = true;
        QString status;
        const int motors = MotorsInUse();
        for (int16_t motor = 1; motor <= motors; ++motor) {
            if (Move.MoveMotorStates[motor] > kMoveWaitMotor) continue;
            allDone = false;
            // Cancel (the status window's, Escape) is looked at before every
            // step: a Cancel given between two ticks, or while a motor's step
            // waited, starts no flip, crystal change or move after it
            if (Shell.CancelRequested) {
                Shell.ErrorFlag = true;
                return;
            }
            MoveDoMotorCrystal(motor, static_cast<int16_t>(Settings.NumberOfFixedSpecs + motor));
            if (Shell.ErrorFlag) {
                Move.MoveFailed = true;
                return;
            }
            const int step = Move.MoveMotorStates[motor];
            if (step <= kMoveWaitMotor)
                status += NumberText(int(motor)) + " " + MoveStepName(step) + ", ";
        }
        if (allDone) {
            MoveStop();
            if (Shell.ErrorFlag) return;
            QApplication::beep();
            return;
        }
        StatusAutoShowSteps(status);
        MiscDoEvents(1);
        // Cancel in the status window ends the request like a failure, without a message
        if (Shell.CancelRequested) Shell.ErrorFlag = true;
    });
}

void MoveDoMotorCrystal(int16_t motor, int16_t scaler) {
    RunProcedure("MoveDoMotorCrystal", [&] {
        int16_t& state = Move.MoveMotorStates[motor];
        const bool flagged = Move.MoveMotorFlags[motor];
        if (IsSpectrometer(motor)) {
            if (MiscTextMatches(RealTime.CurrentCrystals[motor], Move.MoveTargetCrystals[motor])) {
                if (state == kMoveCrystalFlip) state = kMoveMotor;
                if (!flagged) {
                    state = kMoveFinished;
                    return;
                }
            } else if (Tables.CrystalFlipFlags[scaler] == 0) {
                ReportFailure("MoveDoMotorCrystal",
                              "Crystal flipping is not available on spectrometer " +
                                  NumberText(int(motor)) + ". " +
                                  "Please flip the crystal manually, update the current crystal "
                                  "positions and try again.");
                return;
            }
        } else {
            if (state == kMoveCrystalFlip) state = kMoveMotor;
            if (!flagged) {
                state = kMoveStageNotRequested;
                return;
            }
        }

        const int16_t flipFlag = IsSpectrometer(motor) ? Tables.CrystalFlipFlags[scaler] : 0;
        const float target = Move.MoveTargetPositions[motor];
        bool done = false;
        switch (state) {
            case kMoveCrystalFlip: {
                // the flip position may lie beyond the software limits
                Tables.MotorSkipBoundsCheck[motor] = true;
                if (Settings.NoMotorPositionLimitsChecking)
                    RealTime.MotorSkipLimitCheck[motor] = true;
                if (flipFlag > 1) {
                    RealTimeMoveMotor(motor, FlipTarget(motor, scaler));
                    if (Shell.ErrorFlag) return;
                }
                StartWait(motor);
                state = kMoveWaitCrystalFlip;
                return;
            }
            case kMoveWaitCrystalFlip:
                if (flipFlag > 1) {
                    RealTimeGetMotorStatus(motor, done);
                    if (Shell.ErrorFlag) return;
                    if (!done) {
                        WaitTimedOut(motor, MotorName(motor));
                        return;
                    }
                }
                state = kMoveFlipCrystal;
                return;
            case kMoveFlipCrystal:
                RealTimeChangeCrystal(motor, Move.MoveTargetCrystals[motor]);
                if (Shell.ErrorFlag) return;
                StartWait(motor);
                state = kMoveWaitFlipCrystal;
                return;
            case kMoveWaitFlipCrystal:
                RealTimeGetCrystalStatus(motor, done);
                if (Shell.ErrorFlag) return;
                if (!done) {
                    WaitTimedOut(motor,
                                 "the crystal change on spectrometer " + QString::number(motor));
                    return;
                }
                // the flip may go beyond the limits; the move to the target may not
                Tables.MotorSkipBoundsCheck[motor] = false;
                RealTime.MotorSkipLimitCheck[motor] = false;
                state = kMoveMotor;
                return;
            case kMoveMotor: {
                const bool combined = Settings.MoveAllStageMotorsHardwarePresent;
                if (motor == Settings.XMotor && combined) {
                    RealTimeMoveStageMotors(0, TargetOf(Settings.XMotor), TargetOf(Settings.YMotor),
                                            TargetOf(Settings.ZMotor), TargetOf(Settings.WMotor));
                } else if (!combined || IsSpectrometer(motor)) {
                    RealTimeMoveMotor(motor, target);
                }
                if (Shell.ErrorFlag) return;
                StartWait(motor);
                state = kMoveWaitMotor;
                return;
            }
            case kMoveWaitMotor: {
                RealTimeGetMotorStatus(motor, done);
                if (Shell.ErrorFlag) return;
                if (!done) {
                    WaitTimedOut(motor, MotorName(motor));
                    return;
                }
                Tables.MotorSkipBoundsCheck[motor] = false;
                RealTime.MotorSkipLimitCheck[motor] = false;
                const bool backlash =
                    IsSpectrometer(motor) ? Settings.SpecBacklashFlag : Settings.StageBacklashFlag;
                // the rotating holder takes no backlash approach
                if (backlash && !IsRotationMotor(motor)) {
                    RealTimeBacklash(motor, target);
                    if (Shell.ErrorFlag) return;
                }
                state = kMoveFinished;
                return;
            }
            default:
                return;
        }
    });
}

void MoveStop() {
    RunProcedure("MoveStop", [] {
        Shell.CancelRequested = false;
        Shell.MoveInProgress = false;
        Shell.HardwareBusy = false;
        Shell.AutomationPaused = false;
        const bool stageMoved = MoveAnyStageMotorFlagged();
        // The status window stays until the move has ended, saying what the
        // end of it does (reading the positions may take seconds on a slow
        // link); an ending is not paused. However the end ends, the status
        // window goes with its Pause usable again, and a Cancel or Pause
        // given meanwhile ends with the move.
        FormSTATUSAUTO& statusWindow = StatusAutoWindow();
        statusWindow.Command2->setEnabled(false);
        Move.MoveEnding = true;
        struct EndingEnds {
            FormSTATUSAUTO& statusWindow;
            ~EndingEnds() {
                Move.MoveEnding = false;
                statusWindow.hide();
                statusWindow.Command2->setEnabled(true);
                Shell.CancelRequested = false;
                Shell.AutomationPaused = false;
            }
        } endingEnds{statusWindow};
        const auto ending = [&statusWindow](const QString& what) {
            statusWindow.Label1->setText("Ending the move: " + what);
        };

        // each step stops at the first failure, but the windows and the
        // sibling program always learn that the move has ended
        [&] {
            ending("stopping the motors");
            RealTimeStopAllMotors();
            if (Shell.ErrorFlag) return;
            ending("reading the positions");
            RealTimeGetAllPositions();
            if (Shell.ErrorFlag) return;
            ending("recording the positions");
            RecalbGetSetCrystalMotorPositions(2);
            if (Shell.ErrorFlag) return;
            // After a failed move with no one at the screen the beam stays off
            // the sample: unblanking asks the user to confirm, and an answer
            // given by default is nobody's.
            const bool unattended =
                DialogService::instance().mode == DialogMode::NonInteractive;
            if (stageMoved && Move.MoveFailed && unattended) {
                IOWriteLog("\r\nThe move failed: the beam stays off the sample");
            } else if (stageMoved) {
                ending("putting the beam back to its default state");
                MoveSetFaradayDefault(1);
                if (Shell.ErrorFlag) return;
            }
            ending("recording the crystals");
            RecalbUpdateCrystalPositionsOnly();
            if (Shell.ErrorFlag) return;
            emit MoveNotifier().positionsRead();
        }();
        const bool failed = Shell.ErrorFlag;
        Move.MoveFailed = false;
        if (Move.MoveSetProcessFlag2) {
            Shell.ProcessAcquisitionActive = false;
            Move.MoveSetProcessFlag2 = false;
            MoveSetEnables();
            RealtimeProcessFlagsSet(2, 0);
        } else {
            MoveSetEnables();
        }
        if (failed) Shell.ErrorFlag = true;
    });
}

void MoveSetFaradayDefault(int16_t mode) {
    RunProcedure("MoveSetFaradayDefault", [&] {
        if (mode != 1) return;
        if (Settings.DefaultBlankBeamFlag) {
            RealTimeFaraday(1);
            if (Shell.ErrorFlag) return;
        } else {
            IOMsgBox("Click OK or hit <enter> when ready to unblank beam", MsgBox::Information,
                     "RealTimeFaradayDefault");
            RealTimeFaraday(2);
            if (Shell.ErrorFlag) return;
        }
        MoveBeamChanged();
    });
}

void MoveLoadCurrent() {
    RunProcedure("MoveLoadCurrent", [] {
        const int motors = MotorsInUse();
        for (int16_t motor = 1; motor <= motors; ++motor) {
            RealTimeGetMotorPosition(motor);
            if (Shell.ErrorFlag) return;
        }
        for (int motor = 1; motor <= MaxMotors; ++motor) {
            Move.MoveMotorFlags[motor] = false;
            Move.MoveTargetPositions[motor] = RealTime.MotorPositions[motor];
        }
        for (int spectrometer = 1; spectrometer <= MaxScalers; ++spectrometer)
            Move.MoveTargetCrystals[spectrometer] = RealTime.CurrentCrystals[spectrometer];
    });
}

void MoveLoadStage(float x, float y, float z, float w) {
    RunProcedure("MoveLoadStage", [&] {
        const float targets[4] = {x, y, z, w};
        for (int axis = 0; axis < StageMotorsInUse(); ++axis) {
            const int16_t motor = StageMotor(axis);
            if (motor < 1 || motor > MaxMotors) continue;
            Move.MoveMotorFlags[motor] = true;
            Move.MoveTargetPositions[motor] = targets[axis];
        }
    });
}

void MoveLoadStageArray(std::vector<float>& positions) {
    RunProcedure("MoveLoadStageArray", [&] {
        const int stageMotors = StageMotorsInUse();
        positions.assign(stageMotors + 1, 0.0f);
        for (int axis = 0; axis < stageMotors; ++axis) {
            const int16_t motor = StageMotor(axis);
            RealTimeGetMotorPosition(motor);
            if (Shell.ErrorFlag) return;
            positions[axis + 1] = RealTime.MotorPositions[motor];
        }
    });
}

void MoveMotorIncrement(bool wait, int16_t motor, float delta) {
    RunProcedure("MoveMotorIncrement", [&] {
        RealTimeGetMotorPosition(motor);
        if (Shell.ErrorFlag) return;
        const float target = RealTime.MotorPositions[motor] + delta;
        // increment moves are not held to the software limits
        Tables.MotorSkipBoundsCheck[motor] = true;
        RealTimeMoveMotor(motor, target);
        Tables.MotorSkipBoundsCheck[motor] = false;
        if (Shell.ErrorFlag || !wait) return;

        WaitForMotors({motor}, Settings.RealTimeInterval, [](int16_t m, bool& done) {
            RealTimeGetMotorStatus(m, done);
        });
    });
}
