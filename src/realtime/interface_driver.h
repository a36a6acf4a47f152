#pragma once
// What a driver offers the instrument layer: one table of operations per
// interface type. An operation the type lacks stays empty, and the dispatcher
// then makes no driver call for it. Drivers are plain tables so that tests can
// build a scriptable one from lambdas and make any call fail.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "realtime/sample_setup.h"

struct InterfaceDriver {
    // opening and closing the interface
    std::function<void()> InitInterface;
    std::function<void()> CloseInterface;

    // counting
    std::function<void(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                       const SampleSetup& sample)>
        StartCounts;
    // returns done; counts and countTime are the counts so far and their time
    std::function<bool(int16_t scaler, float& counts, float& countTime, int16_t channel)> GetCounts;
    std::function<void()> StopAllCounters;

    // motion
    std::function<void(int16_t motor, float target)> MoveMotor;
    // mode 1 leaves the rotation axis alone
    std::function<void(int16_t mode, float x, float y, float z, float w)> MoveStageMotors;
    std::function<bool(int16_t motor)> GetMotorStatus;
    std::function<float(int16_t motor)> GetMotorPosition;
    std::function<void(float& x, float& y, float& z, float& w)> GetStageMotorPositions;
    std::function<void()> StopAllMotors;
    std::function<void()> FreeAllMotors;
    std::function<void(int16_t motor, int16_t mode)> SetOperatingMode;
    std::function<int16_t(int16_t motor)> GetOperatingMode;
    std::function<float(int16_t motor)> GetVelocity;
    // a position read kept returning a position beyond the travel limits:
    // the driver's own attempt (1, 2, 3) to bring the controller round
    std::function<void(int16_t motor, int attempt)> RecoverPositionRead;

    // crystals
    std::function<void(int16_t spectrometer, const QString& crystal)> ChangeCrystal;
    std::function<bool(int16_t spectrometer)> GetCrystalStatus;
    std::function<void(int16_t spectrometer, QString& crystal)> GetCrystalPosition;

    // beam, detectors and the link
    std::function<void(int16_t mode)> Faraday;
    std::function<void(int16_t spectrometer, float position)> MoveRowland;
    std::function<void(int16_t spectrometer, const QString& crystal)> UpdateConversion;
    std::function<void(int16_t scaler, float baseline, float window, float gain, float bias,
                       int16_t mode, float deadtime)>
        SetPHAParameters;
    std::function<void(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                       int16_t detectorMode)>
        SetDetector;
    std::function<void(int16_t mode)> FilamentStandby;
    std::function<void()> StringClear;

    // Interfaces whose stage axes are driven by a separate stage controller:
    // motors above the spectrometers, and the stage operations, go to this
    // table while `StagePresent` says the stage controller is fitted; without
    // it they get no driver call.
    std::shared_ptr<InterfaceDriver> StageDriver;
    std::function<bool()> StagePresent;
};

// The operations a driver call can be made for; used by the table of which
// calls are guarded by HardwareBusy.
enum class DriverOperation {
    InitInterface,
    CloseInterface,
    StartCounts,
    GetCounts,
    StopAllCounters,
    MoveMotor,
    MoveStageMotors,
    GetMotorStatus,
    GetMotorPosition,
    GetStageMotorPositions,
    StopAllMotors,
    FreeAllMotors,
    SetOperatingMode,
    GetOperatingMode,
    GetVelocity,
    ChangeCrystal,
    GetCrystalStatus,
    GetCrystalPosition,
    StringClear,
    Faraday,
    MoveRowland,
    UpdateConversion,
    SetPHAParameters,
    SetDetector,
    FilamentStandby,
    Count
};
