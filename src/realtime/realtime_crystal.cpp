/*
 * Commands crystal changes on tunable spectrometers and reads back which crystal each one holds. A
 * change is checked in order (pacing, spectrometer number, blank name, crystal lookup, flip
 * position) before the configured driver is told, and only then does the name go into
 * TargetCrystals. RealTimeGetCrystalStatus is polled afterwards and copies the target into
 * CurrentCrystals once the driver reports the change finished, so a change needs the two calls in
 * that order. Every step reports failure through Shell.ErrorFlag and is checked at once, so the
 * first failure ends the operation.
 */
#include "config/misc_lookup.h"
#include "realtime/dispatch.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_motion.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

using namespace realtime;

namespace {

// Whether the spectrometer stands where its crystal flipper can turn: flag 2
// at the flip position, 3 at or above it, 4 at or below it (within the
// motor's tolerance); flag 1 anywhere.
bool InFlipPosition(int16_t spectrometer, int16_t scaler) {
    // Flags 3 and 4 scale the tolerance by the flip position, making a relative band: with flip
    // 20000 and tolerance 0.001, flag 3 accepts any position from 19980 up.
    const float position = RealTime.MotorPositions[spectrometer];
    const float flip = Tables.CrystalFlipPositions[scaler];
    const float tolerance = Tables.MotorTolerances[spectrometer];
    switch (Tables.CrystalFlipFlags[scaler]) {
        case 2:
            return MiscDifferenceIsSmall(position, flip, tolerance);
        case 3:
            return position >= flip - tolerance * flip;
        case 4:
            return position <= flip + tolerance * flip;
        default:
            return true;
    }
}

}  // namespace

void RealTimeChangeCrystal(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kOperation = "RealTimeChangeCrystal";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!SpectrometerInUse(spectrometer)) return Refuse(kOperation, "Invalid motor number");
        const QString s = NumberText(int(spectrometer));
        if (crystal.trimmed().isEmpty())
            return Refuse(kOperation, "Crystal name on spectrometer " + s + " is blank");
        // Scalers number the fixed spectrometers first, so with 2 fixed spectrometers tunable
        // spectrometer 1 is scaler 3; the crystal and flip tables are indexed by scaler.
        const int16_t scaler = Settings.NumberOfFixedSpecs + spectrometer;
        const int16_t index = MiscGetCrystalIndex(scaler, crystal);
        if (Shell.ErrorFlag) return;
        // An index of 0 means the lookup did not find the name among that scaler's crystals.
        if (index == 0)
            return Refuse(kOperation,
                          "Crystal " + crystal + " is not a valid crystal for spectrometer " + s);

        // a spectrometer without a flipper has its crystal fixed: nothing to command
        if (Tables.CrystalFlipFlags[scaler] > 0) {
            if (!InFlipPosition(spectrometer, scaler))
                return Refuse(kOperation,
                              "Spectrometer " + s + " is not in a valid crystal flip position");
            // A driver without a ChangeCrystal entry is skipped, and the change is still recorded
            // as the target.
            if (const InterfaceDriver& driver = ConfiguredDriver(); driver.ChangeCrystal) {
                CallDriver(DriverOperation::ChangeCrystal, driver.ChangeCrystal, spectrometer,
                           crystal);
                if (Shell.ErrorFlag) return;
            }
        }

        // Recorded only after every check passed; a spectrometer without a flipper gets a target
        // too, which the status poll then copies.
        RealTime.TargetCrystals[spectrometer] = crystal;
        DebugLog([&] { return "Changing crystal on spectrometer " + s + " to " + crystal; });
    });
}

void RealTimeGetCrystalStatus(int16_t spectrometer, bool& done) {
    constexpr const char* kOperation = "RealTimeGetCrystalStatus";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        done = false;
        if (!PaceCommands()) return;
        if (!SpectrometerInUse(spectrometer)) return Refuse(kOperation, "Invalid motor number");
        bool changed = true;
        // With no GetCrystalStatus entry the change counts as finished at the first poll.
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.GetCrystalStatus) {
            changed = CallDriver(DriverOperation::GetCrystalStatus, driver.GetCrystalStatus,
                                 spectrometer);
            if (Shell.ErrorFlag) return;
        }
        if (changed) RealTime.CurrentCrystals[spectrometer] = RealTime.TargetCrystals[spectrometer];
        done = changed;
    });
}

void RealTimeGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    constexpr const char* kOperation = "RealTimeGetCrystalPosition";
    RunOperation(kOperation, OnFailure::BeamOff, [&] {
        if (!PaceCommands()) return;
        if (!ScalerInUse(spectrometer)) return Refuse(kOperation, "Bad motor number");
        // The driver writes into `crystal`; with no GetCrystalPosition entry the string keeps what
        // the caller passed, which for RealTimeGetAllPositions is the current crystal.
        if (const InterfaceDriver& driver = ConfiguredDriver(); driver.GetCrystalPosition)
            CallDriver(DriverOperation::GetCrystalPosition, driver.GetCrystalPosition, spectrometer,
                       crystal);
    });
}
