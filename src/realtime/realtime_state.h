#pragma once
// The instrument state kept by the instrument layer: where the motors are,
// whether they have arrived, the crystals in place, the counts of the last
// count on each scaler, the Rowland circles and the detector settings. The
// operations write it; the displays, the move window and the charts read it.
// One instance; tests reset it by assigning a fresh RealTimeState.
// Arrays indexed by motor, scaler or spectrometer start at 1 (element 0 unused).
// The beam state (BeamOnSample) lives with the other gating flags in Shell.

#include <QString>
#include <algorithm>
#include <cstdint>

#include "config/tables.h"

struct RealTimeState {
    // motors
    OneBased<float, MaxMotors> MotorPositions{};
    OneBased<bool, MaxMotors> MotorMoveDone = AllTrue<MaxMotors>();
    // controller offsets; the rotation axis's shifts by whole turns as the holder turns
    OneBased<float, MaxMotors> MotorPositionOffsets{};
    OneBased<bool, MaxMotors> BacklashSatisfied{};
    // set by the move engine while a move may leave the controller's limits
    OneBased<bool, MaxMotors> MotorSkipLimitCheck{};
    // the positions RealTimeGetAllPositions stored last, to beep only on news
    OneBased<float, MaxMotors> LastReadPositions{};

    // crystals, per tunable spectrometer
    OneBased<QString, MaxScalers> TargetCrystals;
    OneBased<QString, MaxScalers> CurrentCrystals;

    // counting, per scaler
    OneBased<float, MaxScalers> ScalerCounts{};
    OneBased<float, MaxScalers> ScalerCountTimes{};
    OneBased<bool, MaxScalers> ScalerCountDone = AllTrue<MaxScalers>();
    // when a count under way must have ended (clock-service time, 0: no
    // bound), and whether it was reported as never ending
    OneBased<double, MaxScalers> ScalerCountDeadlines{};
    OneBased<double, MaxScalers> ScalerCountBounds{};  // seconds from the start
    OneBased<bool, MaxScalers> ScalerCountOverdue{};

    // Rowland circles, per tunable spectrometer
    OneBased<float, MaxScalers> RowlandPositions{};
    OneBased<float, MaxScalers> RowlandTargets{};
    OneBased<bool, MaxScalers> RowlandMoveDone = AllTrue<MaxScalers>();

    // PHA and detector settings, per scaler
    bool IgnoreInvalidPHA = false;
    OneBased<float, MaxScalers> LastBiases{};
    OneBased<int16_t, MaxScalers> CurrentSlitSizes = AllOnes();
    OneBased<int16_t, MaxScalers> CurrentSlitPositions = AllOnes();
    OneBased<int16_t, MaxScalers> CurrentDetectorModes = AllOnes();

  private:
    // element 0 stays false/0: it belongs to no motor or scaler
    template <int N>
    static OneBased<bool, N> AllTrue() {
        OneBased<bool, N> a{};
        for (int i = 1; i <= N; ++i) a[i] = true;
        return a;
    }
    static OneBased<int16_t, MaxScalers> AllOnes() {
        OneBased<int16_t, MaxScalers> a{};
        for (int i = 1; i <= MaxScalers; ++i) a[i] = 1;
        return a;
    }
};

inline RealTimeState RealTime;

// The numbers in use, held to the sizes of the arrays above.
inline int MotorsInUse() { return std::clamp(NumberOfMotors(), 0, MaxMotors); }
inline int ScalersInUse() { return std::clamp(NumberOfScalers(), 0, MaxScalers); }
inline int SpectrometersInUse() {
    return std::clamp(static_cast<int>(Settings.NumberOfTunableSpecs), 0, MaxScalers);
}
inline int StageMotorsInUse() {
    return std::clamp(static_cast<int>(Settings.NumberOfStageMotors), 0, 4);
}
inline bool MotorInUse(int motor) { return motor >= 1 && motor <= MotorsInUse(); }
inline bool ScalerInUse(int scaler) { return scaler >= 1 && scaler <= ScalersInUse(); }
inline bool SpectrometerInUse(int spectrometer) {
    return spectrometer >= 1 && spectrometer <= SpectrometersInUse();
}
// The motor number of stage axis 0..3 (X, Y, Z, W).
inline int16_t StageMotor(int axis) {
    switch (axis) {
        case 0:
            return Settings.XMotor;
        case 1:
            return Settings.YMotor;
        case 2:
            return Settings.ZMotor;
        default:
            return Settings.WMotor;
    }
}
// The rotating holder: the fourth stage motor, when there are four.
inline bool IsRotationMotor(int motor) {
    return StageMotorsInUse() == 4 && motor == Settings.WMotor;
}
