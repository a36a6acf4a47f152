#include "interfaces/sx100/sx100_interface.h"

#include "interfaces/boards/counter_timer.h"
#include "interfaces/driver_services.h"
#include "realtime/realtime_state.h"
#include "shell/failure.h"
#include "shell/log.h"

// Every procedure runs under the failure convention: a run-time failure
// shows its text titled with the procedure (the Faraday cup has nothing to
// do on this interface).

void SX100InitInterface() {
    RunDriverProcedure("SX100InitInterface", [] {
        InterfaceOpening opening;
        if (!opening.openCounterTimer()) return;
        IOWriteLog("Initializing SX100 Serial Interface");
        SX100 = SX100State{};
        IOWriteLog("SX100 Interface Initialized");
        opening.succeeded();
    });
}

void SX100CloseInterface() {
    RunDriverProcedure("SX100CloseInterface", [] {
        CloseInterfaceCounterTimer();
        IOWriteLog("Closing SX100 interface");
    });
}

void SX100Faraday(int16_t) {}

void SX100StartCounts(int16_t scaler, float& countTime, int32_t, int16_t, const SampleSetup&) {
    RunDriverProcedure("SX100StartCounts", [&] {
        if (scaler >= 1 && scaler <= MaxScalers) SX100.CountTimes[scaler] = countTime;
    });
}

bool SX100GetCounts(int16_t scaler, float&, float& countTime, int16_t) {
    return RunDriverProcedure("SX100GetCounts", [&] {
        // the counts stay as they are; the time is the one asked for, so that
        // the count's own bound, not a zero time, ends the wait
        if (scaler >= 1 && scaler <= MaxScalers) countTime = SX100.CountTimes[scaler];
        return false;
    });
}

void SX100StopAllCounters() {}

void SX100MoveMotor(int16_t, float) {}

bool SX100GetMotorStatus(int16_t) { return false; }

float SX100GetMotorPosition(int16_t motor) {
    return RunDriverProcedure("SX100GetMotorPosition", [&] {
        // no instrument answers: the position last known stands (0 would be
        // beyond the travel of a spectrometer and end every start)
        return MotorInUse(motor) ? RealTime.MotorPositions[motor] : 0.0f;
    });
}

void SX100StopAllMotors() {}

void SX100ChangeCrystal(int16_t, const QString&) {}

bool SX100GetCrystalStatus(int16_t) { return false; }

void SX100GetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunDriverProcedure("SX100GetCrystalPosition", [&] {
        if (SpectrometerInUse(spectrometer)) crystal = RealTime.CurrentCrystals[spectrometer];
    });
}

void SX100SetPHAParameters(int16_t, float, float, float, float, int16_t, float) {}

void SX100FilamentStandby(int16_t) {}
