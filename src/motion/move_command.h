#pragma once
// Moves asked for on the command line (--move LIST), carried out by the same
// move engine as the move window's Go, position files included. The list is
// resolved against the configuration first; a target the instrument cannot
// reach (no such motor, an unknown element, line or crystal, a position
// beyond the travel) refuses the whole list with one message before any
// motor moves.

#include <QString>
#include <vector>

#include "motion/move_list.h"

struct MoveCommandTarget {
    int16_t motor = 0;
    float position = 0.0f;
    QString crystal;  // empty: the spectrometer keeps its crystal
};

// The motors and positions of `list`; false, with the message titled
// "MoveCommandLine" shown and ErrorFlag set, when any item is refused.
// `wrongCommandLine`, when given, is set when the refusal is one of the
// command line itself (a motor named twice, in whatever spelling), not of
// the instrument.
bool ResolveMoveList(const MoveList& list, std::vector<MoveCommandTarget>& targets,
                     bool* wrongCommandLine = nullptr);

// Parses, resolves and arms the move (MoveStartMove); false, after the
// message, when the list is refused or the move cannot start.
bool MoveCommandStart(const QString& listText, bool* wrongCommandLine = nullptr);
