/*
 * Assembles the operation table of the simulated instrument, pointing each slot of InterfaceDriver
 * at the Demo function with the same role. The table goes back by value, so each call builds a
 * fresh copy and the caller keeps its own.
 */
#include "interfaces/demo/demo_driver.h"

#include "interfaces/demo/demo_interface.h"

InterfaceDriver DemoInterfaceDriver() {
    InterfaceDriver d;
    d.InitInterface = DemoInitInterface;
    d.CloseInterface = DemoCloseInterface;
    d.StartCounts = DemoStartCounts;
    d.GetCounts = DemoGetCounts;
    d.StopAllCounters = DemoStopAllCounters;
    d.SetSimulatedRates = DemoSetSimulatedRates;
    d.MoveMotor = DemoMoveMotor;
    d.MoveStageMotors = DemoMoveStageMotors;
    d.GetMotorStatus = DemoGetMotorStatus;
    d.GetMotorPosition = DemoGetMotorPosition;
    d.GetStageMotorPositions = DemoGetStageMotorPositions;
    d.StopAllMotors = DemoStopAllMotors;
    d.SetOperatingMode = DemoSetOperatingMode;
    d.GetOperatingMode = DemoGetOperatingMode;
    d.GetVelocity = DemoGetVelocity;
    d.ChangeCrystal = DemoChangeCrystal;
    d.GetCrystalStatus = DemoGetCrystalStatus;
    d.GetCrystalPosition = DemoGetCrystalPosition;
    d.Faraday = DemoFaraday;
    d.SetDetector = DemoSetDetector;
    d.UpdateConversion = DemoUpdateConversion;
    return d;
}
