#pragma once
// The JEOL 8900 instrument operations (interface type 7) over the host's
// structured commands and raw console commands (jeol8900_rlogin.h). Motors
// 1..NumberOfTunableSpecs are the spectrometers (unit s), then the stage
// axes X, Y, Z (unit 0); the host counts and moves by itself, the program
// polls. Reached only through the interface's driver table,
// Jeol8900InterfaceDriver().

#include <QString>
#include <cstdint>

#include "interfaces/links/session_keeper.h"


void JeolRloginInitInterface();
void JeolRloginCloseInterface();
// The spectrometer check at the end of a unit's login, one look at a time
// (links/session_keeper.h): the crystal in place, then its name on the host;
// a name that differs is shown and the unit still works.
SessionKeeper::Progress JeolRloginInitSpectrometer(int16_t spectrometer, SessionKeeper& keeper);

void JeolRloginFaraday(int16_t mode);
// The driver's beam-off (InterfaceDriver::BeamOff), which the foundation runs
// before a failure is shown: the Faraday cup in through unit 0 when it is
// logged in; otherwise the log says that it could not be put in, and why.
void JeolRloginBeamOff();

void JeolRloginStartCounts(int16_t spectrometer, float countTime, int32_t maxCounts);
bool JeolRloginGetCounts(int16_t spectrometer, float& counts, float& countTime);
void JeolRloginStopAllCounters();

void JeolRloginGetCrystalPosition(int16_t spectrometer, QString& crystal);
void JeolRloginChangeCrystal(int16_t spectrometer, const QString& crystal);
bool JeolRloginGetCrystalStatus(int16_t spectrometer);
void JeolRloginGetCrystalName(int16_t spectrometer, int16_t index, QString& name);

float JeolRloginGetMotorPosition(int16_t motor);
void JeolRloginGetStageMotorPositions(float& x, float& y, float& z, float& w);
void JeolRloginMoveMotor(int16_t motor, float target);
void JeolRloginMoveStageMotors(float x, float y, float z, float w);
bool JeolRloginGetMotorStatus(int16_t motor);
void JeolRloginStopAllMotors();

void JeolRloginSetPHAParameters(int16_t spectrometer, float baseline, float window, float gain,
                                float bias, int16_t mode, float deadtime);
void JeolRloginFilamentStandby(int16_t mode);
void JeolRloginStringClearAll();
