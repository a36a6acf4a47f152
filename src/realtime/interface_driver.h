#pragma once
// What a driver offers the instrument layer: one table of operations per
// interface type. Which operations a type has a driver call for is data of
// its own (realtime/operation_matrix.h); a table that fills an operation its
// type lacks is refused when it is installed. An entry left empty makes no
// driver call. Drivers are plain tables so that tests can build a scriptable
// one from lambdas and make any call fail.
//
// Values a driver hands back go through reference arguments or the return
// value, never through the shared state: the instrument layer owns that.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "realtime/sample_setup.h"

enum class DriverReadiness { Opening, Ready, Failed };

struct InterfaceDriver {
    // What the interface cannot drive, declared by its driver and refused by
    // the instrument layer before the driver opens: a configuration with
    // fixed spectrometers ("The <Name> interface does not support FIXED
    // spectrometers") or with a W (rotation) motor ("... does not support a
    // W (rotation) motor"), each a warning titled `OpenProcedure`.
    QString Name;           // "TRACOR"
    QString OpenProcedure;  // "TRACORInitInterface"
    bool FixedSpectrometers = true;
    bool RotationAxis = true;

    // opening and closing the interface
    std::function<void()> InitInterface;
    std::function<void()> CloseInterface;
    // A driver that finishes opening in link events after InitInterface has
    // returned (logins, a first prompt, a reconnect) reports here how far it
    // is; the instrument layer waits for Ready, at most `ReadinessTimeout`
    // seconds and cancellable, before it sets the default state. Failed means
    // the driver has already shown its message. Empty: ready once
    // InitInterface returns.
    std::function<DriverReadiness()> Readiness;
    double ReadinessTimeout = 120.0;

    // The driver's quiet beam-off: the Faraday cup in (or the beam blanked)
    // at once, best effort, showing nothing and bounded by the time of one
    // short exchange. The foundation runs it before any failure of an
    // instrument operation is shown (shell/failure.h), so the beam is off the
    // sample while the message waits for its OK. Empty: the interface has
    // no beam of its own to put off.
    std::function<void()> BeamOff;

    // counting; a driver that counts for a different time than asked (a board
    // that takes 4 significant digits) hands the time it counts for back in
    // `countTime`
    std::function<void(int16_t scaler, float& countTime, int32_t maxCounts, int16_t channel,
                       const SampleSetup& sample)>
        StartCounts;
    // returns done; counts and countTime are the counts so far and their time
    std::function<bool(int16_t scaler, float& counts, float& countTime, int16_t channel)> GetCounts;
    std::function<void()> StopAllCounters;
    // the rates a simulated counter counts at on a channel (counts per second
    // at the nominal beam current): what the displays ask of an instrument
    // that has no x-rays of its own
    std::function<void(int16_t channel, float peakRate, float backgroundRate)> SetSimulatedRates;

    // motion
    std::function<void(int16_t motor, float target)> MoveMotor;
    // mode 1 leaves the rotation axis alone
    std::function<void(int16_t mode, float x, float y, float z, float w)> MoveStageMotors;
    std::function<bool(int16_t motor)> GetMotorStatus;
    std::function<float(int16_t motor)> GetMotorPosition;
    // the axes come in as the positions last known; an axis the driver does
    // not read stays as it is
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
    // `crystal` comes in as the crystal last known; a driver that cannot tell
    // leaves it unchanged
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

// The operations a driver call can be made for; the rows of the operation
// matrix and of the table of which calls are guarded by HardwareBusy.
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
    RecoverPositionRead,
    Readiness,
    SetSimulatedRates,
    Count
};
