#pragma once
// The DCX motion-controller interface (type 1): spectrometer and stage
// motors on one or two DCX boards through the MCAPI library
// (mcapi_library.h), the digital lines of board 0 for the Faraday cup, the
// filament standby and the crystal flips, counting on the counter-timer
// board or, when CounterTimerType is not 0, on a simulated counter of its
// own, and the PHA boards. The procedures keep the Zyl prefix; the
// instrument layer reaches them through the type's driver table
// (dcx_driver.h). No call waits for the controller: a move is started by one
// call and polled by others.

#include <QString>
#include <array>
#include <cstdint>

#include "config/tables.h"
#include "interfaces/demo/simulated_counter.h"
#include "realtime/sample_setup.h"

struct DcxState {
    // per board 0, 1: the handle from MCOpen (negative: not open) and the
    // controller type of its configuration
    std::array<int16_t, 2> DcxBoardHandles{-1, -1};
    std::array<int16_t, 2> DcxControllerTypes{};
    // when each motor's trajectory was first seen complete off its target
    // (clock-service seconds, 0: not waiting)
    OneBased<double, MaxMotors> DcxSettleStartTimes{};
    // board 0's digital lines are configured (the Faraday cup can be driven)
    bool DigitalLinesReady = false;
    // the counter of an installation without a counter-timer board
    SimulatedCounter Counter;
};
inline DcxState Dcx;

void ZylInitInterface();
void ZylCloseInterface();
// The Faraday cup in, quietly: the beam-off the foundation runs before a
// failure is shown.
void ZylBeamOff();

void ZylMoveMotor(int16_t motor, float target);
bool ZylGetMotorStatus(int16_t motor);
float ZylGetMotorPosition(int16_t motor);
void ZylSetMotor(int16_t motor, float position);
void ZylStopAllMotors();
void ZylFreeAllMotors();
void ZylSetOperatingMode(int16_t motor, int16_t mode);
int16_t ZylGetOperatingMode(int16_t motor);
float ZylGetVelocity(int16_t motor);
void ZylSetVelocity(int16_t motor, float velocity);
bool ZylGetTrajectoryComplete(int16_t motor);

void ZylChangeCrystal(int16_t spectrometer, const QString& crystal);
bool ZylGetCrystalStatus(int16_t spectrometer);
void ZylGetCrystalPosition(int16_t spectrometer, QString& crystal);

void ZylFaraday(int16_t mode);
void ZylFilamentStandby(int16_t mode);

void ZylStartCounts(int16_t scaler, float& countTime, int32_t maxCounts);
bool ZylGetCounts(int16_t scaler, float& counts, float& countTime);
void ZylStopAllCounters();
void ZylSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                         int16_t mode, float deadtime);

// supporting procedures
bool ZylGetBoardMotorNumber(int16_t motor, int& board, int16_t& module);
bool ZylGetMotorOn(int16_t motor);
bool ZylGetMotorLimit(int16_t motor);
bool ZylGetMotorError(int16_t motor);
void ZylMotorClearError(int16_t motor);
bool ZylGetMotorFollowingError(int16_t motor);
void ZylSetMotorOff(int16_t motor);
void ZylDCXInitController();
void ZylDCXCloseController();
void ZylDCXInitDigitalPC();
void ZylDCXInitDigitalPCI();
void AZylDCXGetVersion();
// The MCAPI error check of board `board` after a call of `procedure`: an
// error number the library holds is shown, the cup in first; false then.
bool AZylDCXErrorMessage(const QString& procedure, int board);
