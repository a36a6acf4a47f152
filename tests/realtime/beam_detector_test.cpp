// The beam state, the PHA settings with their question and bias delay, the
// detector settings with the exchange moves, and the start-up's defaults.

#include <QLabel>
#include <QTimer>

#include "instrument_fixture.h"
#include "realtime/detector_exchange.h"
#include "shell/status_auto.h"

// The test expects BeamOnSample and shared process flag 1 to follow the mode of the last
// RealTimeFaraday call that succeeded. Mode 2 sets BeamOnSample and stores 2, and mode 1 clears it
// and stores 1.
TEST_F(InstrumentTest, TheBeamStateFollowsTheLastFaradayCall) {
    RealTimeFaraday(2);
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
    RealTimeFaraday(1);
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));

    // The driver's Faraday call now fails right after mode 1 was applied, so both flags must still
    // read mode 1. The state is written only after the driver call succeeds.
    fake->failing = {"Faraday"};
    RealTimeFaraday(2);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.BeamOnSample) << "a failed call changes nothing";
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
}

// With FaradayWaitOutTime at 3 and the clock moving 0.01 s per read, switching to mode 2 returns
// only after at least 3 s of clock time.
TEST_F(InstrumentTest, TheBeamWaitsToSettleAndACancelStillRecordsTheNewState) {
    Settings.FaradayWaitOutTime = 3;
    // Each read of the manual clock moves it on by 0.01 s, so any wait loop that polls the clock
    // ends without real time passing.
    Clock::setAdvancePerRead(0.01);
    const double start = Clock::now();
    RealTimeFaraday(2);
    EXPECT_GE(Clock::now() - start, 3.0);

    // A cancel is already pending, so the settle wait ends in an error. The test still expects the
    // beam state and process flag to show mode 1.
    Shell.CancelRequested = true;
    RealTimeFaraday(1);
    // The request is cleared at once so it cannot cut short any later wait in this test.
    Shell.CancelRequested = false;
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
}

// Only a DefaultBeamCurrent above the limit named in the message triggers the question. 600 asks,
// 400 does not. A Cancel answer raises ErrorFlag and an Ok answer lets the call through.
TEST_F(InstrumentTest, RemovingTheCupAtAHighBeamCurrentAsksFirst) {
    Settings.DefaultBeamCurrent = 600;
    // The fake dialogs give this queued answer to the next message box instead of waiting for a
    // user.
    Dialogs().messageAnswers = {MsgBox::Cancel};
    RealTimeConfirmFaraday();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().text,
              "Beam current may be greater than  500 nA, are you sure it is OK to remove the "
              "faraday cup?");
    Dialogs().messageAnswers = {MsgBox::Ok};
    RealTimeConfirmFaraday();
    EXPECT_FALSE(Shell.ErrorFlag);

    // 400 is below the 500 nA the message names, so no box may appear. The message list is cleared
    // first so the count covers only this call.
    Settings.DefaultBeamCurrent = 400;
    Dialogs().shownMessages.clear();
    RealTimeConfirmFaraday();
    EXPECT_EQ(messageCount(), 0);
}

// For PHA hardware type 0, baseline plus window is checked against the limit. A No answer refuses
// the call, while a Yes answer is remembered in RealTime.IgnoreInvalidPHA for later calls.
TEST_F(InstrumentTest, AnInvalidPHAWindowIsAskedAboutOncePerRun) {
    Settings.PHAHardwarePresent = true;
    Settings.PHAHardwareType = 0;
    Dialogs().messageAnswers = {MsgBox::No};
    // Here baseline is 6, window 5 and the fourth argument, 10, is the limit the message quotes. 6
    // + 5 = 11 exceeds 10, so the question is asked.
    RealTimeSetPHAParameters(1, 6, 5, 10, 1700, 0, 0);
    EXPECT_TRUE(Shell.ErrorFlag);
    // Refusing takes the beam off, and no SetPHA call reaches the driver.
    EXPECT_FALSE(Shell.BeamOnSample);
    EXPECT_TRUE(fake->callsTo("SetPHA").isEmpty());
    EXPECT_EQ(lastMessage().title, "RealtimeSetPHAParameters");
    EXPECT_EQ(lastMessage().text,
              "Warning- PHA baseline of  6 + window of  5 is greater than  10. Do you want to "
              "ignore this invalid PHA condition for this run?");

    Dialogs().messageAnswers = {MsgBox::Yes};
    // With the same arguments, a Yes now lets the call through without error and SetPHA is sent.
    RealTimeSetPHAParameters(1, 6, 5, 10, 1700, 0, 0);
    EXPECT_FALSE(Shell.ErrorFlag);
    const int asked = messageCount();
    // 8 + 8 = 16 also exceeds 10, yet no new question appears. This call and the previous one make
    // the two SetPHA calls counted below.
    RealTimeSetPHAParameters(2, 8, 8, 10, 1700, 0, 0);
    EXPECT_EQ(messageCount(), asked) << "ignored for the rest of the run";
    EXPECT_EQ(fake->callsTo("SetPHA").size(), 2);

    // PHA hardware type 1 tests each value on its own against the doubled range
    // (SX100: 2 x 5 V)
    UseInterface(5);
    // The flag is cleared by hand so the type 1 checks below can ask again. That shows this flag
    // alone holds the earlier Yes.
    RealTime.IgnoreInvalidPHA = false;
    Settings.PHAHardwareType = 1;
    // For type 1, baseline 8 and window 8 are each within 10, so there is no question although
    // their sum is 16.
    RealTimeSetPHAParameters(1, 8, 8, 10, 1700, 0, 0);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), asked);
    Dialogs().messageAnswers = {MsgBox::No};
    // Baseline 12 alone exceeds 10, so the question returns, this time worded with "or".
    RealTimeSetPHAParameters(1, 12, 5, 10, 1700, 0, 0);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(lastMessage().text.startsWith(
        "Warning- PHA baseline of  12 or window of  5 is greater than  10."));
}

// PHAHardwarePresent stays false, so even these out-of-range values are accepted silently. No
// driver call is made, not even the beam-off call that every refusal makes.
TEST_F(InstrumentTest, PHASettingsAreIgnoredWithoutPHAHardware) {
    RealTimeSetPHAParameters(9, 99, 99, 99, 9999, 5, 1);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(fake->calls.isEmpty());
}

// With BiasChangeDelay at 2 s, the test expects a wait only for the step whose bias differs from
// the one sent before. LastBiases then holds scaler 2's new value.
TEST_F(InstrumentTest, ABiasChangeWaitsForTheDetectorToSettle) {
    Settings.PHAHardwarePresent = true;
    Settings.BiasChangeDelay = 2;
    Clock::setAdvancePerRead(0.01);
    struct Step {
        float bias;
        bool waits;
    };
    // The steps run in order because each is compared with the bias left by the step before it:
    // 1700, 1700 again, then 1650.
    for (const Step step : {Step{1700, false}, Step{1700, false}, Step{1650, true}}) {
        const double start = Clock::now();
        RealTimeSetPHAParameters(2, 1, 5, 10, step.bias, 0, 0.000002f);
        const double waited = Clock::now() - start;
        // The bias is printed on failure so the failing step can be identified.
        EXPECT_EQ(waited >= 2.0, step.waits) << step.bias;
    }
    EXPECT_EQ(RealTime.LastBiases[2], 1650.0f);
}

// Slit exchange flag 2 makes the option change happen at the exchange position. For scaler 2,
// motor 1 goes to 80 and Rowland to 120, SetDetector runs, then the motor returns to 150 and
// Rowland to 140.
TEST_F(InstrumentTest, AnOptionChangedAtTheExchangePositionParksTheSpectrometerMeanwhile) {
    UseInterface(8);  // a type with Rowland and detector calls
    Settings.DetectorSlitSizePresent = true;
    Settings.DetectorModePresent = true;
    for (int scaler : {1, 2}) {
        Tables.NumberOfSlitSizes[scaler] = 2;
        Tables.SlitSizeNames[scaler][1] = "300um";
        Tables.SlitSizeNames[scaler][2] = "1000um";
        Tables.NumberOfDetectorModes[scaler] = 1;
        Tables.DetectorModeNames[scaler][1] = "integral";
        Tables.SlitSizeExchangeFlags[scaler] = 2;
        Tables.SlitSizeExchangePositions[scaler] = 80;
        Tables.SlitSizeExchangeRowlands[scaler] = 120;
        Tables.DetectorModeExchangeFlags[scaler] = 1;
    }
    // The spectrometer starts at 150 so its return move can be checked.
    RealTime.MotorPositions[1] = 150;
    // The fake answers position reads from RealTime.MotorPositions, so the position read before
    // the exchange is 150.
    fake->position = [](int16_t motor) { return RealTime.MotorPositions[motor]; };

    // "1000UM" and "Integral" differ from the table names only in case, and the test expects them
    // to match without error.
    RealTimeSetDetector(2, "1000UM", "", "Integral");
    EXPECT_FALSE(Shell.ErrorFlag);
    const QStringList moves = fake->callsTo("Move");
    // The order matters: first out to the exchange position, then Rowland, then back in the same
    // order.
    EXPECT_EQ(moves, (QStringList{"MoveMotor 1 80", "MoveRowland 1 120", "MoveMotor 1 150",
                                  "MoveRowland 1 140"}));
    EXPECT_EQ(fake->callsTo("SetDetector"),
              (QStringList{"SetDetector 1 2 2 1 1", "SetDetector 3 2 2 1 1"}));
    // The option must be set only after the Rowland axis reached its exchange value, and the motor
    // may return only afterwards.
    EXPECT_LT(fake->calls.indexOf("MoveRowland 1 120"),
              fake->calls.indexOf("SetDetector 1 2 2 1 1"));
    EXPECT_GT(fake->calls.indexOf("MoveMotor 1 150"), fake->calls.indexOf("SetDetector 1 2 2 1 1"));
    // 2 is the 1-based index of "1000um" in scaler 2's slit-name table.
    EXPECT_EQ(RealTime.CurrentSlitSizes[2], 2);

    // a fixed spectrometer has nothing to park
    fake->calls.clear();
    RealTimeSetDetector(1, "300um", "", "integral");
    // No Move calls at all are expected, yet both SetDetector calls still go out.
    EXPECT_TRUE(fake->callsTo("Move").isEmpty());
    EXPECT_EQ(fake->callsTo("SetDetector").size(), 2);
}

// When the move to the exchange position is refused, no option is set and the current-option array
// is left as it was.
TEST_F(InstrumentTest, AFailedExchangeMoveLeavesTheOptionUnchanged) {
    Settings.DetectorSlitSizePresent = true;
    Tables.NumberOfSlitSizes[2] = 1;
    Tables.SlitSizeNames[2][1] = "300um";
    Tables.SlitSizeExchangeFlags[2] = 2;
    Tables.SlitSizeExchangePositions[2] = 300;  // beyond the spectrometer's travel
    // 7 matches no slit name, so any write to this entry would be visible.
    RealTime.CurrentSlitSizes[2] = 7;
    RealTimeSetDetector(2, "300um", "", "");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(fake->callsTo("SetDetector").isEmpty());
    EXPECT_EQ(RealTime.CurrentSlitSizes[2], 7);
    // The only message comes from the motor-move check, not from the detector step.
    EXPECT_EQ(lastMessage().title, "RealTimeMoveMotor");
}

// The option was set at the exchange position and the move back failed: the
// detector has the new option, and the current-option arrays say so.
TEST_F(InstrumentTest, AFailedReturnMoveStillRecordsTheOptionTheDetectorNowHas) {
    UseInterface(8);  // a type with Rowland and detector calls
    Settings.DetectorSlitSizePresent = true;
    Tables.NumberOfSlitSizes[2] = 2;
    Tables.SlitSizeNames[2][1] = "300um";
    Tables.SlitSizeNames[2][2] = "1000um";
    Tables.SlitSizeExchangeFlags[2] = 2;
    Tables.SlitSizeExchangePositions[2] = 80;
    Tables.SlitSizeExchangeRowlands[2] = 120;
    RealTime.CurrentSlitSizes[2] = 1;
    RealTime.MotorPositions[1] = 150;
    fake->position = [](int16_t motor) { return RealTime.MotorPositions[motor]; };
    // once the option is set, the Rowland axis refuses to move back
    fake->onCall = [this](const QString& name) {
        if (name == "SetDetector") fake->failing.insert("MoveRowland");
    };
    RealTimeSetDetector(2, "1000um", "", "");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("SetDetector").size(), 1);
    // Both Rowland moves are attempted: 120 out and 140 back, with the second one failing.
    EXPECT_EQ(fake->callsTo("MoveRowland"), (QStringList{"MoveRowland 1 120", "MoveRowland 1 140"}));
    EXPECT_EQ(RealTime.CurrentSlitSizes[2], 2);
}

TEST_F(InstrumentTest, TheExchangeWaitStopsOnCancel) {
    // The fake never reports the motor done, so only the cancel can end the wait.
    fake->motorDone = false;
    Shell.CancelRequested = true;
    DetectorExchangeMove(1, 100, 140);
    Shell.CancelRequested = false;
    EXPECT_TRUE(Shell.ErrorFlag);
    // Exactly one status poll happens: the pending cancel stops the loop after its first turn.
    EXPECT_EQ(fake->callsTo("GetMotorStatus").size(), 1);
}

// The test expects the status label to be set before the driver opens and the start-up to take at
// least 1 s. The window is hidden afterwards and scaler 2's count is marked done.
TEST_F(InstrumentTest, OpeningTheInterfaceShowsItsLabelWhileItWaitsASecond) {
    QString shownWhileOpening;
    InterfaceDriver table = fake->tableFor(4);
    // The hook reads the label during the driver call itself, so it sees what the user sees while
    // the interface opens.
    table.InitInterface = [&] { shownWhileOpening = StatusAutoWindow().Label1->text(); };
    InstallInterfaceDriver(4, table);
    Settings.InterfaceType = 4;
    // This is cleared so the test can see the start-up mark scaler 2's count as done.
    RealTime.ScalerCountDone[2] = false;
    const double start = Clock::now();
    RealTimeInitInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_GE(Clock::now() - start, 1.0);
    EXPECT_EQ(shownWhileOpening, "Please wait while TRACOR (Serial) interface is initialized...");
    EXPECT_FALSE(StatusAutoWindow().isVisible());
    EXPECT_TRUE(RealTime.ScalerCountDone[2]);
}

TEST_F(InstrumentTest, CancelWhileTheStatusWindowWaitsStopsTheStart) {
    // the user presses Cancel while the window waits; pressing again on every
    // turn of the event loop keeps the press after the window's activation,
    // which clears an earlier one
    QTimer presses;
    QObject::connect(&presses, &QTimer::timeout, [] { StatusAutoWindow().Command1Click(); });
    presses.start(0);
    // At 0.001 s per read, the one-second wait spans many event-loop turns, giving the timer its
    // chances to press.
    Clock::setAdvancePerRead(0.001);
    RealTimeInitInterface();
    presses.stop();
    EXPECT_TRUE(Shell.ErrorFlag);
    // The cancel ends start-up before the driver's InitInterface is ever called.
    EXPECT_TRUE(fake->callsTo("InitInterface").isEmpty());
    EXPECT_FALSE(StatusAutoWindow().isVisible());
    // The cancel left by the button is cleared so it cannot stop later calls.
    Shell.CancelRequested = false;
}

// A password that is blank after trimming, from the settings or as typed, refuses start-up with no
// driver call. A real answer is trimmed and stored.
TEST_F(InstrumentTest, TheRloginInterfaceNeedsAPassword) {
    UseInterface(7);
    Settings.IniFileName = "/opt/vg/TARNIVEX.INI";
    // Spaces alone count as blank, so the user is asked and the queued password answer is used.
    Settings.Rlogin_Password = "   ";
    Dialogs().passwordAnswers = {QString("  ")};
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().text,
              "Rlogin IP Password (Rlogin interface) is blank as entered or as specified in "
              "/opt/vg/TARNIVEX.INI");
    // Not even a beam call is made on this refusal.
    EXPECT_TRUE(fake->calls.isEmpty());

    Dialogs().passwordAnswers = {QString(" secret ")};
    RealTimeInitInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    // The typed answer is stored trimmed.
    EXPECT_EQ(Settings.Rlogin_Password, "secret");
    EXPECT_EQ(fake->calls, QStringList{"InitInterface"});
}

// The default state sends PHA and detector defaults for all three scalers and turns filament
// standby off. It ends with the beam call, and BeamOnSample ends true.
TEST_F(InstrumentTest, TheDefaultStateSetsEveryScalerAndTheBeam) {
    UseInterface(8);  // a type with PHA, detector and filament calls
    Settings.PHAHardwarePresent = true;
    Settings.FilamentStandbyPresent = true;
    Settings.DefaultBlankBeamFlag = false;
    Settings.DetectorSlitSizePresent = true;
    // All three scalers get the same defaults. Only slit-name slot 2 is filled, because the
    // default index is 2.
    for (int scaler = 1; scaler <= 3; ++scaler) {
        Tables.DefaultBaselines[scaler] = 1;
        Tables.DefaultWindows[scaler] = 4;
        Tables.DefaultGains[scaler] = 16;
        Tables.DefaultBiases[scaler] = 1650;
        Tables.DefaultDeadtimes[scaler] = 0.000003f;
        Tables.NumberOfSlitSizes[scaler] = 2;
        Tables.SlitSizeNames[scaler][2] = "open";
        Tables.DefaultSlitSizes[scaler] = 2;
    }
    // Debug mode makes each phase write its progress line to PendingLogText.
    Shell.DebugMode = true;
    Log.PendingLogText.clear();
    RealTimeSetDefaultState();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(fake->callsTo("SetPHA").size(), 3);
    EXPECT_EQ(
        fake->callsTo("SetDetector"),
        (QStringList{"SetDetector 1 1 2 1 1", "SetDetector 1 2 2 1 1", "SetDetector 1 3 2 1 1"}));
    // Mode 2 is "off" per the filament refusal text elsewhere, which matches the "Turning off
    // filament standby" line.
    EXPECT_EQ(fake->callsTo("FilamentStandby"), QStringList{"FilamentStandby 2"});
    // With DefaultBlankBeamFlag false, the beam step is the last driver call, and mode 2 puts the
    // beam on the sample.
    EXPECT_EQ(fake->calls.last(), "Faraday 2");
    EXPECT_TRUE(Shell.BeamOnSample);
    for (const char* line : {"Reading current motor positions...", "Setting PHA defaults...",
                             "Setting Detector defaults...", "Turning off filament standby...",
                             "Removing faraday or unblanking beam"})
        EXPECT_TRUE(Log.PendingLogText.contains(line)) << line;
    EXPECT_FALSE(StatusAutoWindow().isVisible());
}
