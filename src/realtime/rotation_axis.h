#pragma once
// The rotating sample holder (W): its positions are the whole-numbered index
// positions 1..RotationMotorIndexNumber, and it always turns one way, so a
// position read past the end of its travel is the same index one turn on.

#include <cstdint>

// The one rounding rule of the holder's positions, wherever a W is typed,
// read from a file or shown: the nearest whole number, an exact half upward
// (2.5 is index 3).
float RotationWholePosition(float value);

// `target` rounded to the nearest index (RotationWholePosition) and held to
// 1..RotationMotorIndexNumber.
float RotationIndexPosition(float target);

// Brings a position read past the end of the holder's travel back by one turn
// (RotationMotorIndexNumber index positions), shifting the motor's controller
// offset by the same amount.
void WrapRotationPosition(int16_t motor, float& position);
