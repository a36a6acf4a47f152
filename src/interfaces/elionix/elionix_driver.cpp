/*
 * Builds the driver table for the Elionix interface. The spectrometer entries come from
 * elionix_interface and the stage entries from the EDAX stage driver. The interface has no stop or
 * free of its own for counters and motors, so those entries are empty lambdas, and the adapters
 * drop the arguments the Elionix calls do not take.
 */
#include "interfaces/elionix/elionix_driver.h"

#include "config/settings.h"
#include "interfaces/edax_stage/edax_stage.h"
#include "interfaces/elionix/elionix_interface.h"
#include "shell/shell_state.h"

InterfaceDriver ElionixInterfaceDriver() {
    InterfaceDriver d;
    // one tunable spectrometer; the stage is the EDAX stage's, without W
    d.Name = "Elionix";
    d.OpenProcedure = "ElionixInitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    // Opens the interface, then moves the spectrometer to its saved position; the move is skipped
    // once the open has set the shell's error flag.
    d.InitInterface = [] {
        ElionixInitInterface();
        if (Shell.ErrorFlag) return;
        ElionixInitSpectrometer();
    };
    d.CloseInterface = ElionixCloseInterface;
    // the interface has no beam of its own: nothing to put off
    d.StartCounts = [](int16_t scaler, float& countTime, int32_t maxCounts, int16_t,
                       const SampleSetup&) { ElionixStartCounts(scaler, countTime, maxCounts); };
    d.GetCounts = [](int16_t scaler, float& counts, float& countTime, int16_t) {
        return ElionixGetCounts(scaler, counts, countTime);
    };
    d.StopAllCounters = [] {};
    d.MoveMotor = ElionixMoveMotor;
    d.GetMotorStatus = ElionixGetMotorStatus;
    d.GetMotorPosition = ElionixGetMotorPosition;
    d.StopAllMotors = [] {};
    d.FreeAllMotors = [] {};
    d.ChangeCrystal = ElionixChangeCrystal;
    d.GetCrystalStatus = ElionixGetCrystalStatus;
    d.GetCrystalPosition = ElionixGetCrystalPosition;
    d.Faraday = [](int16_t) {};
    d.MoveRowland = ElionixMoveRowland;
    d.UpdateConversion = ElionixUpdateConversion;
    d.SetPHAParameters = ElionixSetPHAParameters;
    d.SetDetector = ElionixSetDetector;
    d.FilamentStandby = ElionixFilamentStandby;
    d.StageDriver = EdaxStageDriver();
    // Read on each call, so the stage counts as present as soon as the setting changes.
    d.StagePresent = [] { return Settings.EdaxStagePresent; };
    return d;
}
