#pragma once
// The rotating sample holder (W): its positions are the whole-numbered index
// positions 1..RotationMotorIndexNumber, and it always turns one way, so a
// position read past the end of its travel is the same index one turn on.

#include <cstdint>

// `target` rounded to the nearest index (an exact half to the even one) and
// held to 1..RotationMotorIndexNumber.
float RotationIndexPosition(float target);

// Brings a position read past the end of the holder's travel back by one turn
// (RotationMotorIndexNumber index positions), shifting the motor's controller
// offset by the same amount.
void WrapRotationPosition(int16_t motor, float& position);
