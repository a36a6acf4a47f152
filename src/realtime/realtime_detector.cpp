/*
 * Sets the pulse height analyser and the detector options of each scaler through the configured
 * driver, along with filament standby, link clearing and the conversion update. Each operation
 * paces commands and checks its arguments, refusing with a message before the driver is reached,
 * and every call that can fail is followed by a Shell.ErrorFlag check so the first failure ends
 * the operation. Detector state is kept per scaler in CurrentSlitSizes, CurrentSlitPositions and
 * CurrentDetectorModes: RealTimeSetDetector resolves names to indexes, hands each present option
 * to RealTimeSetDetector2 and records it, and ResetCurrentDetectorSettings puts all three back to
 * index 1. The last bias of each scaler is kept so that a bias change can wait for the detector to
 * settle.
 */
#include "realtime/realtime_detector.h"

#include "config/misc_lookup.h"
#include "realtime/detector_exchange.h"
#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_beam.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/number_format.h"

using namespace realtime;

namespace {

// One detector option of a scaler: whether the instrument has it, its name
// and index, and how it is changed (DETECTORS.DAT).
struct DetectorOption {
    int16_t kind;  // 1 slit size, 2 slit position, 3 detector mode
    // False when the instrument lacks the option; it is then neither looked up nor sent, and its
    // current index goes to the driver unchanged.
    bool present;
    QString name;
    // Filled by the name lookup; 0 means the name is not in the scaler's table.
    int16_t index = 0;
    int16_t exchangeFlag = 0;  // 2: only at the exchange position
    // Where the spectrometer is parked while an exchange-only option changes, with its Rowland
    // value there.
    float exchangePosition = 0.0f;
    float exchangeRowland = 0.0f;
};

}  // namespace

// Types 5 and 6 top out at 5 V and every other type at 10 V, and PHA hardware type 1 doubles it:
// type 5 with hardware type 1 gives 10 V.
float MaxPHAVoltage() {
    const int type = Settings.InterfaceType;
    float voltage = (type == 5 || type == 6) ? 5.0f : 10.0f;
    if (Settings.PHAHardwareType == 1) voltage *= 2.0f;
    return voltage;
}

void RealTimeSetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                              int16_t mode, float deadtime) {
    constexpr const char* kOperation = "RealTimeSetPHAParameters";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!Settings.PHAHardwarePresent) return;
        if (!PaceCommands()) return;
        if (!ScalerInUse(scaler)) return Refuse(kOperation, "Scaler number out of range");
        // Every value is range-checked first, so a bad value reaches neither the warning nor the
        // driver; mode may be only -1 or 0.
        const bool inRange = baseline >= 0 && baseline <= 15 && window >= 0 && window <= 15 &&
                             gain >= 0 && gain <= 1000 && bias >= 0 && bias <= 2000 &&
                             (mode == -1 || mode == 0) && deadtime >= 0 && deadtime <= 0.000099f;
        if (!inRange) return Refuse(kOperation, "PHA parameter out of range");

        if (!RealTime.IgnoreInvalidPHA) {
            const float maximum = MaxPHAVoltage();
            QString joint;
            // Hardware type 0 limits the sum: baseline 4 plus window 2 is 6, which is over a 5 V
            // maximum. Hardware type 1 limits each value on its own, so the same pair passes
            // against 10 V.
            if (Settings.PHAHardwareType == 0 && baseline + window > maximum)
                joint = " + window of ";
            else if (Settings.PHAHardwareType == 1 && (baseline > maximum || window > maximum))
                joint = " or window of ";
            if (!joint.isEmpty()) {
                const int answer = IOMsgBox(
                    "Warning- PHA baseline of " + NumberText(baseline) + joint +
                        NumberText(window) + " is greater than " + NumberText(maximum) + ". " +
                        "Do you want to ignore this invalid PHA condition for this run?",
                    MsgBox::YesNo | MsgBox::Question, "RealtimeSetPHAParameters");
                if (answer != MsgBox::Yes) {
                    // the settings were refused: the beam goes off as for any failure
                    RealTimeFaraday(1);
                    Shell.ErrorFlag = true;
                    return;
                }
                // From here on the voltage check is skipped on every call while IgnoreInvalidPHA
                // stays set.
                RealTime.IgnoreInvalidPHA = true;
            }
        }

        DebugLog([&] {
            return "Setting scaler " + NumberText(int(scaler)) +
                   " PHA (BWGBMD): " + NumberText(baseline) + NumberText(window) +
                   NumberText(gain) + " " + NumberText(bias) + NumberText(int(mode)) +
                   NumberText(deadtime);
        });
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.SetPHAParameters) {
            CallDriver(DriverOperation::SetPHAParameters, driver.SetPHAParameters, scaler, baseline,
                       window, gain, bias, mode, deadtime);
            // A driver failure returns before LastBiases is updated, so the next call still
            // compares against the last bias that was set successfully.
            if (Shell.ErrorFlag) return;
        }

        // a detector needs time to settle after a change of its bias
        const float lastBias = RealTime.LastBiases[scaler];
        // Recorded before the wait. The wait happens only when a previous bias was positive and
        // differs: going from 0 to 1700 gives no wait, going from 1700 to 1650 waits
        // BiasChangeDelay.
        RealTime.LastBiases[scaler] = bias;
        if (bias != lastBias && lastBias > 0) MiscDelay(Settings.BiasChangeDelay, Clock::now());
    });
}

void RealTimeSetDetector2(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                          int16_t detectorMode) {
    constexpr const char* kOperation = "RealTimeSetDetector2";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        // Unlike the other operations it does not pace commands; RealTimeSetDetector, which calls
        // it, has already paced once for the whole change.
        if (!ScalerInUse(scaler)) return Refuse(kOperation, "Bad scaler number");
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.SetDetector)
            CallDriver(DriverOperation::SetDetector, driver.SetDetector, kind, scaler, slitSize,
                       slitPosition, detectorMode);
    });
}

void RealTimeSetDetector(int16_t scaler, const QString& slitSize, const QString& slitPosition,
                         const QString& detectorMode) {
    constexpr const char* kOperation = "RealTimeSetDetector";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!ScalerInUse(scaler)) return Refuse(kOperation, "Bad scaler number");

        // Listed in the order of kind numbers 1, 2, 3, so that options[kind - 1] and badTexts[kind
        // - 1] line up.
        DetectorOption options[3] = {
            {1, Settings.DetectorSlitSizePresent, slitSize, 0, Tables.SlitSizeExchangeFlags[scaler],
             Tables.SlitSizeExchangePositions[scaler], Tables.SlitSizeExchangeRowlands[scaler]},
            {2, Settings.DetectorSlitPositionPresent, slitPosition, 0,
             Tables.SlitPositionExchangeFlags[scaler], Tables.SlitPositionExchangePositions[scaler],
             Tables.SlitPositionExchangeRowlands[scaler]},
            {3, Settings.DetectorModePresent, detectorMode, 0,
             Tables.DetectorModeExchangeFlags[scaler], Tables.DetectorModeExchangePositions[scaler],
             Tables.DetectorModeExchangeRowlands[scaler]},
        };
        const char* const badTexts[3] = {"Bad slit size on scaler ", "Bad slit position on scaler ",
                                         "Bad detector mode on scaler "};
        // All names are looked up before any hardware is touched, so one bad name refuses the
        // whole change with nothing altered.
        for (DetectorOption& option : options) {
            if (!option.present) continue;
            switch (option.kind) {
                case 1:
                    option.index = MiscGetSlitSizeIndex(scaler, option.name);
                    break;
                case 2:
                    option.index = MiscGetSlitPositionIndex(scaler, option.name);
                    break;
                default:
                    option.index = MiscGetDetectorModeIndex(scaler, option.name);
                    break;
            }
            if (Shell.ErrorFlag) return;
            if (option.index == 0)
                return Refuse(kOperation, QString::fromLatin1(badTexts[option.kind - 1]) +
                                              NumberText(int(scaler)) + ", " + option.name);
        }

        // Zero for the last fixed spectrometer and below zero for the others: with 2 fixed, scaler
        // 2 gives 0 and never goes to an exchange position.
        const int16_t spectrometer = scaler - Settings.NumberOfFixedSpecs;
        // The driver gets all three indexes on each call; an option the instrument lacks passes
        // its current index so that it stays as it is.
        const int16_t indexes[3] = {
            options[0].present ? options[0].index : RealTime.CurrentSlitSizes[scaler],
            options[1].present ? options[1].index : RealTime.CurrentSlitPositions[scaler],
            options[2].present ? options[2].index : RealTime.CurrentDetectorModes[scaler]};
        for (const DetectorOption& option : options) {
            if (!option.present) continue;
            const bool exchange = option.exchangeFlag == 2 && spectrometer > 0;
            float parkedPosition = 0.0f;
            float parkedRowland = 0.0f;
            if (exchange) {
                // The present position and Rowland value are saved so that the spectrometer can
                // return to them after the option changes.
                DetectorExchangeSaveCurrent(spectrometer, parkedPosition, parkedRowland);
                if (Shell.ErrorFlag) return;
                DetectorExchangeMove(spectrometer, option.exchangePosition, option.exchangeRowland);
                if (Shell.ErrorFlag) return;
            }
            RealTimeSetDetector2(option.kind, scaler, indexes[0], indexes[1], indexes[2]);
            if (Shell.ErrorFlag) return;
            // the detector has the option now, whether or not the move back succeeds
            if (option.kind == 1) RealTime.CurrentSlitSizes[scaler] = option.index;
            if (option.kind == 2) RealTime.CurrentSlitPositions[scaler] = option.index;
            if (option.kind == 3) RealTime.CurrentDetectorModes[scaler] = option.index;
            if (exchange) {
                DetectorExchangeMove(spectrometer, parkedPosition, parkedRowland);
                if (Shell.ErrorFlag) return;
            }
        }

        if (options[0].present) RealTime.CurrentSlitSizes[scaler] = options[0].index;
        if (options[1].present) RealTime.CurrentSlitPositions[scaler] = options[1].index;
        if (options[2].present) RealTime.CurrentDetectorModes[scaler] = options[2].index;
        DebugLog([&] {
            return "Detector set (SPM): " + slitSize + ", " + slitPosition + ", " + detectorMode;
        });
    });
}

void RealTimeFilamentStandby(int16_t mode) {
    constexpr const char* kOperation = "RealTimeFilamentStandby";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        // Checked before the driver lookup, so a bad mode is refused even when the driver has no
        // FilamentStandby entry.
        if (mode != 1 && mode != 2)
            return Refuse(kOperation, "Bad mode parameter, must be 1 for on or 2 for off");
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.FilamentStandby)
            CallDriver(DriverOperation::FilamentStandby, driver.FilamentStandby, mode);
    });
}

void RealTimeStringClear() {
    RunOperation("RealTimeStringClear", OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.StringClear) {
            CallDriver(DriverOperation::StringClear, driver.StringClear);
            if (Shell.ErrorFlag) return;
        }
        // Logged whether or not the driver had a StringClear entry.
        DebugLog([] { return QStringLiteral("Serial buffers clear"); });
    });
}

void RealTimeUpdateConversion(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kOperation = "RealTimeUpdateConversion";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!SpectrometerInUse(spectrometer)) return Refuse(kOperation, "Bad motor number");
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.UpdateConversion)
            CallDriver(DriverOperation::UpdateConversion, driver.UpdateConversion, spectrometer,
                       crystal);
    });
}

void ResetCurrentDetectorSettings() {
    // Scaler arrays are used from 1 to MaxScalers; slot 0 is not touched.
    for (int scaler = 1; scaler <= MaxScalers; ++scaler) {
        RealTime.CurrentSlitSizes[scaler] = 1;
        RealTime.CurrentSlitPositions[scaler] = 1;
        RealTime.CurrentDetectorModes[scaler] = 1;
    }
}
