#pragma once
// Spectrometer and stage motion: moves, completion, position reads into
// MotorPositions, stopping and freeing the drives, the software backlash, the
// rotating holder (W) with its whole-number index positions, and crystal
// changes on the tunable spectrometers.

#include <QString>
#include <cstdint>

// Commands `motor` to `target` (W is rounded to an index position 1..N).
void RealTimeMoveMotor(int16_t motor, float target);
// Commands the stage axes together; mode 1 leaves W alone.
void RealTimeMoveStageMotors(int16_t mode, float x, float y, float z, float w);
// Polls a move; reads the position when the motor has arrived.
void RealTimeGetMotorStatus(int16_t motor, bool& done);
// Reads the motor's position into MotorPositions.
void RealTimeGetMotorPosition(int16_t motor);
// The driver's read of the position, nothing stored.
void RealTimeGetMotorPosition2(int16_t motor, float& position);
// Reads X, Y, Z and W with one request into MotorPositions.
void RealTimeGetStageMotorPositions();
void RealTimeGetStageMotorPositions2(float& x, float& y, float& z, float& w);
// Reads every motor position and every spectrometer's crystal.
void RealTimeGetAllPositions();
void RealTimeStopAllMotors();
void RealTimeFreeAllMotors();

// Position (0) or velocity (1) mode; the program only ever uses position mode.
void RealTimeSetOperatingMode(int16_t motor, int16_t mode);
int16_t RealTimeGetOperatingMode(int16_t motor);
float RealTimeGetVelocity(int16_t motor);

// Records in BacklashSatisfied whether a move to `target` already approaches
// from the motor's backlash side far enough.
void RealTimeCheckBacklash(int16_t motor, float target);
// After a move: overshoots to the backlash side and comes back to `target`,
// waiting until each move is done.
void RealTimeBacklash(int16_t motor, float target);
// The jog of a whole group (1 the spectrometers, 2 the stage) through its
// backlash overshoot and back.
void RealTimeBacklashSpecStage(int16_t mode);

void RealTimeChangeCrystal(int16_t spectrometer, const QString& crystal);
// Polls a crystal change; the target crystal becomes current when done.
void RealTimeGetCrystalStatus(int16_t spectrometer, bool& done);
void RealTimeGetCrystalPosition(int16_t spectrometer, QString& crystal);
