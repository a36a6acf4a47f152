/*
 * Builds the table of entry points that interface type 1 offers. Most entries point straight at
 * the Zyl procedures. Starting and reading counts choose, on every call, between the counter-timer
 * board path and the interface's simulated counter Dcx.Counter.
 */
#include "interfaces/dcx/dcx_driver.h"

#include "config/settings.h"
#include "interfaces/dcx/dcx_interface.h"

namespace {

// Without a counter-timer board (CounterTimerType not 0) the interface counts
// on its own simulated counter.
bool CountsOnBoard() { return Settings.CounterTimerType == 0; }

}  // namespace

InterfaceDriver DcxInterfaceDriver() {
    InterfaceDriver d;
    d.Name = "Zylmark";
    d.OpenProcedure = "ZylInitInterface";
    d.InitInterface = ZylInitInterface;
    d.CloseInterface = ZylCloseInterface;
    d.BeamOff = ZylBeamOff;
    d.StartCounts = [](int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                       const SampleSetup& sample) {
        // The channel and the sample reach only the simulated counter; the board path uses just
        // the scaler, the count time and the count limit.
        if (CountsOnBoard())
            ZylStartCounts(scaler, countTime, maxCounts);
        else
            Dcx.Counter.StartCounts(scaler, countTime, maxCounts, channel, sample);
    };
    d.GetCounts = [](int16_t scaler, float& counts, float& countTime, int16_t channel) {
        if (CountsOnBoard()) return ZylGetCounts(scaler, counts, countTime);
        return Dcx.Counter.GetCounts(scaler, counts, countTime, channel);
    };
    d.StopAllCounters = ZylStopAllCounters;
    // Rates always go to the simulated counter, whichever path does the counting.
    d.SetSimulatedRates = [](int16_t channel, float peakRate, float backgroundRate) {
        Dcx.Counter.setRates(channel, peakRate, backgroundRate);
    };
    d.MoveMotor = ZylMoveMotor;
    d.GetMotorStatus = ZylGetMotorStatus;
    d.GetMotorPosition = ZylGetMotorPosition;
    d.StopAllMotors = ZylStopAllMotors;
    d.FreeAllMotors = ZylFreeAllMotors;
    d.SetOperatingMode = ZylSetOperatingMode;
    d.GetOperatingMode = ZylGetOperatingMode;
    d.GetVelocity = ZylGetVelocity;
    d.ChangeCrystal = ZylChangeCrystal;
    d.GetCrystalStatus = ZylGetCrystalStatus;
    d.GetCrystalPosition = ZylGetCrystalPosition;
    d.Faraday = ZylFaraday;
    d.SetPHAParameters = ZylSetPHAParameters;
    d.FilamentStandby = ZylFilamentStandby;
    return d;
}
