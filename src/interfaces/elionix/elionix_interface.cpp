/*
 * Drives one Elionix spectrometer through the eliwds library. Each public call runs inside
 * RunDriverProcedure, checks that the open has finished (ElionixReady in the shared Elionix
 * state), makes its library calls and reports a negative status as an instrument failure under its
 * own procedure name. The open must come first: it resets the state, opens the counter-timer,
 * initializes spectrometer, amplifier, crystal and slit, loads a Rowland value for every crystal
 * slot, sets the first crystal's circle and unit factor, and checks the vacuum. Position is never
 * read back from the library; a status poll takes the last target sent as the position.
 */
#include "interfaces/elionix/elionix_interface.h"

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/driver_services.h"
#include "interfaces/elionix/eliwds_library.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

constexpr int kReferenceCrystal = 3;  // the 2d the unit factors are relative to
constexpr double kThousandths = 1000.0;
constexpr double kPhaSteps = 102.3;  // library steps a volt
// The elapsed time reported while a count runs if the clock shows no time passed yet, so a running
// count never reports zero seconds.
constexpr float kShortestTime = 0.0001f;
constexpr float kClosingPosition = 250.0f;
// Negative statuses that Winip, Wislit and Wssp give their own texts; -4 is picked out only for a
// move.
constexpr int32_t kGateValve = -1, kLimit = -2, kUserStop = -3, kOutOfRange = -4;

// Tunable spectrometers are numbered after the fixed ones: with 2 fixed spectrometers,
// spectrometer 1 is scaler 3.
int16_t ScalerOf(int16_t spectrometer) { return Settings.NumberOfFixedSpecs + spectrometer; }

QString Signed(int32_t code) { return NumberText(code); }

void Fail(const char* procedure, const QString& text) { ReportInstrumentFailure(procedure, text); }

// Reports the failure itself, so a caller only has to return on false.
bool Ready(const char* procedure) {
    if (Elionix.ElionixReady) return true;
    Fail(procedure, "Elionix interface is not initialized");
    return false;
}

// A status of the library: negative is the failure `text` + its code.
bool StatusOk(const char* procedure, int32_t status, const QString& text) {
    if (status >= 0) return true;
    Fail(procedure, text + Signed(status));
    return false;
}

// The texts of a spectrometer or slit status that tells its failures apart.
QString MotionFailureText(int32_t status, const QString& suffix, const QString& unknown) {
    switch (status) {
        case kGateValve:
            return "Gate valve error" + suffix;
        case kLimit:
            return "Limit error" + suffix;
        case kUserStop:
            return "Users stop" + suffix;
        default:
            return unknown + Signed(status);
    }
}

QString NotValidText(const QString& crystal, int16_t spectrometer) {
    return "Crystal " + crystal + " is not valid for spectrometer " + Signed(spectrometer);
}

// Library positions are in thousandths: 123.4567 becomes round(123456.7) = 123457.
int32_t Thousandths(float value) { return RoundToInt32(double(value) * kThousandths); }

// Sets the Rowland circle of the crystal in slot `slot`.
bool SetRowland(const char* procedure, int16_t slot) {
    // The Rowland value goes out scaled by 1000, as positions are: a value of 200 is sent as
    // 200000.
    return StatusOk(procedure, Eliwds().Wrowl(Elionix.ElionixRowlandValues[slot] * 1000),
                    "Rowland circle error returned from Elionix interface, ");
}

// Step 7 of the open: every crystal of the spectrometer has a Rowland value.
bool LoadCrystals() {
    constexpr const char* kProcedure = "ElionixInitInterface";
    const int16_t scaler = ScalerOf(1);
    // Each name must be known to the scaler and also have a Rowland value; the first one that
    // fails stops the loop and fails the open. Values are stored by slot, and
    // ElionixUpdateConversion divides by them.
    for (int16_t slot = 1; slot <= Tables.NumberOfCrystals[scaler]; ++slot) {
        const QString name = Tables.ScalerCrystalNames[scaler][slot];
        const int16_t found = MiscGetCrystalIndex(scaler, name);
        if (Shell.ErrorFlag) return false;
        if (found == 0) {
            Fail(kProcedure, NotValidText(name, 1));
            return false;
        }
        const int32_t value = ElionixRowlandValueOf(name);
        if (value == 0) {
            Fail(kProcedure, "Crystal " + name +
                                 " has no valid Rowland circle value (must be LIF, PET, TAP or LSM)");
            return false;
        }
        Elionix.ElionixRowlandValues[slot] = value;
    }
    return true;
}

void OpenSpectrometer() {
    constexpr const char* kProcedure = "ElionixInitInterface";
    // Spectrometer, amplifier, crystal and slit are initialized in that order; a failure returns
    // at once and leaves the later steps undone.
    const int32_t spectrometer = Eliwds().Winip();
    if (spectrometer < 0)
        return Fail(kProcedure, MotionFailureText(spectrometer, "",
                                                  "Unknown error initializing the spectrometer, "));
    if (Shell.DebugMode) IOWriteLog("Spectrometer initialized");
    if (!StatusOk(kProcedure, Eliwds().Winix(), "Unknown error initializing the amplifier, "))
        return;
    if (Shell.DebugMode) IOWriteLog("Amplifier initialized");
    if (!StatusOk(kProcedure, Eliwds().Winic(), "Unknown error initializing the crystal, ")) return;
    if (Shell.DebugMode) IOWriteLog("Crystal initialized");

    const int16_t scaler = ScalerOf(1);
    const QString first = Tables.ScalerCrystalNames[scaler][1];
    // The first crystal and a Rowland position of 200 are recorded as in place before the library
    // has been told of either.
    DriverNoteCrystalInPlace(1, first);
    DriverNoteRowlandPosition(1, 200.0f);

    const int32_t slit = Eliwds().Wislit();
    if (slit < 0)
        return Fail(kProcedure,
                    MotionFailureText(slit, " (slit)", "Unknown error initializing the slit, "));
    if (Shell.DebugMode) IOWriteLog("Slit initialized");
    DriverNoteDetectorSettings(scaler, 2, 1, 1);

    IOWriteLog("Loading spectrometer crystals");
    if (!LoadCrystals()) return;
    // The first crystal's slot is looked up after loading, so its Rowland value is set, and it
    // gives the circle and unit factor the spectrometer starts with.
    const int16_t slot = MiscGetCrystalIndex(scaler, first);
    if (Shell.ErrorFlag) return;
    if (!SetRowland("ElionixInterface", slot)) return;
    ElionixUpdateConversion(1, first);
    if (Shell.ErrorFlag) return;
    IOWriteLog("Spectrometer crystals loaded");

    // Checked last, so a bad vacuum fails the open after everything else has been set up.
    if (Eliwds().Wvacuum() < 0) return Fail("ElionixInterface", "Bad vacuum warning");
    IOWriteLog("Vacuum status Ok");
    IOWriteLog("Elionix DLL Spectrometer Interface Initialized");
}

}  // namespace

int32_t ElionixRowlandValueOf(const QString& crystal) {
    const QString name = crystal.trimmed().toUpper();
    if (name == "LIF" || name == "PET" || name == "TAP") return 200;
    if (name == "LSM") return 185;
    return 0;
}

void ElionixInitInterface() {
    constexpr const char* kProcedure = "ElionixInitInterface";
    RunDriverProcedure(kProcedure, [] {
        // what the interface cannot drive is refused before any library call
        // (fixed spectrometers and a W motor by the instrument layer, from
        // the driver's table)
        if (Settings.NumberOfTunableSpecs >= 2)
            return Fail(kProcedure, "The Elionix interface only supports one spectrometer");

        // Clears any earlier open: ElionixReady stays false until this open succeeds, and old
        // targets, Rowland values and last-sent slit and mode do not carry over.
        Elionix = ElionixState{};
        // succeeded() is called only at the end; every early return leaves the opening without it.
        InterfaceOpening opening;
        if (!opening.openCounterTimer()) return;
        IOWriteLog("Initializing Elionix DLL Interface");
        if (Settings.NumberOfTunableSpecs > 0) {
            // The library is not asked where the spectrometer stands; the position the program
            // last saved serves as both position and target.
            Elionix.ElionixPositions[1] = Elionix.ElionixTargets[1] = RealTime.MotorPositions[1];
            OpenSpectrometer();
            if (Shell.ErrorFlag) return;
        }
        Elionix.ElionixReady = true;
        opening.succeeded();
    });
}

void ElionixInitSpectrometer() {
    RunDriverProcedure("ElionixInitSpectrometer", [] {
        if (Settings.NumberOfTunableSpecs < 1) return;
        if (Shell.DebugMode) IOWriteLog("Moving Elionix spectrometer to known position...");
        // Moves to the saved position so the library and the program agree; positions are saved
        // only after the library accepts the move.
        ElionixMoveMotor(1, RealTime.MotorPositions[1]);
        if (Shell.ErrorFlag) return;
        DriverSaveCurrentPositions();
    });
}

void ElionixCloseInterface() {
    RunDriverProcedure("ElionixCloseInterface", [] {
        // The counter-timer is closed first, even when the interface never finished opening.
        CloseInterfaceCounterTimer();
        if (Shell.ErrorFlag) return;
        if (!Elionix.ElionixReady) return;
        IOWriteLog("Closing Elionix interface");
        if (Settings.NumberOfTunableSpecs > 0) {
            if (Shell.DebugMode)
                IOWriteLog("Setting detector mode to " + Tables.DetectorModeNames[ScalerOf(1)][1]);
            // Kind 3 sets detector mode 1 (sent to the library as 0) before parking.
            ElionixSetDetector(3, 1, 1, 1, 1);
            if (Shell.ErrorFlag) return;
            if (Shell.DebugMode) IOWriteLog("Moving spectrometer to 250");
            // Parks at 250; the status poll after it copies that target into ElionixPositions,
            // which is then recorded and saved as the motor position.
            ElionixMoveMotor(1, kClosingPosition);
            if (Shell.ErrorFlag) return;
            ElionixGetMotorStatus(1);
            if (Shell.ErrorFlag) return;
            DriverNoteMotorPosition(1, Elionix.ElionixPositions[1]);
            DriverSaveCurrentPositions();
            if (Shell.ErrorFlag) return;
        }
        Elionix.ElionixReady = false;
    });
}

void ElionixMoveMotor(int16_t spectrometer, float target) {
    constexpr const char* kProcedure = "ElionixMoveMotor";
    RunDriverProcedure(kProcedure, [&] {
        if (!Elionix.ElionixReady)
            return Fail(kProcedure, "Elionix interface is not initialzed");
        // Only a move the library accepts updates ElionixTargets, so a refused move leaves the old
        // target in place.
        const int32_t status = Eliwds().Wssp(Thousandths(target));
        if (status < 0) {
            if (status == kOutOfRange) return Fail(kProcedure, "Out of range error");
            return Fail(kProcedure, MotionFailureText(status, "",
                                                      "Unknown error moving the spectrometer, "));
        }
        Elionix.ElionixTargets[spectrometer] = target;
    });
}

bool ElionixGetMotorStatus(int16_t spectrometer) {
    constexpr const char* kProcedure = "ElionixGetMotorStatus";
    return RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return false;
        // Motion is not read from the library: the poll reports done at once and takes the target
        // as the position.
        Elionix.ElionixPositions[spectrometer] = Elionix.ElionixTargets[spectrometer];
        return true;
    });
}

float ElionixGetMotorPosition(int16_t spectrometer) {
    constexpr const char* kProcedure = "ElionixGetMotorPosition";
    return RunDriverProcedure(kProcedure, [&] {
        // The position the last status poll set, or 0 when the interface is not open.
        if (!Ready(kProcedure)) return 0.0f;
        return Elionix.ElionixPositions[spectrometer];
    });
}

void ElionixChangeCrystal(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kProcedure = "ElionixChangeCrystal";
    RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return;
        const int16_t slot = MiscGetCrystalIndex(ScalerOf(spectrometer), crystal);
        if (Shell.ErrorFlag) return;
        if (slot == 0) return Fail(kProcedure, NotValidText(crystal, spectrometer));
        // Order matters: the crystal changes, then the circle is set for the new slot, then the
        // unit factor follows its Rowland value; a failure at any step skips the later ones.
        if (!StatusOk(kProcedure, Eliwds().Wccr(slot),
                      "Crystal change error returned from Elionix interface, "))
            return;
        if (!SetRowland(kProcedure, slot)) return;
        ElionixUpdateConversion(spectrometer, crystal);
    });
}

bool ElionixGetCrystalStatus(int16_t spectrometer) {
    constexpr const char* kProcedure = "ElionixGetCrystalStatus";
    return RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return false;
        int32_t slot = 0, complete = 0;
        // The slot read back is not used; only complete == 1 counts as done, so any other value
        // leaves the change running.
        if (!StatusOk(kProcedure, Eliwds().Wccrs(slot, complete),
                      "Status error returned from Elionix interface, "))
            return false;
        (void)spectrometer;
        return complete == 1;
    });
}

void ElionixGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    // Taken from the program's own record, not from the library.
    RunDriverProcedure("ElionixGetCrystalPosition",
                       [&] { crystal = RealTime.CurrentCrystals[spectrometer]; });
}

void ElionixUpdateConversion(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kProcedure = "ElionixUpdateConversion";
    RunDriverProcedure(kProcedure, [&] {
        const int16_t slot = MiscGetCrystalIndex(ScalerOf(spectrometer), crystal);
        if (Shell.ErrorFlag) return;
        if (slot == 0) return Fail(kProcedure, NotValidText(crystal, spectrometer));
        // a slot without a Rowland value gives no factor, which is refused
        const double factor =
            double(Tables.Crystal2d[kReferenceCrystal]) / 2.0 / Elionix.ElionixRowlandValues[slot];
        // Example: if crystal 3's 2d is 8.0 and the slot's Rowland value is 200, the factor is 8.0
        // / 2 / 200 = 0.02.
        DriverSetMotorUnitFactor(kProcedure, spectrometer, static_cast<float>(factor));
    });
}

void ElionixMoveRowland(int16_t spectrometer, float position) {
    constexpr const char* kProcedure = "ElionixMoveRowland";
    RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return;
        (void)spectrometer;
        // Unlike SetRowland, which sends a slot's stored value, this sends a position in the
        // spectrometer's units, scaled to thousandths; a failed status is only reported.
        StatusOk(kProcedure, Eliwds().Wrowl(Thousandths(position)),
                 "Move Rowland error returned from Elionix interface, ");
    });
}

void ElionixSetDetector(int16_t kind, int16_t scaler, int16_t slitSize, int16_t slitPosition,
                        int16_t detectorMode) {
    constexpr const char* kProcedure = "ElionixSetDetector";
    RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return;
        (void)scaler;
        // Kinds 1 and 3 send a slit size or detector mode only when it differs from the last one
        // sent, and record it only after the library accepts it; kind 2 only records; other kinds
        // do nothing.
        switch (kind) {
            case 1:
                if (slitSize == Elionix.ElionixSlitSize) return;
                if (!StatusOk(kProcedure, Eliwds().Wslit(slitSize),
                              "Status (slit) error returned from Elionix interface, "))
                    return;
                Elionix.ElionixSlitSize = slitSize;
                return;
            case 2:
                Elionix.ElionixSlitPosition = slitPosition;  // no call: the slit has no positions
                return;
            case 3:
                if (detectorMode == Elionix.ElionixDetectorMode) return;
                // The library counts modes from 0 and the program from 1, so mode 1 goes out as 0.
                if (!StatusOk(kProcedure, Eliwds().Whvof(detectorMode - 1),
                              "Status (mode) error returned from Elionix interface, "))
                    return;
                Elionix.ElionixDetectorMode = detectorMode;
                return;
            default:
                return;
        }
    });
}

void ElionixSetPHAParameters(int16_t, float baseline, float window, float gain, float bias,
                             int16_t, float) {
    constexpr const char* kProcedure = "ElionixSetPHAParameters";
    RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return;
        // Baseline and window in volts become library steps: 1.5 V gives round(153.45) = 153. This
        // is skipped without PHA hardware; gain and bias depend only on PHAGainBiasPresent.
        if (Settings.PHAHardwarePresent &&
            !StatusOk(kProcedure,
                      Eliwds().Wsph(RoundToInt32(double(baseline) * kPhaSteps),
                                    RoundToInt32(double(window) * kPhaSteps)),
                      "Baseline/window error returned from Elionix interface, "))
            return;
        if (!Settings.PHAGainBiasPresent) return;
        // Bias goes before gain, and a failed bias keeps the gain from being sent.
        if (!StatusOk(kProcedure, Eliwds().Wshv(RoundToInt32(bias)),
                      "Bias (hv) error returned from Elionix interface, "))
            return;
        StatusOk(kProcedure, Eliwds().Wsag(RoundToInt32(gain)),
                 "Gain error returned from Elionix interface, ");
    });
}

void ElionixStartCounts(int16_t, float countTime, int32_t) {
    constexpr const char* kProcedure = "ElionixStartCounts";
    RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return;
        if (!StatusOk(kProcedure, Eliwds().Wmsr_Start(countTime),
                      "Status error returned from Elionix interface, "))
            return;
        // Taken only once the library has accepted the start; ElionixGetCounts measures the
        // elapsed time from it.
        Elionix.ElionixCountStartTime = Clock::now();
        Elionix.ElionixCountTime = countTime;
    });
}

bool ElionixGetCounts(int16_t, float& counts, float& countTime) {
    constexpr const char* kProcedure = "ElionixGetCounts";
    return RunDriverProcedure(kProcedure, [&] {
        if (!Ready(kProcedure)) return false;
        int32_t read = 0;
        // A non-negative read means the count is done; a negative one counts as still running, not
        // as a failure, and the counts read are returned either way.
        const bool done = Eliwds().Wmsr_Read(read) >= 0;
        counts = static_cast<float>(read);
        if (done) {
            countTime = Elionix.ElionixCountTime;
        } else {
            // Seconds since the start: a count started at 10.0 and read at 12.5 gives 2.5.
            countTime = static_cast<float>(Clock::now() - Elionix.ElionixCountStartTime);
            if (countTime == 0.0f) countTime = kShortestTime;
        }
        return done;
    });
}

void ElionixFilamentStandby(int16_t) {
    // No library call is made; only the open check runs, so a standby on an unopened interface
    // reports a failure.
    RunDriverProcedure("ElionixFilamentStandby", [] { Ready("ElionixFilamentStandby"); });
}
