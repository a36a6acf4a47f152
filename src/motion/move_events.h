#pragma once
// What the move engine announces, for the windows that show moves and the
// beam (the move window, the stage map, the position window) to follow. The
// engine knows no window: each window subscribes when it is made (with itself
// as the receiver, so its subscriptions go with it), and with no window open,
// as in a --move run, nobody listens.

#include <QObject>

class MoveEvents : public QObject {
    Q_OBJECT
  signals:
    // A move started or ended, or an acquisition (the sibling program's or
    // the strip chart's) began or ended: the move controls follow MovesAllowed().
    void movesAllowedChanged();
    // The beam went onto or off the sample: the beam buttons follow Shell.BeamOnSample.
    void beamChanged();
    // A move ended and the positions and crystals were read again.
    void positionsRead();
};

// The one announcer.
MoveEvents& MoveNotifier();

// Neither a move nor an acquisition runs: a new move may start.
bool MovesAllowed();

// Announces that the move controls must follow MovesAllowed() again (the
// enable rules of every window that shows moves).
void MoveSetEnables();
// Announces it only when process flag 2 (as last read) changed since the
// last announcement: the sibling program's acquisitions disable the move
// controls too.
void MoveFollowProcessFlags();
// Announces that the beam changed.
void MoveBeamChanged();
