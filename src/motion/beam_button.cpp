/*
 * Keeps a beam button's caption and enabled state in step with the move engine, and performs its
 * click. MoveFollowBeamButton connects a button to the notifier, so that movesAllowedChanged
 * reruns the enable rule and beamChanged reruns MoveUpdateFaraday. MoveBeamOnOff changes the beam
 * through the real-time layer and then calls MoveBeamChanged.
 */
#include "motion/beam_button.h"

#include <QPushButton>

#include "config/settings.h"
#include "motion/move_events.h"
#include "realtime/realtime.h"
#include "shell/misc_delay.h"
#include "shell/shell_state.h"

namespace {

// Disabled while a move or an acquisition runs; enabled again afterwards,
// unless the Faraday stage has disabled it for good.
void FollowMovesAllowed(QPushButton* button) {
    const bool allowed = MovesAllowed();
    // Disabling always happens. Re-enabling is skipped when the stage carries the Faraday cup, so
    // the permanent disable from MoveUpdateFaraday holds.
    if (!allowed || !Settings.FaradayStagePresent) button->setEnabled(allowed);
}

}  // namespace

void MoveUpdateFaraday(QPushButton* commandBeamOnOff) {
    if (!commandBeamOnOff) return;
    if (Settings.FaradayStagePresent) {
        commandBeamOnOff->setEnabled(false);
        return;
    }
    if (Shell.BeamOnSample)
        commandBeamOnOff->setText(Settings.FaradayCupPresent ? kInsertFaraday : kBlankBeam);
    else
        commandBeamOnOff->setText(Settings.FaradayCupPresent ? kRemoveFaraday : kUnBlankBeam);
    MiscDoEvents(1);
}

void MoveFollowBeamButton(QPushButton* commandBeamOnOff) {
    MoveEvents& events = MoveNotifier();
    QObject::connect(&events, &MoveEvents::movesAllowedChanged, commandBeamOnOff,
                     [commandBeamOnOff] { FollowMovesAllowed(commandBeamOnOff); });
    QObject::connect(&events, &MoveEvents::beamChanged, commandBeamOnOff,
                     [commandBeamOnOff] { MoveUpdateFaraday(commandBeamOnOff); });
}

void MoveBeamOnOff() {
    if (Shell.BeamOnSample) {
        RealTimeFaraday(1);
        // A failure at any step returns before MoveBeamChanged, so the captions stay as they were.
        if (Shell.ErrorFlag) return;
    } else {
        RealTimeConfirmFaraday();
        if (Shell.ErrorFlag) return;
        RealTimeFaraday(2);
        if (Shell.ErrorFlag) return;
    }
    MoveBeamChanged();
}
