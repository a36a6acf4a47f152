/*
 * Builds the operation table for the SX50 interface. It names the interface and its opening
 * procedure, and sets FixedSpectrometers and RotationAxis to false. It points each operation slot
 * at its SX50 function. The buffer-clearing slot (StringClear) goes to SX50ClearBuffers, which
 * stops motors still moving.
 */
#include "interfaces/sx50/sx50_driver.h"

#include "interfaces/sx50/sx50_interface.h"

InterfaceDriver SX50InterfaceDriver() {
    InterfaceDriver d;
    // tunable spectrometers and an X, Y, Z stage only
    d.Name = "SX50";
    d.OpenProcedure = "SX50InitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    d.InitInterface = SX50InitInterface;
    d.CloseInterface = SX50CloseInterface;
    d.BeamOff = SX50BeamOff;
    d.StartCounts = SX50StartCounts;
    d.GetCounts = SX50GetCounts;
    d.StopAllCounters = SX50StopAllCounters;
    d.MoveMotor = SX50MoveMotor;
    d.GetMotorStatus = SX50GetMotorStatus;
    d.GetMotorPosition = SX50GetMotorPosition;
    d.StopAllMotors = SX50StopAllMotors;
    d.RecoverPositionRead = SX50RecoverPositionRead;
    d.ChangeCrystal = SX50ChangeCrystal;
    d.GetCrystalStatus = SX50GetCrystalStatus;
    d.GetCrystalPosition = SX50GetCrystalPosition;
    d.Faraday = SX50Faraday;
    d.SetPHAParameters = SX50SetPHAParameters;
    d.FilamentStandby = SX50FilamentStandby;
    d.StringClear = SX50ClearBuffers;
    return d;
}
