// The steps every instrument operation takes: refusal of bad arguments with the
// beam taken off first, HardwareBusy around exactly the calls that may yield,
// the driver reached per interface type, and the failure paths.

#include <QRegularExpression>
#include <QTimer>
#include <functional>

#include "instrument_fixture.h"
#include "interfaces/demo/simulated_counter.h"
#include "realtime/interface_types.h"
#include "realtime/process_flags.h"

namespace {

// Each entry pairs one invalid call with the title and text its message must carry. The name
// labels the failure trace.
struct Refusal {
    const char* name;
    std::function<void()> call;
    const char* title;
    QString text;
};

// Channel 1 is set so the zero-count-time text can name "Feka": symbol and x-ray joined.
const SampleSetup kSample = [] {
    SampleSetup s;
    s.Channels[1].ElementSymbol = "Fe";
    s.Channels[1].XraySymbol = "ka";
    return s;
}();

// done and crystal are captured by value in mutable lambdas, so calls with out-parameters have
// their own copy to write to.
std::vector<Refusal> Refusals() {
    bool done = false;
    QString crystal;
    return {
        {"motor 0", [] { RealTimeMoveMotor(0, 100); }, "RealTimeMoveMotor", "Bad motor number"},
        {"motor beyond the stage", [] { RealTimeMoveMotor(7, 1); }, "RealTimeMoveMotor",
         "Bad motor number"},
        {"target below the low limit", [] { RealTimeMoveMotor(1, 59.999f); }, "RealTimeMoveMotor",
         "Motor position  59.999 to move to is out of limits for motor WDS 1 (must be between "
         " 60 and  260)"},
        {"stage X out of limits", [] { RealTimeMoveStageMotors(0, 101, 50, 5, 2); },
         "RealTimeMoveStageMotors",
         "X motor position  101 to move to is out of limits (must be between  0 and  100)"},
        {"stage Z out of limits", [] { RealTimeMoveStageMotors(0, 1, 50, -1, 2); },
         "RealTimeMoveStageMotors",
         "Z motor position -1 to move to is out of limits (must be between  0 and  10)"},
        {"status of motor 0", [=]() mutable { RealTimeGetMotorStatus(0, done); },
         "RealTimeGetMotorStatus", "Bad motor number"},
        {"position of motor 9", [] { RealTimeGetMotorPosition(9); }, "RealTimeGetMotorPosition",
         "Bad motor number"},
        {"count on scaler 0", [] { RealTimeStartCounts(0, 1, 1000, 1, kSample); },
         "RealTimeStartCounts", "Invalid scaler number"},
        {"count on scaler 4", [] { RealTimeStartCounts(4, 1, 1000, 1, kSample); },
         "RealTimeStartCounts", "Invalid scaler number"},
        {"count time 0", [] { RealTimeStartCounts(1, 0, 1000, 1, kSample); }, "RealTimeStartCounts",
         "Count time is zero on scaler  1 for Feka"},
        {"count time too short", [] { RealTimeStartCounts(1, 0.005f, 1000, 1, kSample); },
         "RealTimeStartCounts", "Count time of  .005 is smaller than  .01"},
        {"count time too long", [] { RealTimeStartCounts(1, 1000001, 1000, 1, kSample); },
         "RealTimeStartCounts", "Count time of  1000001 is larger than  1000000"},
        {"maximum counts 99", [] { RealTimeStartCounts(1, 1, 99, 1, kSample); },
         "RealTimeStartCounts", "Maximum counts of  99 is too small"},
        {"poll of scaler 0", [=]() mutable { RealTimeGetCounts(0, 1, done); }, "RealTimeGetCounts",
         "Invalid scaler number"},
        {"crystal on spectrometer 3", [] { RealTimeChangeCrystal(3, "PET"); },
         "RealTimeChangeCrystal", "Invalid motor number"},
        {"blank crystal", [] { RealTimeChangeCrystal(1, "  "); }, "RealTimeChangeCrystal",
         "Crystal name on spectrometer  1 is blank"},
        {"crystal not on the spectrometer", [] { RealTimeChangeCrystal(2, "LIF"); },
         "RealTimeChangeCrystal", "Crystal LIF is not a valid crystal for spectrometer  2"},
        {"crystal status of spectrometer 0", [=]() mutable { RealTimeGetCrystalStatus(0, done); },
         "RealTimeGetCrystalStatus", "Invalid motor number"},
        {"crystal position of 4", [=]() mutable { RealTimeGetCrystalPosition(4, crystal); },
         "RealTimeGetCrystalPosition", "Bad motor number"},
        {"backlash on motor 0", [] { RealTimeBacklash(0, 1); }, "RealTimeBacklash",
         "Invalid motor number"},
        {"Rowland of spectrometer 3", [] { RealTimeMoveRowland(3, 140); }, "RealTimeMoveRowland",
         "Bad motor number"},
        {"Rowland position of 0", [] { RealTimeGetRowlandPosition(0); },
         "RealTimeGetRowlandPosition", "Bad motor number"},
        {"PHA of scaler 4", [] { RealTimeSetPHAParameters(4, 1, 5, 10, 1700, 0, 0); },
         "RealTimeSetPHAParameters", "Scaler number out of range"},
        {"PHA bias beyond 2000", [] { RealTimeSetPHAParameters(1, 1, 5, 10, 2001, 0, 0); },
         "RealTimeSetPHAParameters", "PHA parameter out of range"},
        {"PHA mode 1", [] { RealTimeSetPHAParameters(1, 1, 5, 10, 1700, 1, 0); },
         "RealTimeSetPHAParameters", "PHA parameter out of range"},
        {"PHA deadtime 0.0001", [] { RealTimeSetPHAParameters(1, 1, 5, 10, 1700, 0, 0.0001f); },
         "RealTimeSetPHAParameters", "PHA parameter out of range"},
        {"detector of scaler 0", [] { RealTimeSetDetector(0, "", "", ""); }, "RealTimeSetDetector",
         "Bad scaler number"},
        {"unknown slit size", [] { RealTimeSetDetector(2, "wide", "", ""); }, "RealTimeSetDetector",
         "Bad slit size on scaler  2, wide"},
        {"filament mode 3", [] { RealTimeFilamentStandby(3); }, "RealTimeFilamentStandby",
         "Bad mode parameter, must be 1 for on or 2 for off"},
        {"operating mode of motor 0", [] { RealTimeSetOperatingMode(0, 0); },
         "RealTimeSetOperatingMode", "Bad motor number"},
        {"conversion of spectrometer 0", [] { RealTimeUpdateConversion(0, "LIF"); },
         "RealTimeUpdateConversion", "Bad motor number"},
        {"conversion of spectrometer 3", [] { RealTimeUpdateConversion(3, "LIF"); },
         "RealTimeUpdateConversion", "Bad motor number"},
    };
}

}  // namespace

// Every refusal must raise ErrorFlag, leave HardwareBusy false and turn the beam off with only the
// "Faraday 1" driver call. It must show one exclamation message and set process flag 1 to 1.
TEST_F(InstrumentTest, EveryRefusalTakesTheBeamOffFirstAndShowsOneMessage) {
    // PHA and slit options are present so their checks are reached. Scaler 2 knows only "narrow",
    // so "wide" is refused.
    Settings.PHAHardwarePresent = true;
    Settings.DetectorSlitSizePresent = true;
    Tables.NumberOfSlitSizes[2] = 1;
    Tables.SlitSizeNames[2][1] = "narrow";
    for (const Refusal& refusal : Refusals()) {
        SCOPED_TRACE(refusal.name);
        fake->calls.clear();
        Dialogs().shownMessages.clear();
        // Each case starts with the beam on and no error, so each refusal must make both changes
        // itself.
        Shell.BeamOnSample = true;
        Shell.ErrorFlag = false;

        refusal.call();

        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_FALSE(Shell.HardwareBusy);
        EXPECT_FALSE(Shell.BeamOnSample);
        EXPECT_EQ(fake->calls, QStringList{"Faraday 1"}) << "no driver call but the beam's";
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().title, refusal.title);
        EXPECT_EQ(lastMessage().text, refusal.text);
        EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1)) << "the beam state reaches the sibling program";
    }
}

// Bounds are inclusive: motor 1 accepts 60 and 260, and a count accepts 0.01 s and 100 maximum
// counts. Just past them, the refusal texts show 59.999 and 99 refused.
TEST_F(InstrumentTest, LimitsAndCountTimesAtTheirBoundsAreAccepted) {
    SampleSetup sample;
    RealTimeMoveMotor(1, 60);
    EXPECT_FALSE(Shell.ErrorFlag);
    RealTimeMoveMotor(1, 260);
    EXPECT_FALSE(Shell.ErrorFlag);
    RealTimeStartCounts(1, 0.01f, 100, 1, sample);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0);

    // the type's own limits: Elionix counts at most 600 s, at least 0.1 s
    UseInterface(8);
    // Interface type 8 replaces the count-time range: 600 s passes and 601 s is refused.
    RealTimeStartCounts(1, 600, 100, 1, sample);
    EXPECT_FALSE(Shell.ErrorFlag);
    RealTimeStartCounts(1, 601, 100, 1, sample);
    EXPECT_EQ(lastMessage().text, "Count time of  601 is larger than  600");
    RealTimeStartCounts(1, 0.05f, 100, 1, sample);
    // Numbers below 1 print without a leading zero, as in " .05" and " .1".
    EXPECT_EQ(lastMessage().text, "Count time of  .05 is smaller than  .1");
}

// For each interface type and call, the fake records whether HardwareBusy was set during the
// driver call. Whether it was is fixed per type, not per operation.
TEST_F(InstrumentTest, HardwareBusyIsSetAroundTheCallsThatMayYield) {
    struct Case {
        int type;
        std::function<void()> call;
        QString driverCall;
        bool busy;
    };
    bool done = false;
    QString crystal;
    Settings.PHAHardwarePresent = true;
    const std::vector<Case> cases = {
        {2, [] { RealTimeMoveMotor(1, 100); }, "MoveMotor", true},
        {0, [] { RealTimeMoveMotor(1, 100); }, "MoveMotor", false},
        {1, [] { RealTimeMoveMotor(1, 100); }, "MoveMotor", false},
        {0, [] { RealTimeGetOperatingMode(1); }, "GetOperatingMode", true},
        {1, [] { RealTimeGetVelocity(1); }, "GetVelocity", true},
        {2, [=]() mutable { RealTimeGetCrystalPosition(1, crystal); }, "GetCrystalPosition", false},
        {3, [=]() mutable { RealTimeGetCrystalPosition(1, crystal); }, "GetCrystalPosition", true},
        {3, [] { RealTimeStringClear(); }, "StringClear", false},
        {7, [] { RealTimeStringClear(); }, "StringClear", true},
        {8, [] { RealTimeFreeAllMotors(); }, "FreeAllMotors", false},
        {8, [] { RealTimeStopAllMotors(); }, "StopAllMotors", true},
        {8, [] { RealTimeMoveRowland(1, 140); }, "MoveRowland", false},
        {8, [] { RealTimeUpdateConversion(2, "LIF"); }, "UpdateConversion", false},
        {0, [] { RealTimeUpdateConversion(2, "LIF"); }, "UpdateConversion", false},
        {8, [] { RealTimeSetDetector2(1, 2, 1, 1, 1); }, "SetDetector", false},
        {0, [] { RealTimeSetDetector2(1, 2, 1, 1, 1); }, "SetDetector", false},
        {8, [] { RealTimeSetPHAParameters(2, 1, 5, 10, 1700, 0, 0); }, "SetPHAParameters", true},
        {8, [] { RealTimeFilamentStandby(1); }, "FilamentStandby", true},
        {2, [=]() mutable { RealTimeGetCounts(1, 1, done); }, "GetCounts", true},
        {2, [] { RealTimeInitInterface(); }, "InitInterface", false},
        {2, [] { RealTimeCloseInterface(); }, "CloseInterface", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("type %1 %2").arg(c.type).arg(c.driverCall).toStdString());
        // This is cleared so GetCounts reaches the driver instead of answering from a finished
        // count.
        RealTime.ScalerCountDone[1] = false;
        UseInterface(c.type);
        fake->calls.clear();
        fake->busyDuringCall.clear();
        c.call();
        // The whole entry must match: the call name, then optionally a space and arguments.
        const int index = fake->calls.indexOf(QRegularExpression(c.driverCall + "( .*)?"));
        ASSERT_GE(index, 0);
        // busyDuringCall is indexed like calls, so the same index gives the flag during that call.
        EXPECT_EQ(fake->busyDuringCall[index], c.busy);
        EXPECT_FALSE(Shell.HardwareBusy);
    }
}

// A crystal picked in the move window is passed on to the interfaces that keep
// a unit conversion per crystal; the others have nothing to be told.
TEST_F(InstrumentTest, OnlyTheSimulatedAndElionixInterfacesAreToldOfACrystalChoice) {
    for (int type = 0; type < NumberOfInterfaceTypes; ++type) {
        SCOPED_TRACE(type);
        UseInterface(type);
        fake->calls.clear();
        Shell.ErrorFlag = false;
        RealTimeUpdateConversion(2, "LIF");
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(fake->calls, type == 0 || type == 8 ? QStringList{"UpdateConversion 2 LIF"}
                                                      : QStringList{});
    }
    EXPECT_EQ(messageCount(), 0);

    // A failing driver shows its own message, titled by the fake. The dispatcher adds no second
    // one.
    UseInterface(8);
    fake->failing = {"UpdateConversion"};
    RealTimeUpdateConversion(1, "PET");
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "FakeUpdateConversion");
}

TEST_F(InstrumentTest, ADriverFailureStopsTheOperationWithTheDriversMessageOnly) {
    fake->failing = {"MoveMotor"};
    // This is set true first, so a reset to false for a move that never started would be caught.
    RealTime.MotorMoveDone[1] = true;
    RealTimeMoveMotor(1, 100);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.HardwareBusy);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "FakeMoveMotor");
    EXPECT_TRUE(RealTime.MotorMoveDone[1]) << "a move that was not commanded is not waited for";
}

// An exception thrown in the driver call is caught and reported as a critical box titled with the
// operation. Afterwards the beam goes off, done is false and busy is cleared.
TEST_F(InstrumentTest, ARunTimeFailureInsideAnOperationIsReportedAsCriticalWithTheBeamOff) {
    fake->throwing = {"GetMotorStatus"};
    Shell.BeamOnSample = true;
    bool done = true;
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Shell.HardwareBusy);
    EXPECT_FALSE(Shell.BeamOnSample);
    // The beam-off call comes after the failed driver call.
    EXPECT_EQ(fake->calls.last(), "Faraday 1");
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "RealTimeGetMotorStatus");
    EXPECT_EQ(lastMessage().text, "Device I/O error");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Critical);
}

// When the beam call itself throws, it is not called again to take the beam off: exactly one
// Faraday call is made.
TEST_F(InstrumentTest, TheBeamOperationItselfDoesNotRetryTheBeamOnFailure) {
    fake->throwing = {"Faraday"};
    RealTimeFaraday(2);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("Faraday").size(), 1);
    EXPECT_EQ(lastMessage().title, "RealTimeFaraday");
}

TEST_F(InstrumentTest, PacingYieldsToTheEventLoopBeforeTheArgumentsAreChecked) {
    // no settle wait after the beam goes off, so the refusal itself does not yield
    Settings.FaradayWaitInTime = 0;
    bool timerRan = false;
    // A zero-delay timer runs only if something processes events before the test checks.
    QTimer::singleShot(0, [&] { timerRan = true; });
    Settings.CommandPacingInterval = 0;
    RealTimeMoveMotor(0, 1);
    EXPECT_FALSE(timerRan) << "no pacing, no yield before the refusal";

    Settings.CommandPacingInterval = 5;
    bool sawTimerFirst = false;
    Dialogs().shownMessages.clear();
    // The timer records whether no message had been shown yet when it ran, which proves the yield
    // came before the refusal.
    QTimer::singleShot(0, [&] { sawTimerFirst = Dialogs().shownMessages.isEmpty(); });
    RealTimeMoveMotor(0, 1);
    EXPECT_TRUE(sawTimerFirst);
    EXPECT_EQ(lastMessage().text, "Bad motor number");
}

// Type 8 has a stage sub-driver. While StagePresent returns false, stage-motor calls reach neither
// driver and report done. Once it returns true, they go to the stage driver, and StopAllMotors
// goes to both drivers.
TEST_F(InstrumentTest, StageMotorsOfAnInterfaceWithAStageControllerGoToIt) {
    auto stage = std::make_shared<FakeInstrument>();
    InterfaceDriver elionix = fake->tableFor(8);
    elionix.StageDriver = std::make_shared<InterfaceDriver>(stage->stageTable("Edax"));
    bool stagePresent = false;
    // The lambda reads stagePresent by reference, so flipping it later changes the routing without
    // reinstalling the driver.
    elionix.StagePresent = [&] { return stagePresent; };
    InstallInterfaceDriver(8, elionix);
    Settings.InterfaceType = 8;

    bool done = false;
    RealTimeMoveMotor(kX, 50);
    RealTimeGetMotorStatus(kX, done);
    RealTimeGetMotorPosition(kY);
    RealTimeMoveStageMotors(0, 10, 20, 5, 2);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(done) << "a motor nobody drives has nothing to wait for";
    EXPECT_TRUE(stage->calls.isEmpty());
    EXPECT_TRUE(fake->callsTo("MoveMotor").isEmpty());
    EXPECT_TRUE(fake->callsTo("GetMotorPosition").isEmpty());

    // A spectrometer motor still goes to the main driver.
    RealTimeMoveMotor(1, 100);
    EXPECT_EQ(fake->callsTo("MoveMotor"), QStringList{"MoveMotor 1 100"});

    stagePresent = true;
    RealTimeMoveMotor(kX, 50);
    RealTimeMoveStageMotors(1, 10, 20, 5, 2);
    RealTimeStopAllMotors();
    EXPECT_EQ(stage->callsTo("EdaxMove"),
              (QStringList{"EdaxMoveMotor 3 50", "EdaxMoveStageMotors 1 10 20 5 2"}));
    EXPECT_EQ(fake->callsTo("StopAllMotors").size(), 1);
    EXPECT_EQ(stage->callsTo("EdaxStopAllMotors").size(), 1);
}

TEST_F(InstrumentTest, AMotionControllerWithoutCounterBoardCountsOnASimulatedCounterOfItsOwn) {
    // the driver owns the counter and puts it behind its counting calls; the
    // simulated instrument's own counter is not touched
    SimulatedCounter counter;
    // The counter is opened and its noise turned off, so the counts are fixed and can be compared
    // exactly.
    counter.open(20.0f);
    counter.setNoise(false);
    InterfaceDriver table = fake->tableFor(1);
    counter.FillCounting(table);
    ASSERT_TRUE(InstallInterfaceDriver(1, table));
    Settings.InterfaceType = 1;
    // CounterTimerType 1 selects counting on the simulated counter placed in the table, so rates
    // set here reach that counter and not DemoCounter.
    Settings.CounterTimerType = 1;
    Shell.BeamOnSample = true;
    SampleSetup sample;
    sample.Channels[2].BeamCurrent = 20.0f;
    RealTimeSetSimulatedRates(2, 900.0f, 100.0f);
    EXPECT_EQ(counter.peakRate(2), 900.0f);
    EXPECT_EQ(DemoCounter().peakRate(2), 0.0f);

    RealTimeStartCounts(2, 1, 100000, 2, sample);
    bool done = false;
    // At most 1000 polls, stopping early on done or an error, so a count that never ends cannot
    // hang the test.
    for (int poll = 0; poll < 1000 && !done && !Shell.ErrorFlag; ++poll)
        RealTimeGetCounts(2, 2, done);
    RealTimeStopAllCounters();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(RealTime.ScalerCounts[2], 1000.0f);
    EXPECT_FLOAT_EQ(RealTime.ScalerCountTimes[2], 1.0f);
    EXPECT_TRUE(fake->calls.isEmpty()) << "no counter of its own, nothing to stop";

    // with a counter board of its own it counts and stops there
    ASSERT_TRUE(InstallInterfaceDriver(1, fake->tableFor(1)));
    // The plain table with CounterTimerType 0 sends both the start and the stop to the driver
    // itself.
    Settings.CounterTimerType = 0;
    RealTimeStartCounts(2, 1, 1000, 2, sample);
    RealTimeStopAllCounters();
    EXPECT_EQ(fake->calls, (QStringList{"StartCounts 2 1 1000 2", "StopAllCounters"}));
}

// Only types 0 and 1 accept a table that fills SetSimulatedRates. The install returns false for
// every other type.
TEST_F(InstrumentTest, OnlyInterfacesThatCountOnASimulatedCounterTakeSimulatedRates) {
    for (int type = 0; type <= 8; ++type) {
        SCOPED_TRACE(type);
        InterfaceDriver table;
        table.SetSimulatedRates = [](int16_t, float, float) {};
        EXPECT_EQ(InstallInterfaceDriver(type, table), type <= 1);
    }
}

// With no driver installed, start-up is refused with a message naming the interface's label.
TEST_F(InstrumentTest, AnInterfaceWithoutADriverRefusesToOpen) {
    ResetInterfaceDrivers();
    Settings.InterfaceType = 5;
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().title, "RealTimeInitInterface");
    EXPECT_TRUE(lastMessage().text.startsWith("The SX100 (Ethernet) interface"));
}

TEST(InterfaceTypes, LabelsShownWhileOpening) {
    // This is a plain test without the fixture, so program state is reset by hand.
    ResetProgramState();
    const char* labels[] = {"Demonstration (Internal)",
                            "Zylmark (DLL)",
                            "Jeol 8900 (Socket)",
                            "SESAME (Serial)",
                            "TRACOR (Serial)",
                            "SX100 (Ethernet)",
                            nullptr,
                            "Jeol 8900 (Rlogin)",
                            "Elionix (ELIWDS DLL)"};
    // Type 6's label depends on the board type, so it is left null here and checked below.
    for (int type = 0; type < NumberOfInterfaceTypes; ++type) {
        if (labels[type]) {
            EXPECT_EQ(InterfaceTypeLabel(type), labels[type]);
        }
    }
    const char* boards[] = {"Zyl SX-50/51 (Null DLL)", "Zyl SX-50/51 (PC11 DLL)",
                            "Zyl SX-50/51 (DCI DLL)"};
    // Each SX50InterfaceBoardType from 0 to 2 gives its own label for type 6.
    for (int16_t board = 0; board <= 2; ++board) {
        Settings.SX50InterfaceBoardType = board;
        EXPECT_EQ(InterfaceTypeLabel(6), boards[board]);
    }
}
