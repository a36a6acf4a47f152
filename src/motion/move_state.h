#pragma once
// The move request shared by every way of moving (the move window, the stage
// map, the position window, the command line): which motors take part, their
// targets and crystals, and the step each motor has reached. One request at a
// time; Shell.MoveInProgress says whether it is armed. One instance; tests
// reset it by assigning a fresh MoveRequestState. Arrays are indexed by motor
// (or by tunable spectrometer for the crystals) from 1.

#include <QString>
#include <cstdint>

#include "config/tables.h"

// The steps of one motor's move sequence; a value above kMoveWaitMotor means
// the motor has finished.
enum MoveStep : int16_t {
    kMoveCrystalFlip = 1,
    kMoveWaitCrystalFlip = 2,
    kMoveFlipCrystal = 3,
    kMoveWaitFlipCrystal = 4,
    kMoveMotor = 5,
    kMoveWaitMotor = 6,
    kMoveFinished = 7,
    kMoveStageNotRequested = 11,
};

// The words the automation status window shows for steps 1..6.
const QString& MoveStepName(int step);

struct MoveRequestState {
    OneBased<bool, MaxMotors> MoveMotorFlags{};
    OneBased<float, MaxMotors> MoveTargetPositions{};
    OneBased<QString, MaxScalers> MoveTargetCrystals;
    OneBased<int16_t, MaxMotors> MoveMotorStates{};

    // the step of the X/Y spin buttons; 0 until the move window first loads
    float MoveIncrement = 0.0f;

    // when each motor's current wait began (clock seconds) and how long it may last
    OneBased<double, MaxMotors> MoveWaitStarted{};
    OneBased<double, MaxMotors> MoveWaitLimit{};

    // whether this request set process flag 2: it clears only a flag it set,
    // never the sibling program's
    bool MoveSetProcessFlag2 = false;
    // a step of this request failed (a refusal, a time-out): the request ends
    bool MoveFailed = false;
    // MoveStop is ending the request (positions read and recorded, the beam
    // restored): no new request starts from a click meanwhile
    bool MoveEnding = false;
};

inline MoveRequestState Move;
