/*
 * Builds the driver table for the JEOL host reached over rlogin, wiring each entry to its
 * JeolRlogin routine. The counting and PHA entries receive scaler numbers, which count the fixed
 * spectrometers first. Their wrappers therefore subtract NumberOfFixedSpecs before calling
 * routines that take a tunable spectrometer number. Arguments the host has no use for are dropped
 * by the wrappers: the stage W axis, the first stage argument and the last count parameters.
 */
#include "interfaces/jeol8900/jeol8900_driver.h"

#include "config/settings.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"

InterfaceDriver Jeol8900InterfaceDriver() {
    InterfaceDriver d;
    // the host drives tunable spectrometers and an X, Y, Z stage only
    d.Name = "JeolRlogin";
    d.OpenProcedure = "JeolRloginInitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    d.InitInterface = JeolRloginInitInterface;
    d.CloseInterface = JeolRloginCloseInterface;
    d.Readiness = JeolRloginReadiness;
    // every unit connects and logs in side by side, each step within its
    // own bound; this is only the outer guard
    d.ReadinessTimeout = JeolOpeningSeconds + 10.0;
    // maxCounts is passed on; the detector argument and the sample setup are not used.
    d.StartCounts = [](int16_t scaler, float& countTime, int32_t maxCounts, int16_t,
                       const SampleSetup&) {
        // With two fixed spectrometers, scaler 3 becomes tunable spectrometer 1; ScalerOf in the
        // interface does the reverse.
        JeolRloginStartCounts(static_cast<int16_t>(scaler - Settings.NumberOfFixedSpecs),
                              countTime, maxCounts);
    };
    d.GetCounts = [](int16_t scaler, float& counts, float& countTime, int16_t) {
        return JeolRloginGetCounts(static_cast<int16_t>(scaler - Settings.NumberOfFixedSpecs),
                                   counts, countTime);
    };
    d.StopAllCounters = JeolRloginStopAllCounters;
    d.MoveMotor = JeolRloginMoveMotor;
    // The first argument and w are dropped, because only X, Y and Z go to the host.
    d.MoveStageMotors = [](int16_t, float x, float y, float z, float w) {
        JeolRloginMoveStageMotors(x, y, z, w);
    };
    d.GetMotorStatus = JeolRloginGetMotorStatus;
    d.GetMotorPosition = JeolRloginGetMotorPosition;
    d.GetStageMotorPositions = JeolRloginGetStageMotorPositions;
    d.StopAllMotors = JeolRloginStopAllMotors;
    d.ChangeCrystal = JeolRloginChangeCrystal;
    d.GetCrystalStatus = JeolRloginGetCrystalStatus;
    d.GetCrystalPosition = JeolRloginGetCrystalPosition;
    d.Faraday = JeolRloginFaraday;
    d.BeamOff = JeolRloginBeamOff;
    d.SetPHAParameters = [](int16_t scaler, float baseline, float window, float gain, float bias,
                            int16_t mode, float deadtime) {
        JeolRloginSetPHAParameters(static_cast<int16_t>(scaler - Settings.NumberOfFixedSpecs),
                                   baseline, window, gain, bias, mode, deadtime);
    };
    d.FilamentStandby = JeolRloginFilamentStandby;
    d.StringClear = JeolRloginStringClearAll;
    return d;
}
