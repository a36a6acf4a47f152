// The DCX motion-controller driver (interface type 1) against the simulated
// MCAPI library: the controller start and its messages, motors to boards,
// moves with the deadband and the rotating holder, arrival with the limit,
// following-error and settle rules, position reads, crystal codes on the
// digital lines, and the beam off before every message.

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/tables.h"
#include "dcx_column_sim.h"
#include "interfaces/boards/board_libraries.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/dcx/column_link.h"
#include "pump.h"
#include "shown_messages.h"
#include "realtime/realtime_counting.h"
#include "interfaces/dcx/dcx_interface.h"
#include "interfaces/dcx/dcx_protocol.h"
#include "interfaces/dcx/simulated_mcapi.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_motion.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

constexpr int kFaradayLine = 3;  // a PC-100 with a Faraday cup

// Each test starts on a manual clock at 1000 s with the simulated motion library installed and the
// drivers registered again. Open must be called before any motor operation.
class DcxDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Log.PendingLogText.clear();
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Dcx = DcxState{};
        Clock::useManual(1000.0);
        auto library = std::make_unique<SimulatedMcapi>(ProgramClockSeconds);
        // The raw pointer is taken before the unique_ptr is moved away. It stays usable until
        // TearDown installs nullptr.
        mc = library.get();
        UseMotionControllerLibrary(std::move(library));
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
        Configure();
    }
    void TearDown() override {
        Dialogs().onMessageShown = nullptr;
        UseMotionControllerLibrary(nullptr);
        Dcx = DcxState{};
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Clock::useSystem();
    }

    // Five spectrometers (the second with three crystals) and the stage X, Y,
    // Z, W: nine motors, so board 1 serves motor 9 (W). No counting.
    void Configure() {
        Settings.InterfaceType = 1;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 4;
        Settings.XMotor = 6;
        Settings.YMotor = 7;
        Settings.ZMotor = 8;
        Settings.WMotor = 9;
        Settings.CounterTimerbeamChannel = 0;
        Settings.FaradayCupPresent = true;
        Settings.RotationMotorIndexNumber = 4;
        // With 1000 steps per unit, a move of 3.0 units is 3000 steps. DcxMotionParameters6 at
        // 4000 reappears as the stage motor's MCSetVelocity value, and DcxMotionParameters4 at
        // 1024 as the following-error allowance used in the limit test.
        for (int m = 1; m <= 9; ++m) {
            Tables.MotorStepsPerUnit[m] = 1000.0f;
            Tables.MotorDeadbandSteps[m] = 2;
            Tables.MotorLowLimits[m] = m == 9 ? 1.0f : 0.0f;
            Tables.MotorHighLimits[m] = m == 9 ? 4.5f : 1000.0f;
            Tables.DcxMotionParameters1[m] = 2.0;
            Tables.DcxMotionParameters2[m] = 0.05;
            Tables.DcxMotionParameters3[m] = 30.0;
            Tables.DcxMotionParameters4[m] = 1024.0;
            Tables.DcxMotionParameters5[m] = 20000.0;
            Tables.DcxMotionParameters6[m] = 4000.0;
            Tables.DcxMotionParameters7[m] = 20000.0;
            Tables.DcxModuleTypes[m] = 7;
        }
        // LIF is spectrometer 2's third crystal, which the code tests map to code 6.
        Tables.NumberOfCrystals[2] = 3;
        Tables.ScalerCrystalNames[2][1] = "TAP";
        Tables.ScalerCrystalNames[2][2] = "PET";
        Tables.ScalerCrystalNames[2][3] = "LIF";
    }

    // A warning written to the log does not count as failure here; only ErrorFlag or a shown
    // message does.
    bool Open() {
        ZylInitInterface();
        return !Shell.ErrorFlag && Dialogs().shownMessages.isEmpty();
    }
    // Each message with whether the Faraday cup was in when it was shown.
    void WatchCup() {
        // A message shown after the beam-off should find the cup line high, recorded as "in".
        Dialogs().onMessageShown = [this](const ShownMessage& m) {
            cupAtMessage << (mc->output(0, kFaradayLine) ? "in: " : "out: ") + m.title + ": " +
                                m.text;
        };
    }
    QStringList texts() const { return ShownMessageLines(); }
    QStringList callsOf(const QString& call) const {
        QStringList list;
        for (const QString& line : mc->calls())
            if (line.startsWith(call + ' ')) list << line;
        return list;
    }
    // Polls the motor's status until done or a failure, advancing the clock.
    bool Arrive(int16_t motor, int polls = 1000) {
        for (int i = 0; i < polls; ++i) {
            bool done = false;
            RealTimeGetMotorStatus(motor, done);
            if (Shell.ErrorFlag) return false;
            if (done) return true;
            Clock::advance(0.1);
        }
        return false;
    }

    SimulatedMcapi* mc = nullptr;
    QStringList cupAtMessage;
};

}  // namespace

// Motors 1 to 8 are modules 1 to 8 of board 0, and motors 9 to 16 are modules 1 to 8 of board 1.
// Both 0 and 17 have no axis.
TEST(DcxProtocol, MotorsMapToBoardsAndModulesAndSixteenIsTheLast) {
    struct Case {
        int motor;
        bool valid;
        int board, module;
    };
    for (const Case c : {Case{1, true, 0, 1}, Case{8, true, 0, 8}, Case{9, true, 1, 1},
                         Case{16, true, 1, 8}, Case{17, false, 0, 0}, Case{0, false, 0, 0}}) {
        SCOPED_TRACE(c.motor);
        const auto axis = DcxAxisOfMotor(c.motor);
        ASSERT_EQ(axis.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(axis->board, c.board);
        EXPECT_EQ(axis->module, c.module);
    }
}

// 0.001 units at 4000 steps per unit is 4 steps. 0.0015 is 6, and -0.0015 is -6, so halves round
// away from zero on both signs. A move is made only when its step count in magnitude reaches the
// deadband: 4 against 5 is held back, while 6 and -5 go.
TEST(DcxProtocol, StepsRoundHalfUpAndTheDeadbandHoldsBackSmallMoves) {
    EXPECT_EQ(DcxSteps(0.001f, 4000.0), 4.0);
    EXPECT_EQ(DcxSteps(0.0015f, 4000.0), 6.0);
    EXPECT_EQ(DcxSteps(-0.0015f, 4000.0), -6.0);
    EXPECT_FALSE(DcxMoveIsMade(4, 5));
    EXPECT_TRUE(DcxMoveIsMade(6, 5));
    EXPECT_TRUE(DcxMoveIsMade(-5, 5));
}

// With 4 as the wrap and direction 0, a negative distance wraps forward (-2+4=2) and a positive
// one is kept. With direction 1, a positive distance wraps backward (1-4=-3) and a negative one is
// kept. Zero stays zero either way.
TEST(DcxProtocol, TheHolderTurnsOneWayOnly) {
    struct Case {
        double distance;
        int direction;
        double turned;
    };
    for (const Case c : {Case{-2, 0, 2}, Case{1, 0, 1}, Case{0, 0, 0}, Case{-1, 1, -1},
                         Case{1, 1, -3}, Case{0, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.distance) + " type " + std::to_string(c.direction));
        EXPECT_EQ(DcxRotationDistance(c.distance, 4, c.direction), c.turned);
    }
}

TEST(DcxProtocol, VersionBytesAndErrorTexts) {
    const DcxVersions v = DcxVersionsOf(0x04031402);  // library 2.20, driver 3.4
    EXPECT_FLOAT_EQ(v.library, 2.2f);
    EXPECT_FLOAT_EQ(v.driver, 3.4f);
    EXPECT_FLOAT_EQ(DcxVersionsOf(0x0000'0F03).library, 3.15f);
    const LibraryErrorTable& table = DcxErrorTable();
    // Codes without a table entry give no text. Unknown codes are written with their number,
    // padded so that 99 gets a space and -3 does not.
    for (int none : {0, 11, 16}) EXPECT_FALSE(table.textOf(none).has_value()) << none;
    EXPECT_EQ(table.textOf(7).value_or(""), "Controller hardware not present");
    EXPECT_EQ(table.textOf(27).value_or(""), "Communications port error");
    EXPECT_EQ(table.textOf(99).value_or(""), "Unknown MCAPI error (number= 99)");
    EXPECT_EQ(table.textOf(-3).value_or(""), "Unknown MCAPI error (number=-3)");
}

// Half of 1024 is 512. A difference of 512 steps does not trip, 513 does, and the sign of the
// difference makes no difference.
TEST(DcxProtocol, AFollowingErrorTripsBeyondHalfTheAllowanceEitherWay) {
    EXPECT_FALSE(DcxFollowingErrorTripped(1512, 1000, 1024));
    EXPECT_TRUE(DcxFollowingErrorTripped(1513, 1000, 1024));
    EXPECT_TRUE(DcxFollowingErrorTripped(1000, 1513, 1024)) << "a lag the other way trips too";
}

TEST(DcxProtocol, CrystalThreeOnSpectrometerTwoIsCodeSix) {
    EXPECT_EQ(DcxCrystalCode(2, 3), 6);
    const QList<std::pair<int16_t, bool>> expected{
        {12, false}, {13, true}, {14, true}, {15, false}, {16, false}};
    EXPECT_EQ(DcxCodeLines(6), expected);
}

// A clean opening logs the versions and the extra-modules warning without showing a message. It
// opens the second board for motor 9 and writes that motor's filter and motion records.
TEST_F(DcxDriverTest, OpeningLogsTheVersionsSetsTheRecordsAndTheDigitalLinesOfAPC100) {
    ASSERT_TRUE(Open()) << texts().join('\n').toStdString();
    EXPECT_TRUE(mc->boardOpen(0));
    EXPECT_TRUE(mc->boardOpen(1)) << "nine motors take the second board";
    const QString log = Log.PendingLogText;
    for (const char* line :
         {"Initializing Zylmark Interface", "DCX initialization started...",
          "DCX Driver version number  3.4", "DCX DLL version number  3.4",
          "Warning from ZylDCXInitController: extra DCX modules found",
          "DCX initialization completed", "Zylmark Interface Initialized"})
        EXPECT_TRUE(log.contains(line)) << line;
    // the records of motor 9 (board 1, module 1)
    EXPECT_EQ(mc->filterRecord(1, 1).real(56), 1024.0);
    EXPECT_EQ(mc->filterRecord(1, 1).real(16), 0.05);
    EXPECT_EQ(mc->motionRecord(1, 1).real(16), 4000.0);
    EXPECT_EQ(mc->motionRecord(1, 1).real(36), 20000.0);
    EXPECT_EQ(mc->motionRecord(1, 1).word(72), 7);
    // lines 1-3 outputs, 4-10 inputs, 11 the strobe, 12-16 the code
    const int16_t modes[17] = {0, 10, 10, 10, 9, 9, 9, 9, 9, 9, 9, 2, 6, 6, 6, 6, 6};
    for (int line = 1; line <= 16; ++line) EXPECT_EQ(mc->lineMode(0, line), modes[line]) << line;
    // The calls name board handles one above the board index, as "MCMoveRelative 2 1" for board 1
    // shows elsewhere.
    EXPECT_TRUE(mc->calls().contains("MCConfigureDigitalIO 1 11 8"));
    for (int line : {1, 2, 3, 11, 12, 16})
        EXPECT_TRUE(mc->calls().contains(QString("MCEnableDigitalIO 1 %1 0").arg(line))) << line;
}

TEST_F(DcxDriverTest, APCI100BoardHasItsOwnLinesAndCloseSwitchesItsOutputsOff) {
    mc->setBoard(0, DcxPCI100, 8);
    ASSERT_TRUE(Open());
    const int16_t modes[17] = {0, 8, 8, 8, 8, 8, 8, 0, 0, 8, 8, 8, 4, 4, 4, 4, 4};
    for (int line = 1; line <= 16; ++line) EXPECT_EQ(mc->lineMode(0, line), modes[line]) << line;
    ZylFaraday(1);
    EXPECT_TRUE(mc->output(0, 9)) << "the cup is on line 9";
    mc->clearCalls();
    ZylCloseInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(callsOf("MCEnableDigitalIO"),
              (QStringList{"MCEnableDigitalIO 1 8 0", "MCEnableDigitalIO 1 9 0"}));
    EXPECT_EQ(callsOf("MCClose"), (QStringList{"MCClose 1", "MCClose 2"}));
    EXPECT_TRUE(Log.PendingLogText.contains("Closing motor controller driver for board  1"));
}

// Each check of the controller start with its message: all titled with the
// procedure, ErrorFlag set, the start ended there.
TEST_F(DcxDriverTest, EachVersionAndConfigurationCheckEndsTheStartWithItsMessage) {
    struct Case {
        const char* what;
        std::function<void(SimulatedMcapi&)> script;
        QString expected;
    };
    const Case cases[] = {
        {"no board", [](SimulatedMcapi& m) { m.setBoard(0, 1, 8, 4, false); },
         "ZylDCXInitController: Unable to load DCX motor controller device driver for board  0"},
        {"no second board", [](SimulatedMcapi& m) { m.setBoard(1, 1, 8, 4, false); },
         "ZylDCXInitController: Unable to load DCX motor controller device driver for board  1"},
        {"old library", [](SimulatedMcapi& m) { m.setVersion(0x04030901); },
         "ZylDCXGetVersion: DCX DLL version number  1.9 is installed. Please contact Zylmark "
         "immediately to upgrade to v. 2.0 or later of the MCAPI driver."},
        {"no controller set up", [](SimulatedMcapi& m) { m.setBoard(0, 0, 8); },
         "ZylDCXInitController: No DCX motor controller setup configured for DCX board  0"},
        {"another controller", [](SimulatedMcapi& m) { m.setBoard(1, 3, 8); },
         "ZylDCXInitController: PC-100 or PCI-100 DCX motor controller type not found for DCX "
         "board  1"},
        {"too few modules", [](SimulatedMcapi& m) { m.setBoard(1, 1, 0); },
         "ZylDCXInitController: Insufficient motor modules on DCX board(s)"},
        {"wrong module", [](SimulatedMcapi& m) { m.setModuleType(0, 3, 6); },
         "ZylDCXInitController: Incorrect module type on board  0 module number  3"},
        {"get filter", [](SimulatedMcapi& m) { m.scriptResult("MCGetFilterConfig", 0); },
         "ZylDCXInitController: Bad get filter returned from motor  1"},
        {"set filter", [](SimulatedMcapi& m) { m.scriptResult("MCSetFilterConfig", 1, 1);
                                                // The first set-filter call succeeds and the next
                                                // fails, so the message names motor 2.
                                                m.scriptResult("MCSetFilterConfig", 0); },
         "ZylDCXInitController: Bad set filter returned from motor  2"},
        {"get motion", [](SimulatedMcapi& m) { m.scriptResult("MCGetMotionConfig", 0); },
         "ZylDCXInitController: Bad get motion returned from motor  1"},
        {"set motion", [](SimulatedMcapi& m) { m.scriptResult("MCSetMotionConfig", 0); },
         "ZylDCXInitController: Bad set motion returned from motor  1"},
        {"axis error", [](SimulatedMcapi& m) { m.scriptResult("MCGetStatus", 0x82, -1); },
         "ZylDCXInitController: Motor error returned from motor  1"},
        {"digital line", [](SimulatedMcapi& m) { m.scriptResult("MCConfigureDigitalIO", 1, 4);
                                                  // Four digital-line calls succeed before the
                                                  // failure, so the message names channel 5.
                                                  m.scriptResult("MCConfigureDigitalIO", 0); },
         "ZylDCXInitController: Bad set digital I/O on channel  5"},
        {"library error", [](SimulatedMcapi& m) { m.injectError("MCGetConfiguration", 0, 7); },
         "ZylDCXErrorMessage (from ZylDCXInitController): Controller hardware not present"},
        {"unknown library error",
         [](SimulatedMcapi& m) { m.injectError("MCGetConfiguration", 0, 42); },
         "ZylDCXErrorMessage (from ZylDCXInitController): Unknown MCAPI error (number= 42)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again on every case for a new simulated library, settings and tables, so the
        // previous case's script is gone.
        SetUp();
        c.script(*mc);
        ZylInitInterface();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(texts(), QStringList{c.expected});
        EXPECT_FALSE(Log.PendingLogText.contains("DCX initialization completed"));
    }
}

// The joystick's velocity mode is refused with library 3.1 and accepted with 3.2. The second half
// runs SetUp again to start from a fresh library.
TEST_F(DcxDriverTest, AnOldLibraryCannotServeTheJoystickVelocityMode) {
    Settings.JoyStickType = 1;
    mc->setVersion(0x04030103);  // library 3.1
    ZylInitInterface();
    EXPECT_EQ(texts(), QStringList{"ZylDCXGetVersion: DCX DLL version number  3.1 of the MCAPI "
                                   "driver does not support some functions required by the "
                                   "JoyStickType=1 (velocity mode). Contact Zylmark for the "
                                   "necessary hardware and software upgrades."});
    SetUp();
    mc->setVersion(0x04030203);  // library 3.2
    Settings.JoyStickType = 1;
    EXPECT_TRUE(Open());
}

// Motor 9 moves on handle 2, module 1: 3.0 units at 1000 steps per unit is 3000. Motor 17 has no
// board, and its message comes with the cup in.
TEST_F(DcxDriverTest, MotorNineIsBoardOneModuleOneAndSeventeenIsOutOfRange) {
    ASSERT_TRUE(Open());
    mc->clearCalls();
    RealTimeMoveMotor(9, 3.0f);
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join('\n').toStdString();
    EXPECT_EQ(callsOf("MCMoveRelative"), QStringList{"MCMoveRelative 2 1 3000"});

    WatchCup();
    ZylMoveMotor(17, 1.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(cupAtMessage, QStringList{"in: ZylGetBoardMotorNumber: Motor number out of range"});
}

// The motor is at offset 100. A target of 100.001 is 0.001 units, or 4 steps at 4000 per unit,
// which is under the deadband of 5 and so not sent. With no move made, 100.0015 is 6 steps and is
// sent.
TEST_F(DcxDriverTest, AMoveOfFewerStepsThanTheDeadbandIsNotSent) {
    Tables.MotorStepsPerUnit[1] = 4000.0f;
    Tables.MotorDeadbandSteps[1] = 5;
    ASSERT_TRUE(Open());
    RealTime.MotorPositionOffsets[1] = 100.0f;
    mc->clearCalls();
    ZylMoveMotor(1, 100.001f);
    EXPECT_TRUE(callsOf("MCMoveRelative").isEmpty()) << "4 steps";
    ZylMoveMotor(1, 100.0015f);
    EXPECT_EQ(callsOf("MCMoveRelative"), QStringList{"MCMoveRelative 1 1 6"});
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// A move enables the axis and arrives within the 2-step deadband. The stage motor moves at its
// table velocity and is switched off on arrival, while spectrometer 1 stays enabled.
TEST_F(DcxDriverTest, AMoveSwitchesTheAxisOnAndArrivesAtItsTarget) {
    ASSERT_TRUE(Open());
    RealTimeMoveMotor(1, 150.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(mc->axisEnabled(0, 1));
    ASSERT_TRUE(Arrive(1)) << texts().join('\n').toStdString();
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], 150.0f);
    EXPECT_NEAR(mc->axisSteps(0, 1), 150000.0, 2.0) << "within the deadband";

    // a stage motor moves at its speed and is switched off once there
    RealTimeMoveMotor(6, 20.0f);
    EXPECT_TRUE(mc->calls().contains("MCSetVelocity 1 6 4000"));
    ASSERT_TRUE(Arrive(6));
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[6], 20.0f);
    EXPECT_FALSE(mc->axisEnabled(0, 6));
    EXPECT_TRUE(mc->axisEnabled(0, 1)) << "a spectrometer stays on";
}

// With the flip input set, the move is refused before any MCMoveRelative call, and the message
// comes with the cup in.
TEST_F(DcxDriverTest, ASpectrometerMoveDuringAFlipIsRefusedWithTheCupIn) {
    ASSERT_TRUE(Open());
    mc->setInput(0, 2 + 4, true);  // spectrometer 2's flip input on a PC-100
    mc->clearCalls();
    WatchCup();
    ZylMoveMotor(2, 50.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(cupAtMessage,
              QStringList{"in: ZylMoveMotor: Cannot move spectrometer  2 because a crystal flip "
                          "is in progress"});
    EXPECT_TRUE(callsOf("MCMoveRelative").isEmpty());
}

TEST_F(DcxDriverTest, CrystalThreeOnSpectrometerTwoSetsCodeSixThenStrobes) {
    ASSERT_TRUE(Open());
    mc->clearCalls();
    ZylChangeCrystal(2, "LIF");
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(callsOf("MCEnableDigitalIO"),
              (QStringList{"MCEnableDigitalIO 1 11 0", "MCEnableDigitalIO 1 12 0",
                           "MCEnableDigitalIO 1 13 1", "MCEnableDigitalIO 1 14 1",
                           "MCEnableDigitalIO 1 15 0", "MCEnableDigitalIO 1 16 0",
                           "MCEnableDigitalIO 1 11 1", "MCEnableDigitalIO 1 11 0"}));
    EXPECT_EQ(callsOf("MCWait").size(), 2);
    // the flip runs: the spectrometer may not move until it is over
    EXPECT_TRUE(mc->calls().last() == "MCEnableDigitalIO 1 11 0");
    ZylMoveMotor(2, 50.0f);
    EXPECT_TRUE(Shell.ErrorFlag);

    WatchCup();
    ZylChangeCrystal(2, "LDE1");
    EXPECT_EQ(cupAtMessage.last(), "in: ZylChangeCrystal: Crystal LDE1 is not valid for "
                                   "spectrometer  2");
}

// A non-negative flip delay makes the status wait that long on the clock. At 0.01 s per read, 3 s
// takes some 300 reads. A negative delay reads the flip-busy input instead, which the simulator
// holds for 2 s.
TEST_F(DcxDriverTest, CrystalStatusWaitsTheFlipDelayOrReadsTheFlipBusyInput) {
    ASSERT_TRUE(Open());
    Tables.CrystalFlipDelays[2] = 3.0f;
    const double start = Clock::now();
    Clock::setAdvancePerRead(0.01);
    EXPECT_TRUE(ZylGetCrystalStatus(2));
    EXPECT_GE(Clock::now() - start, 3.0);
    Clock::setAdvancePerRead(0.0);

    Tables.CrystalFlipDelays[2] = -1.0f;
    mc->setFlipSeconds(2.0);
    ZylChangeCrystal(2, "PET");
    EXPECT_FALSE(ZylGetCrystalStatus(2)) << "the flip-busy input is set";
    Clock::advance(2.1);
    EXPECT_TRUE(ZylGetCrystalStatus(2)) << "and back to 0 after the flip";
}

// The axis rests 10 steps short against a deadband of 5. The first poll, 100 s in, gives no error
// and 1.9 s more still none, so the 2 s are counted from that first poll that finds it resting off
// target. At 2.1 s the axis is switched off and the timeout message shown.
TEST_F(DcxDriverTest, AnAxisThatRestsOffItsTargetTimesOutTwoSecondsAfterItsTrajectoryEnded) {
    ASSERT_TRUE(Open());
    Tables.MotorDeadbandSteps[1] = 5;
    RealTimeMoveMotor(1, 10.0f);
    mc->setPositionError(0, 1, 10);  // stays 10 steps short
    WatchCup();
    Clock::advance(100.0);  // the trajectory is long over
    bool done = true;
    RealTimeGetMotorStatus(1, done);
    EXPECT_FALSE(done);
    Clock::advance(1.9);
    RealTimeGetMotorStatus(1, done);
    EXPECT_FALSE(Shell.ErrorFlag) << "not yet 2 s";
    Clock::advance(0.2);
    RealTimeGetMotorStatus(1, done);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(cupAtMessage, QStringList{"in: ZylGetMotorStatus: Time out error on motor  1"});
    EXPECT_FALSE(mc->axisEnabled(0, 1)) << "the motor is switched off first";
}

// The status bits set here must give the limit-switch message, with the axis switched off. With
// the limit check suppressed, the next message must be the following error: -600 is beyond 512.
// Exactly two messages in all shows the still-set limit bits were not looked at.
TEST_F(DcxDriverTest, ALimitSwitchOrAFollowingErrorEitherWayStopsTheMotorWithTheCupIn) {
    ASSERT_TRUE(Open());
    RealTimeMoveMotor(2, 100.0f);
    WatchCup();
    mc->setStatusBits(0, 2, 0x20000);
    bool done = true;
    RealTimeGetMotorStatus(2, done);
    EXPECT_EQ(cupAtMessage.value(0), "in: ZylGetMotorStatus: Motor limit switch tripped on motor  2");
    EXPECT_FALSE(mc->axisEnabled(0, 2));

    // while the move engine suppresses the limit check it is not looked at
    RealTime.MotorSkipLimitCheck[2] = true;
    // Takes the cup out again, so the second "in" comes from a fresh beam-off.
    ZylFaraday(2);
    RealTimeMoveMotor(2, 200.0f);
    mc->setFollowingError(0, 2, -600);  // lagging the other way, beyond 1024 / 2
    RealTimeGetMotorStatus(2, done);
    EXPECT_EQ(cupAtMessage.value(1), "in: ZylGetMotorStatus: Following error on motor  2");
    EXPECT_EQ(cupAtMessage.size(), 2);
    EXPECT_FALSE(mc->axisEnabled(0, 2));
}

// Offset 3 makes 0 steps index 3. Going forward from 3 to 1 is 2 units, 2000 steps. On arrival the
// controller is at 2 units and the offset is redefined to -1, giving position 1. The 0.001 s per
// read lets the settle timing advance.
TEST_F(DcxDriverTest, TheHolderTurnsForwardByTwoFromThreeToOneAndRestsOnAWholeIndex) {
    Tables.MotorDeadbandSteps[9] = 1;
    ASSERT_TRUE(Open());
    RealTime.MotorPositionOffsets[9] = 3.0f;  // the controller at 0 steps is index 3
    mc->clearCalls();
    RealTimeMoveMotor(9, 1.0f);
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join('\n').toStdString();
    EXPECT_EQ(callsOf("MCMoveRelative"), QStringList{"MCMoveRelative 2 1 2000"});
    Clock::setAdvancePerRead(0.001);
    ASSERT_TRUE(Arrive(9)) << texts().join('\n').toStdString();
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[9], 1.0f) << "5 wraps to 1";
    EXPECT_FLOAT_EQ(RealTime.MotorPositionOffsets[9], -1.0f);
    EXPECT_FALSE(callsOf("MCSetPosition").isEmpty()) << "its position defined on the index";
}

// 12500 steps at 1000 per unit is 12.5, plus the offset 100 gives 112.5. The read disables and
// re-enables the axis, and the status bit is clear afterwards. Setting position 110 with offset
// 100 puts the axis at 10000 steps.
TEST_F(DcxDriverTest, APositionReadClearsAnAxisErrorAndAddsTheOffset) {
    ASSERT_TRUE(Open());
    mc->placeAxis(0, 3, 12500);
    RealTime.MotorPositionOffsets[3] = 100.0f;
    mc->MCEnableAxis(1, 3, 1);
    mc->setStatusBits(0, 3, 0x80);
    mc->clearCalls();
    EXPECT_FLOAT_EQ(ZylGetMotorPosition(3), 112.5f);
    EXPECT_EQ(callsOf("MCEnableAxis"),
              (QStringList{"MCEnableAxis 1 3 0", "MCEnableAxis 1 3 1"}));
    EXPECT_EQ(mc->MCGetStatus(1, 3) & 0x80, 0u);
    ZylSetMotor(3, 110.0f);
    EXPECT_EQ(mc->axisSteps(0, 3), 10000.0);
}

// Without Open no board handle exists, so each operation shows its own "not initialized" message
// naming board 0.
TEST_F(DcxDriverTest, WithoutABoardHandleEveryOperationSaysSoWithTheCupIn) {
    WatchCup();
    ZylMoveMotor(1, 10.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(texts(), QStringList{"ZylMoveMotor: DCX handle is not initialized for board  0"});
    ZylFaraday(1);
    EXPECT_EQ(texts().last(), "ZylFaraday: DCX handle is not initialized for board  0");
}

// After 100 s both motors have arrived, and only motor 1 is moving again, so only it gets MCStop.
// It stopped 4000 steps below 150000 after the 1 s of travel. Freeing switches off all eight axes
// on board 0.
TEST_F(DcxDriverTest, StopStopsTheMovingMotorsAndFreeSwitchesEveryAxisOff) {
    ASSERT_TRUE(Open());
    RealTimeMoveMotor(1, 150.0f);
    RealTimeMoveMotor(2, 150.0f);
    Clock::advance(100.0);
    RealTimeMoveMotor(1, 10.0f);
    Clock::advance(1.0);
    mc->clearCalls();
    ZylStopAllMotors();
    EXPECT_EQ(callsOf("MCStop"), QStringList{"MCStop 1 1"});
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(mc->axisSteps(0, 1), 146000.0) << "stopped where it stood";
    ZylFreeAllMotors();
    for (int m = 1; m <= 8; ++m) EXPECT_FALSE(mc->axisEnabled(0, m)) << m;
}

// With the DCX interface, the column query goes out during the opening. The status is logged after
// the interface's initialized line, and closing the interface closes the column port.
TEST_F(DcxDriverTest, OpeningAsksTheColumnForItsAcceleratingVoltageAndClosingClosesItsPort) {
    DcxColumnSimulator column;
    ASSERT_TRUE(column.isValid());
    Settings.SerialHandShaking = 0;
    Settings.SerialPortName = column.devicePath();
    Settings.OperatingVoltagePresent = true;
    Settings.OperatingVoltageType = 1;
    ASSERT_TRUE(Open()) << texts().join('\n').toStdString();
    EXPECT_EQ(column.commands(), QStringList{"ACCS"});
    const QString log = Log.PendingLogText;
    const qsizetype opened = log.indexOf("Zylmark Interface Initialized");
    ASSERT_GE(opened, 0);
    EXPECT_GT(log.indexOf("JEOL Accelerating Voltage Status: ON"), opened);
    ZylCloseInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ZylJEOLColumnPort(), nullptr);
    EXPECT_TRUE(Log.PendingLogText.contains("Closing Serial Port for Zyl JEOL Column Control..."));
}

// Beam on channel 1 and five scalers make six channels, so the board is opened with 2. Scaler 1 is
// on channel 2, counter 1. The count time 2.34567 is cut to four significant digits, 2.345.
// Stopping all counters makes six stop calls, and closing makes one close.
TEST_F(DcxDriverTest, WithTheBeamOnChannelOneTheScalersCountOnTheChannelsAfterIt) {
    auto board = std::make_unique<SimulatedCounterTimer>(ProgramClockSeconds);
    SimulatedCounterTimer* tc = board.get();
    UseCounterTimerLibrary(std::move(board));
    CounterTimer = CounterTimerState{};
    Settings.CounterTimerType = 0;
    Settings.CounterTimerbeamChannel = 1;
    ASSERT_TRUE(Open());
    // five scalers and the beam: six channels, two chips on the one board
    EXPECT_EQ(tc->calls().first(), "DCC20AX_Open IOMapper0 2");

    SampleSetup sample;
    float used = 0;
    RealTimeStartCounts(1, 2.34567f, 100000, 1, sample, &used);
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join('\n').toStdString();
    EXPECT_FLOAT_EQ(used, 2.345f) << "four significant digits";
    EXPECT_TRUE(tc->calls().contains("DCC20AX_LoadStart 1 1 2.345")) << "channel 2 is counter 1";
    Clock::advance(3.0);
    bool done = false;
    RealTimeGetCounts(1, 1, done);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(RealTime.ScalerCounts[1], 2345.0f);
    EXPECT_FLOAT_EQ(RealTime.ScalerCountTimes[1], 2.345f);

    tc->clearCalls();
    RealTimeStopAllCounters();
    EXPECT_EQ(tc->callCount("DCC20AX_StopCounter"), 6) << "channels 1 to 6";
    ZylCloseInterface();
    EXPECT_EQ(tc->callCount("DCC20AX_Close"), 1);
    UseCounterTimerLibrary(nullptr);
    CounterTimer = CounterTimerState{};
}

// With noise off, a 900 peak and 100 background over 1 s give exactly 1000 counts. The poll loop
// gives up after 100 tries or on an error.
TEST_F(DcxDriverTest, WithoutACounterBoardTheScalersCountOnTheSimulatedCounter) {
    Settings.CounterTimerType = 1;
    Settings.CounterTimerbeamChannel = 1;
    ASSERT_TRUE(Open()) << "no counter-timer library is needed";
    Dcx.Counter.setNoise(false);
    Shell.BeamOnSample = true;
    SampleSetup sample;
    sample.Channels[3].BeamCurrent = Settings.DefaultBeamCurrent;
    RealTimeSetSimulatedRates(3, 900.0f, 100.0f);
    RealTimeStartCounts(3, 1.0f, 100000, 3, sample);
    bool done = false;
    for (int poll = 0; poll < 100 && !done && !Shell.ErrorFlag; ++poll) RealTimeGetCounts(3, 3, done);
    ASSERT_TRUE(done) << texts().join('\n').toStdString();
    EXPECT_FLOAT_EQ(RealTime.ScalerCounts[3], 1000.0f) << "peak and background for 1 s";
    EXPECT_FLOAT_EQ(RealTime.ScalerCountTimes[3], 1.0f);
}

TEST_F(DcxDriverTest, TheFaradayCupAndTheFilamentStandbyHaveTheirOwnLines) {
    Settings.FaradayCupPresent = false;
    ASSERT_TRUE(Open());
    ZylFaraday(1);
    EXPECT_TRUE(mc->output(0, 1)) << "without a cup the beam blank is on line 1";
    ZylFaraday(2);
    EXPECT_FALSE(mc->output(0, 1));
    ZylFilamentStandby(1);
    EXPECT_TRUE(mc->output(0, 2));
    ZylFilamentStandby(2);
    EXPECT_FALSE(mc->output(0, 2));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// Velocity mode sets axis mode 4. A velocity of -500 becomes direction 2 with speed 500, and 2 s
// give -1000 steps. Stopping returns the axis to mode 2 and it stays put. With JoyStickType 0 the
// velocity request is ignored.
TEST_F(DcxDriverTest, WithAJoystickAnAxisRunsInVelocityModeUntilStopped) {
    Settings.JoyStickType = 1;
    ASSERT_TRUE(Open());
    RealTimeSetOperatingMode(6, 1);
    EXPECT_EQ(mc->axisMode(0, 6), 4);
    EXPECT_EQ(ZylGetOperatingMode(6), 1);
    ZylSetVelocity(6, -500.0f);
    EXPECT_TRUE(mc->calls().contains("MCDirection 1 6 2"));
    EXPECT_TRUE(mc->calls().contains("MCSetVelocity 1 6 500"));
    Clock::advance(2.0);
    EXPECT_DOUBLE_EQ(mc->axisSteps(0, 6), -1000.0);
    EXPECT_FLOAT_EQ(RealTimeGetVelocity(6), -500.0f);
    EXPECT_TRUE(ZylGetMotorStatus(6)) << "a velocity move has no arrival";

    ZylStopAllMotors();
    EXPECT_EQ(mc->axisMode(0, 6), 2) << "back in position mode";
    Clock::advance(1.0);
    EXPECT_DOUBLE_EQ(mc->axisSteps(0, 6), -1000.0);
    EXPECT_EQ(ZylGetOperatingMode(6), 0);

    // without a joystick the mode is always position
    Settings.JoyStickType = 0;
    ZylSetOperatingMode(6, 1);
    EXPECT_EQ(mc->axisMode(0, 6), 2);
}

// The simulation built as a shared library, loaded by path through its C
// interface: the controller start, a move that takes its time, the close.
TEST_F(DcxDriverTest, TheSimulatedLibraryLoadsByPathAndDrivesTheMotors) {
    Settings.MotionController = VELLOGRAPH_SIM_MCAPI;
    Settings.CounterTimer = "simulated";
    InitLibraries();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join('\n').toStdString();
    // The library loaded by path is not a SimulatedMcapi, so mc is dropped, and the tests' helpers
    // that read it cannot be used here.
    EXPECT_FALSE(dynamic_cast<SimulatedMcapi*>(&MotionControllerLibrary()));
    mc = nullptr;
    // The move is waited for with PumpUntil, so the clock goes back to system time first.
    Clock::useSystem();
    ASSERT_TRUE(Open()) << texts().join('\n').toStdString();
    const float start = ZylGetMotorPosition(1);
    ZylMoveMotor(1, start + 0.25f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(PumpUntil([] { return ZylGetMotorStatus(1) || Shell.ErrorFlag; }));
    EXPECT_FALSE(Shell.ErrorFlag) << texts().join('\n').toStdString();
    // The arrival must land within 0.002 units of the target.
    EXPECT_NEAR(ZylGetMotorPosition(1), start + 0.25f, 0.002f);
    ZylCloseInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}
