#pragma once
// How long the instrument layer waits for its motors, and the wait itself.
// A motor may take its whole travel at the motor table's speed, and never
// less than a minute: the bound exists so that a motor that never reports
// arriving ends in a message naming it, not to hurry a slow one.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The longest a move of `motor` may take: its whole travel range in
// controller steps over its speed (the motor table's sixth DCX parameter, in
// steps per second), at least kDefaultInstrumentWaitSeconds.
double MotorWaitSeconds(int16_t motor);

// "motor 3 (WDS 3)": the motor's number and, where the motor table has one,
// its label; several motors are listed with commas.
QString MotorName(int16_t motor);
QString MotorsText(const std::vector<int16_t>& motors);

// "Timeout waiting for <what> (after S seconds)", S the bound rounded up.
QString MotorTimeoutText(const QString& what, double limitSeconds);

// Inside an instrument operation: asks `status` for every motor of `motors`
// each `pollSeconds` until all report done. Cancel and a failed status read
// set ErrorFlag and return; a motor that has not arrived by the longest
// MotorWaitSeconds of the group stops the motors, takes the beam off the
// sample and throws "Timeout waiting for motor N (label) (after S seconds)".
void WaitForMotors(const std::vector<int16_t>& motors, double pollSeconds,
                   const std::function<void(int16_t motor, bool& done)>& status);
