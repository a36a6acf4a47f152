/*
 * Keeps the one announcer and the rule for when a move may start, and remembers the process flag
 * as last announced, so that MoveFollowProcessFlags announces only a change of the sibling
 * program's acquisition state.
 */
#include "motion/move_events.h"

#include "shell/failure.h"
#include "shell/shell_state.h"

namespace {

// whether the last announcement saw process flag 2 set
bool announcedProcessActive = false;

}  // namespace

MoveEvents& MoveNotifier() {
    static MoveEvents* events = new MoveEvents;
    return *events;
}

bool MovesAllowed() { return !Shell.MoveInProgress && !Shell.ProcessAcquisitionActive; }

void MoveSetEnables() {
    RunProcedure("MoveSetEnables", [] {
        announcedProcessActive = Shell.ProcessAcquisitionActive;
        emit MoveNotifier().movesAllowedChanged();
    });
}

void MoveFollowProcessFlags() {
    if (Shell.ProcessAcquisitionActive != announcedProcessActive) MoveSetEnables();
}

void MoveBeamChanged() { emit MoveNotifier().beamChanged(); }
