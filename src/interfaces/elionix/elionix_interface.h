#pragma once
// Interface type 8, "Elionix (ELIWDS DLL)": one Elionix wavelength-dispersive
// spectrometer through the eliwds library (eliwds_library.h): its position,
// crystal changer, Rowland circle, slit, detector high-voltage mode, PHA,
// counting and vacuum check. The stage axes, when fitted, are the EDAX
// stage's (interfaces/edax_stage). The spectrometer's position units follow
// the crystal in place: MotorUnitFactors = 2d of crystal 3 / 2 / the
// crystal's Rowland value, so a position is 2 × Rowland value × sin θ.

#include <QString>
#include <array>
#include <cstdint>

#include "config/tables.h"

struct ElionixState {
    bool ElionixReady = false;
    OneBased<float, MaxScalers> ElionixTargets{};
    // where the spectrometer stands, as the last status poll made it
    OneBased<float, MaxScalers> ElionixPositions{};
    OneBased<int32_t, MaxCrystalsPerScaler> ElionixRowlandValues{};
    // the last slit size, slit position and detector mode indexes sent (0: none yet)
    int16_t ElionixSlitSize = 0;
    int16_t ElionixSlitPosition = 0;
    int16_t ElionixDetectorMode = 0;
    double ElionixCountStartTime = 0;  // the clock service's seconds
    float ElionixCountTime = 0;
};
inline ElionixState Elionix;

// The Rowland value of a crystal by its name (200 for LIF, PET and TAP, 185
// for LSM, compared trimmed and in any case); 0 for any other.
int32_t ElionixRowlandValueOf(const QString& crystal);

void ElionixInitInterface();
void ElionixInitSpectrometer();
void ElionixCloseInterface();
void ElionixMoveMotor(int16_t spectrometer, float target);
bool ElionixGetMotorStatus(int16_t spectrometer);
float ElionixGetMotorPosition(int16_t spectrometer);
void ElionixChangeCrystal(int16_t spectrometer, const QString& crystal);
bool ElionixGetCrystalStatus(int16_t spectrometer);
void ElionixGetCrystalPosition(int16_t spectrometer, QString& crystal);
void ElionixUpdateConversion(int16_t spectrometer, const QString& crystal);
void ElionixMoveRowland(int16_t spectrometer, float position);
void ElionixSetDetector(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                        int16_t detectorMode);
void ElionixSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                             int16_t mode, float deadtime);
void ElionixStartCounts(int16_t scaler, float countTime, int32_t maxCounts);
bool ElionixGetCounts(int16_t scaler, float& counts, float& countTime);
void ElionixFilamentStandby(int16_t mode);
