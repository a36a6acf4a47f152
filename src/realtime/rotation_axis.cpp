/*
 * Rounds and clamps positions of the rotating holder, and folds a position read past the end of
 * its travel back by one turn while keeping the controller offset in step.
 */
#include "realtime/rotation_axis.h"

#include "config/settings.h"
#include "realtime/realtime_state.h"
#include "shell/number_format.h"

float RotationWholePosition(float value) { return static_cast<float>(RoundHalfUp(value)); }

float RotationIndexPosition(float target) {
    float index = RotationWholePosition(target);
    const float last = Settings.RotationMotorIndexNumber;
    // Example with 6 index positions: a target of 7.4 rounds to 7 and is held to 6, and 0.4 rounds
    // to 0 and is raised to 1.
    if (index > last) index = last;
    if (index < 1.0f) index = 1.0f;
    return index;
}

void WrapRotationPosition(int16_t motor, float& position) {
    if (motor < 1 || motor > MaxMotors) return;
    const float turn = Settings.RotationMotorIndexNumber;
    // Only direction types 0 and 1 wrap, each by at most one turn per call; any other type leaves
    // both the position and the offset unchanged.
    if (Settings.RotationMotorDirectionType == 0) {
        if (position > Tables.MotorHighLimits[motor]) {
            position -= turn;
            RealTime.MotorPositionOffsets[motor] -= turn;
        }
    } else if (Settings.RotationMotorDirectionType == 1) {
        if (position < Tables.MotorLowLimits[motor]) {
            position += turn;
            RealTime.MotorPositionOffsets[motor] += turn;
        }
    }
}
