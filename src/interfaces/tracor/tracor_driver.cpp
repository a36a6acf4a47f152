/*
 * Fills the operation table of the TRACOR interface: its name, the procedure that opens it, and
 * each instrument operation pointed at its TRACOR procedure, the filament standby among them
 * although that procedure does nothing.
 */
#include "interfaces/tracor/tracor_driver.h"

#include "interfaces/tracor/tracor_interface.h"

InterfaceDriver TracorInterfaceDriver() {
    InterfaceDriver d;
    // the automation drives tunable spectrometers and an X, Y, Z stage only
    d.Name = "TRACOR";
    d.OpenProcedure = "TRACORInitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    d.InitInterface = TRACORInitInterface;
    d.CloseInterface = TRACORCloseInterface;
    d.StartCounts = TRACORStartCounts;
    d.GetCounts = TRACORGetCounts;
    d.StopAllCounters = TRACORStopAllCounters;
    d.MoveMotor = TRACORMoveMotor;
    d.GetMotorStatus = TRACORGetMotorStatus;
    d.GetMotorPosition = TRACORGetMotorPosition;
    d.StopAllMotors = TRACORStopAllMotors;
    d.ChangeCrystal = TRACORChangeCrystal;
    d.GetCrystalStatus = TRACORGetCrystalStatus;
    d.GetCrystalPosition = TRACORGetCrystalPosition;
    d.Faraday = TRACORFaraday;
    d.BeamOff = TRACORBeamOff;
    d.SetPHAParameters = TRACORSetPHAParameters;
    d.FilamentStandby = TRACORFilamentStandby;
    // StringClear gets the fuller clear: link emptied, remote mode back on, everything stopped.
    d.StringClear = TRACORClearBuffers;
    return d;
}
