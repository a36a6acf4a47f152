/*
 * Builds the scriptable fake driver tables and the shared setup for the instrument-layer tests.
 * Every driver lambda in table goes through call, which logs the call text, records
 * Shell.HardwareBusy and tells onCall, then throws or returns false when the name is in throwing
 * or failing. The lambdas hand back the fake's canned answers only after a true return. tableFor
 * and stageTable start from the full table and clear what the interface type or a stage controller
 * lacks. SetUp resets program state, installs the manual clock and a small instrument, then puts
 * the fake on type 2 through UseInterface.
 */
#include "instrument_fixture.h"

#include "realtime/operation_matrix.h"
#include "shell/number_format.h"

// The space and arguments are appended only when arguments is non-empty, so "StopAllCounters" is
// logged with no trailing space. throwing is checked before failing, so a name in both sets
// throws. A failing call reports through ReportFailure and returns false, which the answering
// lambdas use to skip their canned values.
bool FakeInstrument::call(const QString& tag, const QString& name, const QString& arguments) {
    calls << (tag + name + (arguments.isEmpty() ? QString() : " " + arguments));
    busyDuringCall << Shell.HardwareBusy;
    if (onCall) onCall(name);
    if (throwing.contains(name)) throw RuntimeFailure("Device I/O error");
    if (failing.contains(name)) {
        ReportFailure("Fake" + name, "the instrument refused " + name);
        return false;
    }
    return true;
}

InterfaceDriver FakeInstrument::table(const QString& tag) {
    // QString::number keeps six significant digits, so 40.2f logs as 40.2 and 4.0f as 4; the
    // tests' expected strings depend on this form.
    auto n = [](double v) { return QString::number(v); };
    InterfaceDriver d;
    // Each lambda copies tag and n and captures this, so the returned table keeps calling this
    // FakeInstrument; the fixture holds it through the shared_ptr fake.
    d.InitInterface = [=, this] { call(tag, "InitInterface"); };
    d.CloseInterface = [=, this] { call(tag, "CloseInterface"); };
    d.StartCounts = [=, this](int16_t scaler, float time, int32_t max, int16_t channel,
                              const SampleSetup&) {
        call(tag, "StartCounts", n(scaler) + " " + n(time) + " " + n(max) + " " + n(channel));
    };
    // A failed call returns false and leaves c and t untouched; otherwise they get counts and
    // countTime and the result is countsDone.
    d.GetCounts = [=, this](int16_t scaler, float& c, float& t, int16_t) {
        if (!call(tag, "GetCounts", n(scaler))) return false;
        c = counts;
        t = countTime;
        return countsDone;
    };
    d.StopAllCounters = [=, this] { call(tag, "StopAllCounters"); };
    d.MoveMotor = [=, this](int16_t motor, float target) {
        call(tag, "MoveMotor", n(motor) + " " + n(target));
    };
    d.MoveStageMotors = [=, this](int16_t mode, float x, float y, float z, float w) {
        call(tag, "MoveStageMotors", n(mode) + " " + n(x) + " " + n(y) + " " + n(z) + " " + n(w));
    };
    // A failing call reads as not done, the same as motorDone being false.
    d.GetMotorStatus = [=, this](int16_t motor) {
        return call(tag, "GetMotorStatus", n(motor)) && motorDone;
    };
    // A failed read returns 0 without consulting position.
    d.GetMotorPosition = [=, this](int16_t motor) {
        if (!call(tag, "GetMotorPosition", n(motor))) return 0.0f;
        return position(motor);
    };
    // On failure the four outputs keep whatever the caller passed in.
    d.GetStageMotorPositions = [=, this](float& x, float& y, float& z, float& w) {
        if (!call(tag, "GetStageMotorPositions")) return;
        x = position(kX);
        y = position(kY);
        z = position(kZ);
        w = position(kW);
    };
    d.StopAllMotors = [=, this] { call(tag, "StopAllMotors"); };
    d.FreeAllMotors = [=, this] { call(tag, "FreeAllMotors"); };
    d.SetOperatingMode = [=, this](int16_t motor, int16_t mode) {
        call(tag, "SetOperatingMode", n(motor) + " " + n(mode));
    };
    // The explicit int16_t return type makes both branches agree, since the literal 0 is an int.
    d.GetOperatingMode = [=, this](int16_t motor) -> int16_t {
        return call(tag, "GetOperatingMode", n(motor)) ? operatingMode : 0;
    };
    d.GetVelocity = [=, this](int16_t motor) {
        return call(tag, "GetVelocity", n(motor)) ? velocity : 0.0f;
    };
    d.RecoverPositionRead = [=, this](int16_t motor, int attempt) {
        call(tag, "RecoverPositionRead", n(motor) + " " + n(attempt));
    };
    d.ChangeCrystal = [=, this](int16_t s, const QString& crystal) {
        call(tag, "ChangeCrystal", n(s) + " " + crystal);
    };
    d.GetCrystalStatus = [=, this](int16_t s) {
        return call(tag, "GetCrystalStatus", n(s)) && crystalDone;
    };
    // crystal is left unchanged when the call fails.
    d.GetCrystalPosition = [=, this](int16_t s, QString& crystal) {
        if (call(tag, "GetCrystalPosition", n(s))) crystal = crystalInPlace;
    };
    d.Faraday = [=, this](int16_t mode) { call(tag, "Faraday", n(mode)); };
    d.MoveRowland = [=, this](int16_t s, float position) {
        call(tag, "MoveRowland", n(s) + " " + n(position));
    };
    d.UpdateConversion = [=, this](int16_t s, const QString& crystal) {
        call(tag, "UpdateConversion", n(s) + " " + crystal);
    };
    d.SetPHAParameters = [=, this](int16_t scaler, float b, float w, float g, float v, int16_t mode,
                                   float dt) {
        call(tag, "SetPHAParameters",
             n(scaler) + " " + n(b) + " " + n(w) + " " + n(g) + " " + n(v) + " " + n(mode) + " " +
                 n(dt));
    };
    d.SetDetector = [=, this](int16_t kind, int16_t scaler, int16_t a, int16_t b, int16_t c) {
        call(tag, "SetDetector", n(kind) + " " + n(scaler) + " " + n(a) + " " + n(b) + " " + n(c));
    };
    d.FilamentStandby = [=, this](int16_t mode) { call(tag, "FilamentStandby", n(mode)); };
    d.StringClear = [=, this] { call(tag, "StringClear"); };
    return d;
}

// Walks every DriverOperation below Count and clears each one that OwnTableHasCall rejects for
// type, so the installed table has the same gaps that type's operation list gives.
InterfaceDriver FakeInstrument::tableFor(int type, const QString& tag) {
    InterfaceDriver d = table(tag);
    for (int i = 0; i < static_cast<int>(DriverOperation::Count); ++i) {
        const auto op = static_cast<DriverOperation>(i);
        if (!OwnTableHasCall(type, op)) ClearOperation(d, op);
    }
    return d;
}

// Same trimming as tableFor, with StageControllerHasCall choosing what stays.
InterfaceDriver FakeInstrument::stageTable(const QString& tag) {
    InterfaceDriver d = table(tag);
    for (int i = 0; i < static_cast<int>(DriverOperation::Count); ++i) {
        const auto op = static_cast<DriverOperation>(i);
        if (!StageControllerHasCall(op)) ClearOperation(d, op);
    }
    return d;
}

// RealTime and Tables are reset before the values below are written, and the drivers are reset
// before UseInterface installs the fake.
void InstrumentTest::SetUp() {
    ResetProgramState();
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    ResetInterfaceDrivers();
    // every wait ends after a few reads of the clock
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.05);

    ConfigSettings& s = Settings;
    s.ApplicationDirectory = folder.path() + "/";
    s.ProcessFlagsFile = folder.filePath("PROCESS.DAT");
    s.NumberOfFixedSpecs = 1;
    s.NumberOfTunableSpecs = 2;
    s.NumberOfStageMotors = 4;
    s.XMotor = kX;
    s.YMotor = kY;
    s.ZMotor = kZ;
    s.WMotor = kW;
    s.RealTimeInterval = 0.2f;

    // Index 0 is unused; 1 and 2 are the spectrometers and 3 to 6 are kX to kW. Each motor starts
    // mid-travel: spectrometer 1 at 60 + (260 - 60) / 2 = 160, W at 0.5 + 4 / 2 = 2.5.
    const char* labels[] = {"", "WDS 1", "WDS 2", "X", "Y", "Z", "W"};
    const float low[] = {0, 60, 60, 0, 0, 0, 0.5f};
    const float high[] = {0, 260, 260, 100, 100, 10, 4.5f};
    const float backlash[] = {0, 1000, 1000, 500, 500, 500, 0};
    const float tolerance[] = {0, 0.0002f, 0.0002f, 0.0005f, 0.0005f, 0.0005f, 0.1f};
    for (int m = 1; m <= 6; ++m) {
        Tables.MotorLabels[m] = labels[m];
        Tables.MotorLowLimits[m] = low[m];
        Tables.MotorHighLimits[m] = high[m];
        Tables.MotorBacklashes[m] = backlash[m];
        Tables.MotorTolerances[m] = tolerance[m];
        RealTime.MotorPositions[m] = low[m] + (high[m] - low[m]) / 2;
    }
    // Scaler 1 has one crystal and scalers 2 and 3 have two each; the names fill exactly those
    // slots.
    Tables.NumberOfCrystals = {0, 1, 2, 2};
    Tables.ScalerCrystalNames[1][1] = "LIF";
    Tables.ScalerCrystalNames[2][1] = "PET";
    Tables.ScalerCrystalNames[2][2] = "LIF";
    Tables.ScalerCrystalNames[3][1] = "TAP";
    Tables.ScalerCrystalNames[3][2] = "PET";
    Tables.FixedElementSymbols[1] = "Fe";
    Tables.FixedXraySymbols[1] = "ka";
    for (int scaler = 1; scaler <= 3; ++scaler) Tables.DefaultRowlandPositions[scaler] = 140;

    UseInterface(2);
}

// Removes the fake's tables and puts Clock back on the system clock so neither carries into the
// next test.
void InstrumentTest::TearDown() {
    ResetInterfaceDrivers();
    Clock::useSystem();
}

// ASSERT_TRUE records a fatal failure and returns from this helper, leaving InterfaceType
// unchanged. The default empty tag keeps log entries bare, as in "MoveMotor 1 100".
void InstrumentTest::UseInterface(int type) {
    ASSERT_TRUE(InstallInterfaceDriver(type, fake->tableFor(type)));
    Settings.InterfaceType = static_cast<int16_t>(type);
}
