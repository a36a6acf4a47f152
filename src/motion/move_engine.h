#pragma once
// The move engine: a request (move_state.h) is armed by MoveStartMove and
// then carried out one step per tick of the real-time timer by MoveDoMove,
// each motor through its sequence (crystal flip, crystal change, move, wait,
// backlash), until every motor has finished; MoveStop then ends it, re-reads
// the positions and records them in TARNIVEX.COR and TARNIVEX.ELM.
//
// The engine knows no window: it announces a move's start and end and the
// beam's changes (move_events.h), and the windows that show them follow.
//
// No step waits for the instrument: each waiting step polls once per tick and
// gives up with a time-out message naming the motor when the motor has not
// arrived within its time limit, so a stuck drive never hangs the program.

#include <cstdint>
#include <vector>

#include "motion/move_state.h"

// Arms the request: every motor starts at step 1 (with a whole-stage command,
// X takes part when another stage axis does), the Faraday cup goes in when a
// stage motor takes part, the status window shows, the move's start is
// announced and process flag 2 tells the sibling program.
void MoveStartMove();
// One step of the running request (the real-time timer's move step).
void MoveDoMove();
// One step of motor `motor`, whose crystals are those of scaler `scaler`.
void MoveDoMotorCrystal(int16_t motor, int16_t scaler);
// Ends the request: stops the motors, re-reads the positions, writes the
// position files, restores the beam after a stage move and clears process
// flag 2. The end is announced, and the status window goes, even when a step
// of it fails.
void MoveStop();
// Mode 1: the beam back to its default state after a stage move.
void MoveSetFaradayDefault(int16_t mode);

// A request that keeps every motor where it is (read from the instrument).
void MoveLoadCurrent();
// Flags every stage motor in use with the target of its axis.
void MoveLoadStage(float x, float y, float z, float w);
// Reads each stage motor's position into `positions` (1-based, one per stage motor).
void MoveLoadStageArray(std::vector<float>& positions);
// A relative move of one motor, outside the software limits; with `wait`
// it polls until the motor has arrived (Cancel or the time limit end it).
void MoveMotorIncrement(bool wait, int16_t motor, float delta);


// Whether any stage motor takes part in the request.
bool MoveAnyStageMotorFlagged();
