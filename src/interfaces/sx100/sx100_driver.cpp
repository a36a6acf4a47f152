/*
 * Fills one InterfaceDriver with the SX100 procedures, so the instrument layer reaches type 5 only
 * through this table. FixedSpectrometers is false, and OpenProcedure names the opening procedure
 * by its text.
 */
#include "interfaces/sx100/sx100_driver.h"

#include "interfaces/sx100/sx100_interface.h"

InterfaceDriver SX100InterfaceDriver() {
    InterfaceDriver d;
    d.Name = "SX100";
    d.OpenProcedure = "SX100InitInterface";
    d.FixedSpectrometers = false;
    d.InitInterface = SX100InitInterface;
    d.CloseInterface = SX100CloseInterface;
    d.StartCounts = SX100StartCounts;
    d.GetCounts = SX100GetCounts;
    d.StopAllCounters = SX100StopAllCounters;
    d.MoveMotor = SX100MoveMotor;
    d.GetMotorStatus = SX100GetMotorStatus;
    d.GetMotorPosition = SX100GetMotorPosition;
    d.StopAllMotors = SX100StopAllMotors;
    d.ChangeCrystal = SX100ChangeCrystal;
    d.GetCrystalStatus = SX100GetCrystalStatus;
    d.GetCrystalPosition = SX100GetCrystalPosition;
    d.Faraday = SX100Faraday;
    d.SetPHAParameters = SX100SetPHAParameters;
    d.FilamentStandby = SX100FilamentStandby;
    return d;
}
