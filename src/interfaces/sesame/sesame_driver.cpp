/*
 * Builds the driver table of the SESAME automation: its name, the name of its opening procedure,
 * two capability flags and a pointer to each SESAME routine the instrument layer calls.
 */
#include "interfaces/sesame/sesame_driver.h"

#include "interfaces/sesame/sesame_interface.h"

InterfaceDriver SESAMEInterfaceDriver() {
    InterfaceDriver d;
    // the automation drives tunable spectrometers and an X, Y, Z stage only
    d.Name = "SESAME";
    d.OpenProcedure = "SESAMEInitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    d.InitInterface = SESAMEInitInterface;
    d.CloseInterface = SESAMECloseInterface;
    d.StartCounts = SESAMEStartCounts;
    d.GetCounts = SESAMEGetCounts;
    d.StopAllCounters = SESAMEStopAllCounters;
    d.MoveMotor = SESAMEMoveMotor;
    d.GetMotorStatus = SESAMEGetMotorStatus;
    d.GetMotorPosition = SESAMEGetMotorPosition;
    d.StopAllMotors = SESAMEStopAllMotors;
    d.ChangeCrystal = SESAMEChangeCrystal;
    d.GetCrystalStatus = SESAMEGetCrystalStatus;
    d.GetCrystalPosition = SESAMEGetCrystalPosition;
    d.StringClear = SESAMEStringClear;
    d.Faraday = SESAMEFaraday;
    d.BeamOff = SESAMEBeamOff;
    d.SetPHAParameters = SESAMESetPHAParameters;
    // Filament standby is listed even though its routine sends nothing.
    d.FilamentStandby = SESAMEFilamentStandby;
    return d;
}
