// The counter-timer and PHA board procedures over the simulated board
// libraries: channel to board and counter, chips per board, the open, count,
// stop and close rules with their messages, and which interfaces open the
// counter-timer board.

#include <gtest/gtest.h>

#include <functional>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/board_libraries.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/pha_boards.h"
#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/boards/simulated_pha.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "shell/clock.h"
#include "test_support.h"

namespace {

// Each test gets fresh program, table and board state, plus simulated counter-timer and PHA
// libraries that count on the program clock. The clock is manual, so counts and elapsed times
// follow Clock::advance exactly.
class BoardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Tables = ReferenceTables{};
        CounterTimer = CounterTimerState{};
        PhaBoards = PhaBoardState{};
        auto board = std::make_unique<SimulatedCounterTimer>(ProgramClockSeconds);
        // Raw pointers are kept before ownership passes to the library; the tests use them to read
        // recorded calls and to script results.
        tc = board.get();
        UseCounterTimerLibrary(std::move(board));
        auto pha = std::make_unique<SimulatedPha>(ProgramClockSeconds);
        phaBoards = pha.get();
        UsePhaLibrary(std::move(pha));
        Clock::useManual(1000.0);
    }
    void TearDown() override {
        // Takes both libraries out so no later test reaches these simulated boards.
        UseCounterTimerLibrary(nullptr);
        UsePhaLibrary(nullptr);
        Clock::useSystem();
    }

    // Device names are numbered by board from 1, and every entry is cleared first so a name from
    // an earlier test cannot fill a gap; {"A", "", "C"} gives board 1 "A", board 2 empty and board
    // 3 "C".
    void SetNames(std::initializer_list<const char*> names) {
        for (QString& name : Settings.CounterTimerDeviceNames) name.clear();
        int i = 1;
        for (const char* name : names) Settings.CounterTimerDeviceNames[i++] = name;
    }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }

    SimulatedCounterTimer* tc = nullptr;
    SimulatedPha* phaBoards = nullptr;
};

}  // namespace

// With one board the counter is the channel less one (7 on counter 6, 10 on counter 9). With
// several boards each takes five channels, so channel 6 of two boards is counter 0 of board 2, and
// channel 11 of three is counter 0 of board 3.
TEST(CounterTimerChannels, OneBoardTakesEveryChannelFiveABoardWithSeveral) {
    struct Case {
        int channel, boards, board, counter;
    };
    for (const Case c : {Case{1, 1, 1, 0}, Case{7, 1, 1, 6}, Case{10, 1, 1, 9}, Case{1, 2, 1, 0},
                         Case{5, 2, 1, 4}, Case{6, 2, 2, 0}, Case{7, 2, 2, 1}, Case{11, 3, 3, 0}}) {
        SCOPED_TRACE(QString("channel %1 on %2 boards").arg(c.channel).arg(c.boards).toStdString());
        const TCCounterAddress at = TCAddressOf(c.channel, c.boards);
        EXPECT_EQ(at.board, c.board);
        EXPECT_EQ(at.counter, c.counter);
    }
}

// On one board the chips grow by one per five channels: 5 channels need 1 chip, 6 to 10 need 2,
// and 11 need 3. Every multi-board case here needs one chip.
TEST(CounterTimerChannels, ChipsPerBoardGrowByFiveChannelsOnASingleBoard) {
    struct Case {
        int channels, boards, chips;
    };
    for (const Case c : {Case{1, 1, 1}, Case{5, 1, 1}, Case{6, 1, 2}, Case{7, 1, 2}, Case{10, 1, 2},
                         Case{11, 1, 3}, Case{7, 2, 1}, Case{12, 3, 1}}) {
        SCOPED_TRACE(QString("%1 channels, %2 boards").arg(c.channels).arg(c.boards).toStdString());
        EXPECT_EQ(TCChipsFor(c.channels, c.boards), c.chips);
    }
}

TEST_F(BoardsTest, OneBoardOfSevenChannelsOpensWithTwoChipsAndCountsChannelSevenOnCounterSix) {
    SetNames({"IOMapper0"});
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 7);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(CounterTimer.TCBoardCount, 1);
    EXPECT_EQ(CounterTimer.TCChipsPerBoard, 2);
    // The open passes the device name and chip count, then the board is master-reset by its board
    // number.
    EXPECT_EQ(tc->calls(), (QStringList{"DCC20AX_Open IOMapper0 2", "DCC20AX_MasterReset 1"}));
    tc->clearCalls();
    // LoadStart carries board, counter and preset time; the maximum of 100000 does not appear in
    // the library call.
    TCStartTimerCounter(7, 2.5f, 100000);
    EXPECT_EQ(tc->calls(), QStringList{"DCC20AX_LoadStart 1 6 2.5"});
}

TEST_F(BoardsTest, TwoBoardsOpenWithOneChipEachAndChannelSevenIsCounterOneOfTheSecond) {
    SetNames({"A", "B"});
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 7);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(CounterTimer.TCChipsPerBoard, 1);
    // Each board is opened and reset before the next board's open.
    EXPECT_EQ(tc->calls(), (QStringList{"DCC20AX_Open A 1", "DCC20AX_MasterReset 1",
                                        "DCC20AX_Open B 1", "DCC20AX_MasterReset 2"}));
    tc->clearCalls();
    TCStartTimerCounter(7, 1, 100000);
    EXPECT_EQ(tc->calls(), QStringList{"DCC20AX_LoadStart 2 1 1"});
}

TEST_F(BoardsTest, AGapInTheDeviceNamesStopsTheOpenNamingTheBoard) {
    SetNames({"A", "", "C"});
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 4);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(CounterTimer.TCBoardCount, 2);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "TCOpenTimerCounter");
    EXPECT_EQ(lastMessage().text, "No device name was specified for device board number 2");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
    // The missing name is found before any library call, so board 1 is not opened either.
    EXPECT_TRUE(tc->calls().isEmpty()) << "no board opened";
}

TEST_F(BoardsTest, EachBadOpenResultHasItsMessageAndTheFirstFailureEndsTheOpen) {
    struct Case {
        const char* call;
        double result;
        const char* text;
    };
    const Case cases[] = {
        {"DCC20AX_Open", 0, "Zero handle returned from DCC20AX_Open"},
        {"DCC20AX_Open", -1, "Invalid handle returned from DCC20AX_Open"},
        {"DCC20AX_Open", -7, "Error returned from DCC20AX_Open, (error number -7)."},
        {"DCC20AX_MasterReset", 3,
         "Error returned from DCC20AX_MasterReset (error code =  3). Counter-timer hardware may "
         "be missing or not properly installed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetNames({"A", "B"});
        // Calls and messages are cleared each case, so the checks see only this open.
        tc->clearCalls();
        Dialogs().shownMessages.clear();
        tc->scriptResult(c.call, c.result);
        TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 4);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().text, c.text);
        // The first failure, on board 1, ends the open, so board 2's open is never recorded.
        EXPECT_FALSE(tc->calls().contains("DCC20AX_Open B 1")) << "board 2 is not tried";
    }
}

TEST_F(BoardsTest, ACounterCountsWithTheClockAndFinishesAtItsPresetOrItsMaximum) {
    SetNames({"A"});
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 2);
    // The simulated board counts 1000 per second, so counts are 1000 × elapsed seconds.
    tc->setRate(1000);
    TCStartTimerCounter(2, 2.0f, 1000000);
    ASSERT_FALSE(Shell.ErrorFlag);
    int32_t counts = -1;
    double elapsed = -1;
    Clock::advance(1.0);
    // One second into a 2 s preset the count is unfinished; the read returns false yet still fills
    // counts and elapsed.
    EXPECT_FALSE(TCReadTimerCounter(2, counts, elapsed));
    EXPECT_EQ(counts, 1000);
    EXPECT_DOUBLE_EQ(elapsed, 1.0);
    Clock::advance(1.5);
    // At 2.5 s the count is past its preset, so it reads finished, with values frozen at 2.0 s and
    // 2000 counts.
    EXPECT_TRUE(TCReadTimerCounter(2, counts, elapsed));
    EXPECT_EQ(counts, 2000) << "the counter stops at its preset";
    EXPECT_DOUBLE_EQ(elapsed, 2.0);

    // the maximum ends the count although the board still reads busy
    TCStartTimerCounter(1, 10.0f, 500);
    Clock::advance(0.6);
    // At 0.6 s channel 1 has 600 counts, past its maximum of 500, so it reads finished with 600
    // counts and no error although its 10 s preset has not run out.
    EXPECT_TRUE(TCReadTimerCounter(1, counts, elapsed));
    EXPECT_EQ(counts, 600);
    EXPECT_FALSE(Shell.ErrorFlag);

    TCStartTimerCounter(1, 10.0f, 100000);
    // A negative elapsed time fails the read with its own message.
    tc->scriptResult("DCC20AX_ReadElapsedTime", -0.5);
    EXPECT_FALSE(TCReadTimerCounter(1, counts, elapsed));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().title, "TCReadTimerCounter");
    EXPECT_EQ(lastMessage().text, "Negative elapsed time from DCC20AX_ReadElapsedTime");

    tc->scriptResult("DCC20AX_LoadStart", 9);
    TCStartTimerCounter(1, 1.0f, 100000);
    EXPECT_EQ(lastMessage().text, "Error returned from DCC20AX_LoadStart");
}

TEST_F(BoardsTest, ABoardNotOpenIsACriticalFailure) {
    int32_t counts = 0;
    double elapsed = 0;
    // Nothing was opened in this test, so the handle check fails with a critical box rather than
    // an exclamation.
    TCStartTimerCounter(1, 1.0f, 1000);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().title, "TCStartTimerCounter");
    EXPECT_EQ(lastMessage().text, "Handle not initialized");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Critical);
    EXPECT_FALSE(TCReadTimerCounter(1, counts, elapsed));
    EXPECT_EQ(lastMessage().title, "TCReadTimerCounter");
    // The read just set the error flag, so its being clear afterwards shows the stop clears it and
    // reports nothing.
    TCStopTimerCounter(1);
    EXPECT_FALSE(Shell.ErrorFlag) << "stopping a board that is not open does nothing";
}

TEST_F(BoardsTest, StoppingFreezesTheCountsAndClosingFailsUnlessTheBoardAnswersOne) {
    SetNames({"A", "B"});
    TCOpenTimerCounter(Settings.CounterTimerDeviceNames, 7);
    // Channel 6 of two boards is counter 0 of board 2.
    TCStartTimerCounter(6, 10.0f, 1000000);
    Clock::advance(1.0);
    // Stopping all seven channels holds the count at 1 s; the next second adds nothing and the
    // read reports it finished.
    TCStopAll(7);
    EXPECT_FALSE(Shell.ErrorFlag);
    Clock::advance(1.0);
    int32_t counts = 0;
    double elapsed = 0;
    EXPECT_TRUE(TCReadTimerCounter(6, counts, elapsed));
    EXPECT_EQ(counts, 1000);

    // A close result of 0 fails the close of board 1.
    tc->scriptResult("DCC20AX_Close", 0);
    TCCloseTimerCounter();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().text, "Error returned from DCC20AX_Close");
    // Board 1's handle is cleared although its close failed, and board 2 is left for the next
    // close.
    EXPECT_EQ(CounterTimer.TCHandles[1], 0);
    EXPECT_NE(CounterTimer.TCHandles[2], 0) << "the close ends at the first failure";
    TCCloseTimerCounter();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(CounterTimer.TCHandles[2], 0);
    EXPECT_EQ(tc->openBoards(), 1) << "the board whose close failed stays open in the library";
}

TEST_F(BoardsTest, InterfacesTwoToEightOpenTheBoardWithTunableSpectrometersUnlessItIsOff) {
    SetNames({"IOMapper0"});
    struct Case {
        int type;
        int16_t counterTimerType;
        int16_t tunable;
        bool opens;
    };
    // In these cases types 0 and 1 do not open the board. Type 4 does not with CounterTimerType
    // -1, and type 6 does not with no tunable spectrometers.
    const Case cases[] = {
        {0, 0, 2, false}, {1, 0, 2, false}, {2, 0, 2, true},   {5, 1, 3, true},
        {7, 0, 2, true},  {8, 0, 1, true},  {4, -1, 2, false}, {6, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("type %1").arg(c.type).toStdString());
        Settings.InterfaceType = static_cast<int16_t>(c.type);
        Settings.CounterTimerType = c.counterTimerType;
        Settings.NumberOfTunableSpecs = c.tunable;
        tc->clearCalls();
        // State is reset each case, so a handle from the previous case's open cannot change this
        // one.
        CounterTimer = CounterTimerState{};
        OpenInterfaceCounterTimer();
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(CounterTimerUsedByInterface(c.type), c.opens);
        // An open is two calls, the board's open and its master reset.
        EXPECT_EQ(tc->calls().size(), c.opens ? 2 : 0);
        if (c.opens) {
            // The chip count is TCChipsFor with the tunable spectrometers as the channels of one
            // board.
            EXPECT_EQ(tc->calls().first(),
                      "DCC20AX_Open IOMapper0 " + QString::number(TCChipsFor(c.tunable, 1)));
        }
        CloseInterfaceCounterTimer();
        // A board that was opened is closed once; none is closed when none was opened.
        EXPECT_EQ(tc->calls().filter("DCC20AX_Close").size(), c.opens ? 1 : 0);
    }
}

TEST_F(BoardsTest, PhaOutputsGoThroughTheScalersFactors) {
    Settings.PHAHardwareNumberofBoards = 1;
    Settings.PHAHardwareNumberofChannels = 4;
    Settings.PHAGainBiasDeviceName = "IOMapper2";
    Settings.PHAGainBiasNumberofBoards = 1;
    Settings.PHAGainBiasNumberofChannels = 4;
    Tables.BaselineFactors[2] = 0.5f;
    Tables.WindowFactors[2] = 0.25f;
    Tables.GainFactors[2] = 2;
    Tables.BiasFactors[2] = 4;
    PHAInitHardware("IOMapper1");
    PHAInitGainBias();
    ASSERT_FALSE(Shell.ErrorFlag);
    // Each output sends a first number, then the scaler, then each value after its factor from
    // Tables. That first number is 1 for the hardware board opened first and 2 for the gain/bias
    // board.
    PHASetPHAHardware(2, 1.5f, 4);
    PHASetPHAGainBias(2, 16, 1650);
    EXPECT_FALSE(Shell.ErrorFlag);
    // The hardware board gets baseline factor 0.5, 1.5, window factor 0.25 and 4; the gain/bias
    // board gets 2, 16, 4 and 1650. The factors travel beside the values and are not applied to
    // them.
    EXPECT_EQ(phaBoards->calls(),
              (QStringList{"PHA_Open IOMapper1 1 4", "PHA_Open IOMapper2 1 4",
                           "PHA_Output 1 2 0.5 1.5 0.25 4", "PHA_Output 2 2 2 16 4 1650"}));
    PHACloseHardware();
    PHACloseGainBias();
    EXPECT_FALSE(Shell.ErrorFlag);
    // Both closes succeed, leaving no handle open in the library or in the state.
    EXPECT_EQ(phaBoards->openHandles(), 0);
    EXPECT_EQ(PhaBoards.PHAHardwareHandle, 0);
}

TEST_F(BoardsTest, PhaFailuresEachHaveTheirMessage) {
    struct Case {
        std::function<void()> run;
        const char* title;
        const char* text;
    };
    auto open = [] { PHAInitHardware("IOMapper1"); };
    const Case cases[] = {
        {[&] {
             phaBoards->scriptResult("PHA_Open", -1);
             PHAInitGainBias();
         },
         "PHAInitGainBias", "Invalid handle returned from PHA device driver"},
        {[&] {
             phaBoards->scriptResult("PHA_Open", -3);
             PHAInitGainBias();
         },
         "PHAInitGainBias", "Error returned from PHA device driver, (error number -3)."},
        {[] { PHASetPHAHardware(0, 1, 1); }, "PHASetPHAHardware", "Scaler number is out of range"},
        {[] { PHASetPHAGainBias(10, 1, 1); }, "PHASetPHAGainBias", "Scaler number is out of range"},
        {[] { PHASetPHAHardware(1, 1, 1); }, "PHASetPHAHardware", "PHA handle is not initialized"},
        {[&] {
             PHAInitGainBias();
             phaBoards->scriptResult("PHA_Output", -7);
             // Scaler 9 passes the range check that rejects 0 and 10, so this failure comes from
             // the driver's output result.
             PHASetPHAGainBias(9, 1, 1);
         },
         "PHASetPHAGainBias", "Error -7 returned from PHA device driver"},
        {[&] {
             PHAInitGainBias();
             phaBoards->scriptResult("PHA_Close", 2);
             // A close result of 2 fails, and so does 0 below, with the result in the message.
             PHACloseGainBias();
         },
         "PHACloseGainBias", "Error  2 trying to close PHA device driver"},
        {[&] {
             phaBoards->scriptResult("PHA_Open", -1);
             open();
         },
         "PHAInitHardware", "Invalid handle returned from PHA device driver"},
        {[&] {
             phaBoards->scriptResult("PHA_Open", -12);
             open();
         },
         "PHAInitHardware", "Error returned from PHA device driver, (error number -12)."},
        {[] { PHASetPHAHardware(10, 1, 1); }, "PHASetPHAHardware", "Scaler number is out of range"},
        {[] { PHASetPHAGainBias(1, 1, 1); }, "PHASetPHAGainBias", "PHA handle is not initialized"},
        {[&] {
             open();
             phaBoards->scriptResult("PHA_Output", 5);
             PHASetPHAHardware(1, 1, 1);
         },
         "PHASetPHAHardware", "Error  5 returned from PHA device driver"},
        {[&] {
             open();
             phaBoards->scriptResult("PHA_Close", 0);
             PHACloseHardware();
         },
         "PHACloseHardware", "Error  0 trying to close PHA device driver"},
    };
    // Scalers 0 and 10 report the range even with no board open, so the scaler is checked before
    // the handle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh board state per case, so a handle opened by an earlier case cannot carry a later
        // one past its handle check.
        PhaBoards = PhaBoardState{};
        Dialogs().shownMessages.clear();
        c.run();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().title, c.title);
        EXPECT_EQ(lastMessage().text, c.text);
        EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
    }
    // The last case's close failed yet still left the hardware handle at 0.
    EXPECT_EQ(PhaBoards.PHAHardwareHandle, 0) << "a failed close still forgets the handle";
    EXPECT_EQ(PhaBoards.PHAGainBiasHandle, 0) << "a failed close still forgets the handle";
}

TEST_F(BoardsTest, PhaBoardsThatFailToOpenKeepNoHandleAndClosedOnesAreNotClosedAgain) {
    phaBoards->scriptResult("PHA_Open", -1);
    PHAInitHardware("IOMapper1");
    phaBoards->scriptResult("PHA_Open", -20);
    PHAInitGainBias();
    EXPECT_EQ(PhaBoards.PHAHardwareHandle, 0);
    EXPECT_EQ(PhaBoards.PHAGainBiasHandle, 0);
    Dialogs().shownMessages.clear();
    // With no handle kept, each close does nothing: no library call, no message, and the error
    // flag stays clear.
    PHACloseHardware();
    EXPECT_FALSE(Shell.ErrorFlag);
    PHACloseGainBias();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(phaBoards->calls().filter("PHA_Close").size(), 0);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(BoardsTest, TheIntegralDifferentialAndDeadtimeBoardsCallNoLibrary) {
    const std::function<void()> calls[] = {
        [] { PHAInitInteDiff(); },           [] { PHAInitDeadtime(); },
        [] { PHASetPHAInteDiff(1, 1); },     [] { PHASetPHADeadtime(1, 0.000003f); },
        [] { PHACloseInteDiff(); },          [] { PHACloseDeadtime(); },
        [] { PHASetPHAInteDiff(12, 0); },    [] { PHASetPHADeadtime(0, -1.0f); },
    };
    for (const auto& call : calls) {
        // The flag is set before each call, so a clear flag afterwards shows the procedure reset
        // it; out-of-range scalers and negative times fail nothing here.
        Shell.ErrorFlag = true;
        call();
        EXPECT_FALSE(Shell.ErrorFlag) << "each clears the failure flag as every procedure does";
    }
    EXPECT_TRUE(phaBoards->calls().isEmpty());
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(BoardsTest, APhaCallWithNoLibraryInPlaceIsACriticalFailureOfItsProcedure) {
    UsePhaLibrary(nullptr);
    // With no PHA library installed, the open fails inside its own procedure with a critical box
    // naming the missing library.
    PHAInitGainBias();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "PHAInitGainBias");
    EXPECT_EQ(lastMessage().text, "No library is in place for PHA in [Libraries]");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Critical);
}
