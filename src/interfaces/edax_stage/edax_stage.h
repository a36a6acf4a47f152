#pragma once
// The EDAX stage (stgctl32): the X, Y and Z axes of the Elionix interface
// when EdaxStagePresent is set. The instrument layer routes the stage motors
// and the stage operations here (the Elionix driver's StageDriver table).
// Positions are counts over MotorUnitFactors: a count is the position times
// the factor rounded to the nearest integer (a half to the even one), a
// position the count over the factor. No position is kept: every read asks
// the library.

#include <cstdint>
#include <memory>

#include "realtime/interface_driver.h"

struct EdaxStageState {
    bool EdaxStageOpened = false;
    int32_t EdaxStageModel = 0;
};
inline EdaxStageState EdaxStage;

void EdaxStageOpen();
void EdaxStageClose();
void EdaxStageMoveMotor(int16_t motor, float target);
void EdaxStageMoveStageMotors(float x, float y, float z, float w);
bool EdaxStageGetMotorStatus(int16_t motor);
float EdaxStageGetMotorPosition(int16_t motor);
void EdaxStageGetStageMotorPositions(float& x, float& y, float& z, float& w);
void EdaxStageStopAllMotors();
void EdaxStageFreeAllMotors();

// The count of `position` on stage motor `motor`, and back.
int32_t EdaxStageCount(int16_t motor, float position);
float EdaxStagePosition(int16_t motor, int32_t count);

// The stage controller's table for the instrument layer.
std::shared_ptr<InterfaceDriver> EdaxStageDriver();
