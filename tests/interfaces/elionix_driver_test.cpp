// Interface type 8 over the simulated eliwds and EDAX stage libraries: the
// open with its refusals, checks and texts, the spectrometer's units after
// the crystal, detector settings, PHA scaling, counting times, the stage
// counts and models, and the routing of the stage motors to the stage.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/edax_stage/edax_stage.h"
#include "interfaces/edax_stage/simulated_stgctl.h"
#include "interfaces/elionix/elionix_interface.h"
#include "interfaces/elionix/simulated_eliwds.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "pump.h"
#include "test_support.h"

namespace {

// The motor numbers of the stage axes. Motor 1 is the spectrometer, and W is motor 5, past the
// three stage motors.
constexpr int16_t kX = 2, kY = 3, kZ = 4;

// Each test gets fresh state on a manual clock, with a simulated eliwds and a simulated stage
// library installed. The fixture keeps raw pointers to both so tests can script results and read
// the recorded calls.
class ElionixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder.isValid());
        Log.PendingLogText.clear();
        RealTime = RealTimeState{};
        Tables = ReferenceTables{};
        Elionix = ElionixState{};
        EdaxStage = EdaxStageState{};
        // Resets then re-registers the drivers so the interface-type-8 routing is in place for
        // each test.
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
        // The manual clock starts at 5000 s. Time moves only when a test advances it, or per read
        // once setAdvancePerRead is used.
        Clock::useManual(5000.0);
        // Both simulations read ProgramClockSeconds, so their moves and counts are timed by the
        // manual clock. Ownership goes to the library slot and the raw pointer stays valid while
        // that slot holds it.
        auto spectrometer = std::make_unique<SimulatedEliwds>(ProgramClockSeconds);
        eliwds = spectrometer.get();
        UseEliwdsLibrary(std::move(spectrometer));
        auto stage = std::make_unique<SimulatedStgctl>(ProgramClockSeconds);
        stgctl = stage.get();
        UseStgctlLibrary(std::move(stage));
        Configure();
    }
    void TearDown() override {
        Tables = ReferenceTables{};
        Clock::useSystem();
    }

    // One spectrometer with LIF, PET and TAP, the EDAX stage X, Y, Z.
    void Configure() {
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.UserDataDirectory = folder.path();
        Settings.ProcessFlagsFile = folder.filePath("PROCESS.DAT");
        Settings.InterfaceType = 8;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 1;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = kX;
        Settings.YMotor = kY;
        Settings.ZMotor = kZ;
        Settings.WMotor = 5;
        Settings.CounterTimerType = -1;
        Settings.EdaxStagePresent = true;
        Settings.RealTimeInterval = 0.2f;
        Tables.NumberOfCrystals[1] = 3;
        Tables.ScalerCrystalNames[1][1] = "LIF";
        Tables.ScalerCrystalNames[1][2] = "PET";
        Tables.ScalerCrystalNames[1][3] = "TAP";
        Tables.CrystalFlipFlags[1] = 1;
        Tables.Crystal2d[3] = 8.742f;
        Tables.MotorLabels[1] = "WDS 1";
        Tables.MotorLabels[kX] = "X";
        Tables.MotorLabels[kY] = "Y";
        Tables.MotorLabels[kZ] = "Z";
        // Rows are indexed by motor number, and row 0 is unused. The spectrometer's range is 60 to
        // 260 and the stage axes are in their own units.
        const float limits[5][2] = {{}, {60, 260}, {0, 100}, {0, 100}, {0, 10}};
        for (int m = 1; m <= 4; ++m) {
            Tables.MotorLowLimits[m] = limits[m][0];
            Tables.MotorHighLimits[m] = limits[m][1];
            // The stage factor of 1000 turns 1.5 into the 1500 seen in stage records. The open
            // replaces the spectrometer's factor, as a later test checks.
            Tables.MotorUnitFactors[m] = m == 1 ? 0.09198929f : 1000.0f;
            Tables.MotorTolerances[m] = 0.0005f;
        }
        // The open sends this position as "Wssp 150000", that is 150 times 1000.
        RealTime.MotorPositions[1] = 150.0f;
        Shell.InterfaceReady = true;
    }

    // Opens the spectrometer and the stage as the instrument layer does.
    bool Open() {
        ElionixInitInterface();
        if (Shell.ErrorFlag) return false;
        ElionixInitSpectrometer();
        if (Shell.ErrorFlag) return false;
        EdaxStageOpen();
        return !Shell.ErrorFlag && Dialogs().shownMessages.isEmpty();
    }

    // Shorthands for the message count and the most recent message.
    int messages() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& last() const { return Dialogs().shownMessages.last(); }

    QTemporaryDir folder;
    SimulatedEliwds* eliwds = nullptr;
    SimulatedStgctl* stgctl = nullptr;
};

}  // namespace

// Each case breaks one rule: a fixed spectrometer, a fourth stage motor (W), or a second tunable
// spectrometer. The refusal must come before either library is called.
TEST_F(ElionixTest, WhatTheInterfaceCannotDriveIsRefusedBeforeAnyLibraryCall) {
    struct Case {
        int16_t fixed, tunable, stage;
        const char* text;
    };
    for (const Case c :
         {Case{1, 1, 3, "The Elionix interface does not support FIXED spectrometers"},
          Case{0, 1, 4, "The Elionix interface does not support a W (rotation) motor"},
          Case{0, 2, 3, "The Elionix interface only supports one spectrometer"}}) {
        SCOPED_TRACE(c.text);
        Dialogs().resetScripted();
        Settings.NumberOfFixedSpecs = c.fixed;
        Settings.NumberOfTunableSpecs = c.tunable;
        Settings.NumberOfStageMotors = c.stage;
        // With a counter board configured, the test shows that the refusal comes before that board
        // is opened too.
        Settings.CounterTimerType = 0;  // a board the open would otherwise open first
        // The manual clock gains 0.05 s on each read, so a timed wait inside the open cannot
        // stall.
        Clock::setAdvancePerRead(0.05);
        RealTimeInitInterface();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, "ElionixInitInterface");
        EXPECT_EQ(last().text, c.text);
        EXPECT_EQ(last().buttons, MsgBox::Exclamation);
        EXPECT_TRUE(eliwds->calls().isEmpty()) << eliwds->calls().join("; ").toStdString();
        EXPECT_TRUE(stgctl->calls().isEmpty());
        EXPECT_FALSE(Elionix.ElionixReady);
    }
}

TEST_F(ElionixTest, TheOpenInitialisesEverythingSetsTheFirstCrystalsRowlandAndMovesToTheKnownPosition) {
    ASSERT_TRUE(Open());
    // The call order of the open: spectrometer, amplifier, changer, slit, Rowland circle at 200
    // (sent as 200000), vacuum, then the move to the stored position of 150.
    EXPECT_EQ(eliwds->calls(), (QStringList{"Winip", "Winix", "Winic", "Wislit", "Wrowl 200000",
                                            "Wvacuum", "Wssp 150000"}));
    EXPECT_TRUE(Elionix.ElionixReady);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "LIF");
    EXPECT_EQ(RealTime.RowlandPositions[1], 200.0f);
    EXPECT_EQ(RealTime.CurrentSlitSizes[1], 2);
    EXPECT_EQ(RealTime.CurrentDetectorModes[1], 1);
    // The open sets the spectrometer's units from the Crystal2d entry over 2 over the Rowland
    // value: 8.742 / 2 / 200 = 0.021855.
    EXPECT_FLOAT_EQ(Tables.MotorUnitFactors[1], 8.742f / 2 / 200);
    EXPECT_EQ(stgctl->calls(), (QStringList{"OpenStage", "GetStgDef"}));
    EXPECT_TRUE(EdaxStage.EdaxStageOpened);
    EXPECT_EQ(EdaxStage.EdaxStageModel, SimulatedStgctl::kDefaultModel);
    EXPECT_TRUE(Log.PendingLogText.contains("Elionix DLL Spectrometer Interface Initialized"));
    // The open writes this positions file into the application directory.
    EXPECT_TRUE(QFile::exists(folder.filePath("TARNIVEX.COR")));
}

TEST_F(ElionixTest, EachCrystalGetsItsRowlandValueAndOneWithoutFailsTheOpen) {
    struct Case {
        const char* name;
        int32_t rowland;
    };
    // Names match regardless of case and surrounding spaces. LIF, PET and TAP give 200, LSM gives
    // 185, and any other name gives 0.
    for (const Case c : {Case{"LIF", 200}, Case{"pet", 200}, Case{" TAP", 200}, Case{"lsm ", 185},
                         Case{"LSM", 185}, Case{"RAP", 0}, Case{"LDE1", 0}})
        EXPECT_EQ(ElionixRowlandValueOf(c.name), c.rowland) << c.name;

    // An LSM crystal in slot 2 has its 185 stored by slot number during the open.
    Tables.ScalerCrystalNames[1][2] = "lsm ";
    ASSERT_TRUE(Open());
    EXPECT_EQ(Elionix.ElionixRowlandValues[2], 185);

    // Clears the messages and the Elionix state for a second open. A crystal with Rowland value 0
    // makes that open fail with the named crystal in the text.
    Dialogs().resetScripted();
    Elionix = ElionixState{};
    Tables.ScalerCrystalNames[1][3] = "RAP";
    ElionixInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Elionix.ElionixReady);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "ElionixInitInterface");
    EXPECT_EQ(last().text,
              "Crystal RAP has no valid Rowland circle value (must be LIF, PET, TAP or LSM)");
}

TEST_F(ElionixTest, ACrystalChangeSetsItsRowlandCircleAndTheUnitsFollowTheCrystal) {
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    // Renaming slot 1 after the open shows that the Rowland values come from the open and are not
    // looked up again by name.
    Tables.ScalerCrystalNames[1][1] = "TAP";  // slot 1 stays 200 as loaded
    RealTimeChangeCrystal(1, "PET");
    ASSERT_FALSE(Shell.ErrorFlag);
    // The change sends the slot number (PET is slot 2) and then that slot's Rowland value times
    // 1000.
    EXPECT_EQ(eliwds->calls(), (QStringList{"Wccr 2", "Wrowl 200000"}));
    // 8.742 / 2 / 200 = 0.021855, the same factor the open set.
    EXPECT_FLOAT_EQ(Tables.MotorUnitFactors[1], 0.021855f);
    bool done = false;
    RealTimeGetCrystalStatus(1, done);
    // The simulated changer reports done only after kCrystalSeconds on the manual clock.
    EXPECT_FALSE(done) << "the changer takes its time";
    Clock::advance(SimulatedEliwds::kCrystalSeconds);
    RealTimeGetCrystalStatus(1, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "PET");
}

// The first argument picks what is set: 3 is the mode in the last argument, 2 the slit position in
// the fourth, and 1 the slit size in the third. A repeated mode or size sends nothing, and a slit
// position is only stored.
TEST_F(ElionixTest, TheDetectorModeIsSentOnlyWhenItChangesAndASlitPositionNeverCallsTheLibrary) {
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    ElionixSetDetector(3, 1, 1, 1, 1);
    ElionixSetDetector(3, 1, 1, 1, 1);
    // Mode 1 is sent as 0, and the identical second call sends nothing.
    EXPECT_EQ(eliwds->calls(), QStringList{"Whvof 0"});
    ElionixSetDetector(3, 1, 1, 1, 2);
    // A different mode, 2, makes a second Whvof.
    EXPECT_EQ(eliwds->callCount("Whvof"), 2);
    eliwds->clearCalls();
    ElionixSetDetector(2, 1, 1, 2, 1);
    ElionixSetDetector(2, 1, 1, 3, 1);
    EXPECT_TRUE(eliwds->calls().isEmpty());
    EXPECT_EQ(Elionix.ElionixSlitPosition, 3);
    ElionixSetDetector(1, 1, 2, 1, 1);
    ElionixSetDetector(1, 1, 2, 1, 1);
    EXPECT_EQ(eliwds->calls(), QStringList{"Wslit 2"});
    EXPECT_FALSE(Shell.ErrorFlag);
}

// Baseline and window volts scale to 0–1023 over 10 V and round to nearest. 1.5 gives 153.45, sent
// as 153, and 10 gives 1023. Bias and gain follow only with gain/bias hardware.
TEST_F(ElionixTest, PhaVoltsAreSentAsStepsOf1023ToTenVoltsAndBiasBeforeGain) {
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    ElionixSetPHAParameters(1, 1.5f, 10.0f, 32.0f, 1700.0f, 0, 0.000003f);
    EXPECT_EQ(eliwds->calls(), (QStringList{"Wsph 153 1023", "Wshv 1700", "Wsag 32"}));
    Settings.PHAGainBiasPresent = false;
    eliwds->clearCalls();
    // 0.5 gives 51.15, sent as 51, and 9 gives 920.7, sent as 921. Without gain/bias hardware only
    // Wsph is sent.
    ElionixSetPHAParameters(1, 0.5f, 9.0f, 32.0f, 1700.0f, 0, 0.0f);
    EXPECT_EQ(eliwds->calls(), QStringList{"Wsph 51 921"});
}

// A poll at the very start reports 0.0001 s rather than 0, and a poll mid-count reports the
// elapsed time. Once finished, the poll returns true with the requested time and the simulation's
// counts for 2 s.
TEST_F(ElionixTest, ACountPolledAtItsStartReportsATenThousandthOfASecond) {
    ASSERT_TRUE(Open());
    float countTime = 2.0f, counts = -1, time = -1;
    ElionixStartCounts(1, countTime, 0);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(ElionixGetCounts(1, counts, time));
    EXPECT_EQ(time, 0.0001f);
    EXPECT_EQ(counts, 0.0f);
    Clock::advance(0.5);
    EXPECT_FALSE(ElionixGetCounts(1, counts, time));
    EXPECT_FLOAT_EQ(time, 0.5f);
    Clock::advance(2.0);
    EXPECT_TRUE(ElionixGetCounts(1, counts, time));
    EXPECT_EQ(time, 2.0f) << "a finished count reports the time it was started with";
    EXPECT_EQ(counts, 2000.0f);
    EXPECT_EQ(eliwds->callCount("Wmsr_Start"), 1);
}

// 12.25 at a factor of 10 is 122.5, sent as 122 because halves round to even. A read of 122 comes
// back as 122 / 10 = 12.2.
TEST_F(ElionixTest, StageCountsRoundHalvesToEvenAndReadBackOverTheFactor) {
    ASSERT_TRUE(Open());
    Tables.MotorUnitFactors[kX] = 10.0f;
    stgctl->clearCalls();
    RealTimeMoveMotor(kX, 12.25f);
    ASSERT_FALSE(Shell.ErrorFlag);
    // The move reads the stage location twice, then sends a kind-2 record with X in its slot.
    EXPECT_EQ(stgctl->calls(), (QStringList{"ReadStageLoca 0", "ReadStageLoca 0",
                                            "MoveStageLoca 0 122 0 0 2"}));
    EXPECT_EQ(eliwds->callCount("Wssp"), 1) << "only the open's move of the spectrometer";
    StageLocation at{};
    at.x = 122;
    // queueOut sets what the next ReadStageLoca returns, so the read-back comes from a known 122.
    stgctl->queueOut("ReadStageLoca", at);
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(kX), 12.2f);

    stgctl->clearCalls();
    RealTimeMoveMotor(kZ, 1.5f);
    // Z goes alone in a kind-3 record: 1.5 at the factor of 1000 is 1500. The simulated stage
    // reports done only after the clock moves.
    EXPECT_EQ(stgctl->calls().last(), "MoveStageLoca 0 0 0 1500 3");
    bool done = true;
    RealTimeGetMotorStatus(kZ, done);
    EXPECT_FALSE(done);
    Clock::advance(1.0);
    RealTimeGetMotorStatus(kZ, done);
    EXPECT_TRUE(done);
    float z = 0;
    RealTimeGetMotorPosition2(kZ, z);
    EXPECT_FLOAT_EQ(z, 1.5f);
}

// The stage library's record of kind 2 moves X and Y only: a whole-stage move
// sends Z in a record of its own, so Z arrives where it was sent.
TEST_F(ElionixTest, AWholeStageMoveSendsZInARecordOfItsOwn) {
    // X 20 and Y 30 at a factor of 1000 go in the kind-2 record, and Z then follows in its own
    // kind-3 record.
    ASSERT_TRUE(Open());
    stgctl->clearCalls();
    RealTimeMoveStageMotors(1, 20.0f, 30.0f, 1.5f, 0.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(stgctl->calls().filter("MoveStageLoca"),
              (QStringList{"MoveStageLoca 0 20000 30000 1500 2", "MoveStageLoca 0 0 0 1500 3"}));
    // Five seconds on the manual clock lets the Z move finish before the position is read.
    Clock::advance(5.0);
    float z = 0;
    RealTimeGetMotorPosition2(kZ, z);
    EXPECT_FLOAT_EQ(z, 1.5f);
}

TEST_F(ElionixTest, TheSpectrometerGoesToItsLibraryAndWithoutTheStageAStageMotorGetsNoCall) {
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    stgctl->clearCalls();
    // The spectrometer move goes only to eliwds, as 180.5 times 1000. It reports done at once and
    // reads back its target.
    RealTimeMoveMotor(1, 180.5f);
    EXPECT_EQ(eliwds->calls(), QStringList{"Wssp 180500"});
    EXPECT_TRUE(stgctl->calls().isEmpty());
    bool done = false;
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(done);
    float position = 0;
    RealTimeGetMotorPosition2(1, position);
    EXPECT_EQ(position, 180.5f);

    // With the stage marked absent, a stage-motor move calls neither library and raises no error.
    Settings.EdaxStagePresent = false;
    eliwds->clearCalls();
    RealTimeMoveMotor(kY, 20.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(stgctl->calls().isEmpty());
    EXPECT_TRUE(eliwds->calls().isEmpty());
}

// Models 9207, 3200, 30, 5800, 20 and 5 each get one StopStage, while 4, 1 and 0 get none. Only
// model 1 gets a ResetStage when the motors are freed.
TEST_F(ElionixTest, OnlyTheModelsThatTakeAStopAreStoppedAndOnlyModelOneIsResetByFree) {
    struct Case {
        int32_t model;
        int stops, resets;
    };
    ASSERT_TRUE(Open());
    for (const Case c : {Case{4, 0, 0}, Case{1, 0, 1}, Case{9207, 1, 0}, Case{3200, 1, 0},
                         Case{30, 1, 0}, Case{5800, 1, 0}, Case{20, 1, 0}, Case{5, 1, 0},
                         Case{0, 0, 0}}) {
        SCOPED_TRACE(c.model);
        EdaxStage.EdaxStageModel = c.model;
        stgctl->clearCalls();
        RealTimeStopAllMotors();
        RealTimeFreeAllMotors();
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(stgctl->callCount("StopStage"), c.stops);
        EXPECT_EQ(stgctl->callCount("ResetStage"), c.resets);
    }
}

namespace {

// A failure case: what to script, what to run after a good open (or
// instead of it), and the message that must come with the beam off first.
struct FailureCase {
    // The label used in the trace of each failure case.
    const char* name;
    // Sets the failing return of one library call before the run.
    std::function<void(SimulatedEliwds&, SimulatedStgctl&)> script;
    std::function<void()> run;
    // True: a good Open runs first and run is the operation under test. False: run is the open
    // itself.
    bool afterOpen;
    const char* title;
    const char* text;
};

// Set by the beam-off hook. The message count saved at that moment is 0 when the beam goes off
// before any message is shown.
int beamOffs = 0;
qsizetype messagesAtBeamOff = -1;
void RecordBeamOff() {
    ++beamOffs;
    messagesAtBeamOff = Dialogs().shownMessages.size();
}

// Makes the named eliwds call return the given status.
std::function<void(SimulatedEliwds&, SimulatedStgctl&)> Eli(const char* call, int32_t status) {
    return [=](SimulatedEliwds& e, SimulatedStgctl&) { e.scriptResult(call, status); };
}
// Makes the named stage call return the given result. A result of 1 is reported as a function not
// being available.
std::function<void(SimulatedEliwds&, SimulatedStgctl&)> Stage(const char* call, int32_t result) {
    return [=](SimulatedEliwds&, SimulatedStgctl& s) { s.scriptResult(call, result); };
}

// The interface open followed by the stage open, without the spectrometer open and without
// checking messages. The cases show that Wrowl and Wvacuum fail inside the interface open.
void OpenBoth() {
    ElionixInitInterface();
    if (Shell.ErrorFlag) return;
    EdaxStageOpen();
}

}  // namespace

// Every scripted failure must set ErrorFlag and show exactly one exclamation message with its
// title and text. The beam must go off once, before that message, and a failed move must leave the
// last target alone.
TEST_F(ElionixTest, EveryLibraryFailureShowsItsTextOnceWithTheBeamOffFirst) {
    const auto move = [] { ElionixMoveMotor(1, 120.0f); };
    const auto counts = [] {
        float t = 1.0f;
        ElionixStartCounts(1, t, 0);
    };
    const auto pha = [] { ElionixSetPHAParameters(1, 1, 2, 3, 4, 0, 0); };
    const std::vector<FailureCase> cases = {
        {"gate valve", Eli("Winip", -1), OpenBoth, false, "ElionixInitInterface",
         "Gate valve error"},
        {"limit", Eli("Winip", -2), OpenBoth, false, "ElionixInitInterface", "Limit error"},
        {"user stop", Eli("Winip", -3), OpenBoth, false, "ElionixInitInterface", "Users stop"},
        {"spectrometer", Eli("Winip", -7), OpenBoth, false, "ElionixInitInterface",
         "Unknown error initializing the spectrometer, -7"},
        {"amplifier", Eli("Winix", -1), OpenBoth, false, "ElionixInitInterface",
         "Unknown error initializing the amplifier, -1"},
        {"changer", Eli("Winic", -2), OpenBoth, false, "ElionixInitInterface",
         "Unknown error initializing the crystal, -2"},
        {"slit gate", Eli("Wislit", -1), OpenBoth, false, "ElionixInitInterface",
         "Gate valve error (slit)"},
        {"slit stop", Eli("Wislit", -3), OpenBoth, false, "ElionixInitInterface",
         "Users stop (slit)"},
        {"slit", Eli("Wislit", -9), OpenBoth, false, "ElionixInitInterface",
         "Unknown error initializing the slit, -9"},
        {"rowland at open", Eli("Wrowl", -1), OpenBoth, false, "ElionixInterface",
         "Rowland circle error returned from Elionix interface, -1"},
        {"vacuum", Eli("Wvacuum", -1), OpenBoth, false, "ElionixInterface", "Bad vacuum warning"},
        {"stage open", Stage("OpenStage", -1), OpenBoth, false, "EdaxStageOpen",
         "Error returned from Edax stage interface (OpenStage), -1"},
        {"stage open missing", Stage("OpenStage", 1), OpenBoth, false, "EdaxStageOpen",
         "This function is not available from Edax stage interface (OpenStage)"},
        {"stage definition", Stage("GetStgDef", -4), OpenBoth, false, "EdaxStageOpen",
         "Error returned from Edax stage interface (GetStgDef), -4"},
        {"move gate", Eli("Wssp", -1), move, true, "ElionixMoveMotor", "Gate valve error"},
        {"move range", Eli("Wssp", -4), move, true, "ElionixMoveMotor", "Out of range error"},
        {"move", Eli("Wssp", -5), move, true, "ElionixMoveMotor",
         "Unknown error moving the spectrometer, -5"},
        {"crystal", Eli("Wccr", -1), [] { ElionixChangeCrystal(1, "PET"); }, true,
         "ElionixChangeCrystal", "Crystal change error returned from Elionix interface, -1"},
        {"crystal rowland", Eli("Wrowl", -6), [] { ElionixChangeCrystal(1, "PET"); }, true,
         "ElionixChangeCrystal", "Rowland circle error returned from Elionix interface, -6"},
        {"crystal status", Eli("Wccrs", -3), [] { ElionixGetCrystalStatus(1); }, true,
         "ElionixGetCrystalStatus", "Status error returned from Elionix interface, -3"},
        {"rowland", Eli("Wrowl", -2), [] { ElionixMoveRowland(1, 190.0f); }, true,
         "ElionixMoveRowland", "Move Rowland error returned from Elionix interface, -2"},
        {"slit size", Eli("Wslit", -1), [] { ElionixSetDetector(1, 1, 1, 1, 1); }, true,
         "ElionixSetDetector", "Status (slit) error returned from Elionix interface, -1"},
        {"mode", Eli("Whvof", -2), [] { ElionixSetDetector(3, 1, 1, 1, 1); }, true,
         "ElionixSetDetector", "Status (mode) error returned from Elionix interface, -2"},
        {"pha", Eli("Wsph", -1), pha, true, "ElionixSetPHAParameters",
         "Baseline/window error returned from Elionix interface, -1"},
        {"bias", Eli("Wshv", -1), pha, true, "ElionixSetPHAParameters",
         "Bias (hv) error returned from Elionix interface, -1"},
        {"gain", Eli("Wsag", -3), pha, true, "ElionixSetPHAParameters",
         "Gain error returned from Elionix interface, -3"},
        {"count", Eli("Wmsr_Start", -1), counts, true, "ElionixStartCounts",
         "Status error returned from Elionix interface, -1"},
        {"stage read", Stage("ReadStageLoca", -1), [] { EdaxStageGetMotorPosition(kX); }, true,
         "EdaxStageGetMotorPosition", "Error returned from Edax stage interface, -1"},
        {"stage move", Stage("MoveStageLoca", 1), [] { EdaxStageMoveMotor(kY, 5.0f); }, true,
         "EdaxStageMoveMotor", "This function is not available from Edax stage interface"},
        {"stage status", Stage("ReadStageError", -2), [] { EdaxStageGetMotorStatus(kZ); }, true,
         "EdaxStageGetMotorStatus", "Error returned from Edax stage interface, -2"},
        {"stage stop", Stage("StopStage", -1), [] { EdaxStageStopAllMotors(); }, true,
         "EdaxStageStopAllMotors", "Error returned from Edax stage interface, -1"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case so that every case gets new simulations and state.
        // TearDown closes each case the same way.
        SetUp();
        Settings.PHAHardwarePresent = true;
        Settings.PHAGainBiasPresent = true;
        // Set before and after the open, so whatever the open stores, the check below sees only
        // what the failing call did.
        Elionix.ElionixTargets[1] = 150.0f;
        if (c.afterOpen) {
            ASSERT_TRUE(Open());
            Elionix.ElionixTargets[1] = 150.0f;
        }
        // Installed after the open, so only the failure under test turns the beam off.
        SetBeamOffHook(RecordBeamOff);
        beamOffs = 0;
        messagesAtBeamOff = -1;
        c.script(*eliwds, *stgctl);
        c.run();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, c.title);
        EXPECT_EQ(last().text, c.text);
        EXPECT_EQ(last().buttons, MsgBox::Exclamation);
        EXPECT_EQ(beamOffs, 1);
        EXPECT_EQ(messagesAtBeamOff, 0) << "the beam is off before the message";
        EXPECT_EQ(Elionix.ElionixTargets[1], 150.0f) << "a failed move keeps the last target";
        if (!c.afterOpen) {
            // A failed open must not leave both the spectrometer and the stage marked ready.
            EXPECT_FALSE(Elionix.ElionixReady && EdaxStage.EdaxStageOpened);
        }
        TearDown();
    }
    RegisterInterfaceDrivers();
}

// Each operation called before any open names itself in the title and shows its own text, compared
// exactly.
TEST_F(ElionixTest, AnOperationBeforeTheOpenSaysTheInterfaceIsNotInitialized) {
    struct Case {
        std::function<void()> run;
        const char* title;
        const char* text;
    };
    for (const Case& c :
         {Case{[] { ElionixMoveMotor(1, 100); }, "ElionixMoveMotor",
               "Elionix interface is not initialzed"},
          Case{[] { ElionixGetMotorStatus(1); }, "ElionixGetMotorStatus",
               "Elionix interface is not initialized"},
          Case{[] { ElionixSetDetector(3, 1, 1, 1, 1); }, "ElionixSetDetector",
               "Elionix interface is not initialized"},
          Case{[] { EdaxStageMoveMotor(kX, 1); }, "EdaxStageMoveMotor",
               "Edax interface is not initialized"},
          Case{[] { EdaxStageGetMotorPosition(kX); }, "EdaxStageGetMotorPosition",
               "Edax stage interface is not initialized"}}) {
        SCOPED_TRACE(c.text);
        Dialogs().resetScripted();
        c.run();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, c.title);
        EXPECT_EQ(last().text, c.text);
    }
    // No refusal reached either library.
    EXPECT_TRUE(eliwds->calls().isEmpty());
    EXPECT_TRUE(stgctl->calls().isEmpty());
}

TEST_F(ElionixTest, TheCloseSetsTheFirstModeParksTheSpectrometerAndClosesTheStage) {
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    Shell.InterfaceReady = true;
    RealTimeCloseInterface();
    ASSERT_FALSE(Shell.ErrorFlag);
    // The close sends the first mode (Whvof 0) and then parks the spectrometer at 250, sent as
    // 250000.
    EXPECT_EQ(eliwds->calls(), (QStringList{"Whvof 0", "Wssp 250000"}));
    EXPECT_EQ(stgctl->calls().last(), "CloseStage");
    EXPECT_FALSE(Elionix.ElionixReady);
    EXPECT_FALSE(EdaxStage.EdaxStageOpened);
    // The close rewrites the positions file with the parked 250 first.
    EXPECT_TRUE(ReadFile(folder.filePath("TARNIVEX.COR")).startsWith(" 250 "));
}

// The simulations built as shared libraries, loaded by path through their C
// interface: the open, a spectrometer move, a stage move that takes its time.
TEST_F(ElionixTest, BothSimulatedLibrariesLoadByPathAndDriveTheInstrument) {
    // Paths to the simulations built as shared libraries. The failed dynamic_casts show the loaded
    // objects are not the in-process simulations.
    Settings.Elionix = VELLOGRAPH_SIM_ELIWDS;
    Settings.EdaxStage = VELLOGRAPH_SIM_STGCTL;
    InitLibraries();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(dynamic_cast<SimulatedEliwds*>(&Eliwds()));
    EXPECT_FALSE(dynamic_cast<SimulatedStgctl*>(&Stgctl()));
    ASSERT_TRUE(Open());
    EXPECT_EQ(EdaxStage.EdaxStageModel, SimulatedStgctl::kDefaultModel);
    ElionixMoveMotor(1, 120.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    const float start = EdaxStageGetMotorPosition(kY);
    EdaxStageMoveMotor(kY, start + 0.5f);
    ASSERT_FALSE(Shell.ErrorFlag);
    // PumpUntil keeps polling the stage status until the half-unit move reports done.
    EXPECT_TRUE(PumpUntil([] { return EdaxStageGetMotorStatus(kY); }));
    EXPECT_FLOAT_EQ(EdaxStageGetMotorPosition(kY), start + 0.5f);
    ElionixCloseInterface();
    EdaxStageClose();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// A detector mode changed only at the exchange position: the spectrometer and
// its Rowland circle go there, the mode is set, both come back; the same
// mode again moves the same way but sends no mode.
TEST_F(ElionixTest, ADetectorModeAtItsExchangePositionIsSetBetweenTwoMovesOfBothAxes) {
    // Mode 2 has exchange flag 2, with an exchange position of 150 and a Rowland value of 185. The
    // spectrometer starts at 120.5.
    Settings.DetectorModePresent = true;
    Tables.NumberOfDetectorModes[1] = 2;
    Tables.DetectorModeNames[1][1] = "Normal";
    Tables.DetectorModeNames[1][2] = "Standby";
    Tables.DetectorModeExchangeFlags[1] = 2;
    Tables.DetectorModeExchangePositions[1] = 150.0f;
    Tables.DetectorModeExchangeRowlands[1] = 185.0f;
    RealTime.MotorPositions[1] = 120.5f;
    ASSERT_TRUE(Open());
    eliwds->clearCalls();
    // Each clock read gains 0.05 s, so the waits for the spectrometer to arrive between the
    // bracketing moves come to an end.
    Clock::setAdvancePerRead(0.05);
    RealTimeSetDetector(1, "", "", "Standby");
    ASSERT_FALSE(Shell.ErrorFlag) << Dialogs().shownMessages.size();
    const QStringList bracket{"Wssp 150000", "Wrowl 185000", "Whvof 1", "Wssp 120500",
                              "Wrowl 200000"};
    EXPECT_EQ(eliwds->calls(), bracket);
    EXPECT_EQ(RealTime.CurrentDetectorModes[1], 2);
    eliwds->clearCalls();
    RealTimeSetDetector(1, "", "", "Standby");
    ASSERT_FALSE(Shell.ErrorFlag);
    // The same mode again makes the same four moves but no Whvof.
    EXPECT_EQ(eliwds->calls(), (QStringList{"Wssp 150000", "Wrowl 185000", "Wssp 120500",
                                            "Wrowl 200000"}));
}
