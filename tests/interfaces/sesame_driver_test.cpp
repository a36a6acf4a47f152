// The SESAME driver against our simulated automation on a real
// pseudo-terminal: the opening and closing lines, counts, moves, crystals
// and the analyser; the automation's error statuses; and a controller that
// answers badly, not at all, or goes away.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "displays/chart_acquisition.h"
#include "displays/chart_state.h"
#include "displays/form_chart.h"
#include "interfaces/links/serial_link.h"
#include "interfaces/register_drivers.h"
#include "interfaces/sesame/sesame_interface.h"
#include "close_while_waiting.h"
#include "pump.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "sesame_simulator.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "test_support.h"
#include "shown_messages.h"

namespace {

class SesameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        RealTime = RealTimeState{};
        Tables = ReferenceTables{};
        SESAME = SesameState{};
        Log.PendingLogText.clear();
        RegisterInterfaceDrivers();
        ASSERT_EQ(Dialogs().shownMessages.size(), 0) << "the SESAME table fits its type";

        SesameSimulator::Options options;
        options.spectrometers = 2;
        options.spectrometerSpeed = 2000;
        options.stageSpeed = 2000;
        options.crystalSeconds = 0.05;
        sim = std::make_unique<SesameSimulator>(options);
        ASSERT_TRUE(sim->isValid());

        ConfigSettings& s = Settings;
        s.InterfaceType = 3;
        s.NumberOfFixedSpecs = 0;
        s.NumberOfTunableSpecs = 2;
        s.NumberOfStageMotors = 3;
        s.XMotor = 3;
        s.YMotor = 4;
        s.ZMotor = 5;
        s.CounterTimerType = -1;
        s.RealTimeInterval = 0.01f;
        s.SerialHandShaking = 0;
        s.SerialPortName = sim->devicePath();
        const char* labels[] = {"", "1", "2", " X ", "Y", "Z"};
        for (int m = 1; m <= 5; ++m) {
            Tables.MotorLabels[m] = labels[m];
            Tables.MotorLowLimits[m] = m <= 2 ? 60.0f : 0.0f;
            Tables.MotorHighLimits[m] = m <= 2 ? 260.0f : 100.0f;
            Tables.MotorTolerances[m] = 0.0002f;
        }
        Tables.NumberOfCrystals[1] = Tables.NumberOfCrystals[2] = 2;
        Tables.ScalerCrystalNames[1][1] = "TAP";
        Tables.ScalerCrystalNames[1][2] = "LDE1";
        Tables.ScalerCrystalNames[2][1] = "LiF";
        Tables.ScalerCrystalNames[2][2] = "PET";
        Tables.CrystalFlipDelays[1] = -1;  // ask the automation
        Tables.CrystalFlipDelays[2] = 0;   // 2 s by the clock
        for (int s2 = 1; s2 <= 2; ++s2)
            Tables.BaselineFactors[s2] = Tables.WindowFactors[s2] = Tables.GainFactors[s2] =
                Tables.BiasFactors[s2] = 1.0f;
    }
    void TearDown() override {
        Shell.CancelRequested = false;
        SESAMECloseInterface();
        Clock::useSystem();
    }

    void open() {
        SESAMEInitInterface();
        ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
        // the opening's lines are all there before a test looks at its own
        const int opening = 4 + 4 * Settings.NumberOfTunableSpecs;
        ASSERT_EQ(linesAfter(opening).size(), opening);
        sim->clearLines();
    }
    QString messages() const { return ShownMessageLines().join("\n"); }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }
    // The lines the automation has received once they have come.
    QStringList linesAfter(int count) {
        PumpUntil([&] { return sim->lines().size() >= count; }, 2000);
        return sim->lines();
    }
    // The simulator answers `inquiry` with `bytes` instead of its own reply.
    QMetaObject::Connection answerWith(const QString& inquiry, const QByteArray& bytes) {
        sim->setSilent(true);
        return QObject::connect(sim.get(), &SesameSimulator::lineReceived, sim.get(),
                                [this, inquiry, bytes](const QString& line) {
                                    if (line == inquiry) sim->sendRaw(bytes);
                                });
    }

    std::unique_ptr<SesameSimulator> sim;
};

}  // namespace

TEST_F(SesameDriverTest, OpeningWakesTheAutomationAndClosingPutsTheBaselineBack) {
    SESAMEInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(linesAfter(12),
              (QStringList{"", "INQ AUTOBL", "AUTOBL N", "DEFSP 1", "SPIDLE 1", "DEFSP 2",
                           "SPIDLE 1", "BLANK 30", "DEFSP 1", "DEDTIM 0", "DEFSP 2", "DEDTIM 0"}));
    EXPECT_TRUE(sim->remote());
    EXPECT_EQ(sim->autoBaseline(), "N");
    EXPECT_EQ(SESAME.SavedAutoBaseline, "Y");
    for (const char* line :
         {"Initializing Serial Port", "Initializing SESAME ROM Interface",
          "Initializing SESAME Spectrometer Idle Currents",
          "Setting SESAME Screen Blanking Timeout", "SESAME ROM Interface Initialized",
          "Setting PHA Deadtimes to Zero...", "PHA Deadtimes Set to Zero"})
        EXPECT_TRUE(Log.PendingLogText.contains(line)) << line;

    sim->clearLines();
    SESAMECloseInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(linesAfter(1), QStringList{"AUTOBL Y"});
    EXPECT_EQ(sim->autoBaseline(), "Y");
    EXPECT_TRUE(Log.PendingLogText.contains("Closing SESAME interface"));
    EXPECT_EQ(SESAMEPort(), nullptr);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(SesameDriverTest, OpeningRefusesWhatTheAutomationCannotDrive) {
    struct Case {
        int16_t fixed, stage;
        QString port;
        QString message;
    } cases[] = {
        {1, 3, sim->devicePath(), "The SESAME interface does not support FIXED spectrometers"},
        {0, 4, sim->devicePath(), "The SESAME interface does not support a W (rotation) motor"},
        {0, 3, "/dev/ttyNoSuchSesame", "/dev/ttyNoSuchSesame"},
    };
    // the instrument layer opens the interface, as the program's start does
    Clock::useManual(1.0e6);
    Clock::setAdvancePerRead(0.1);
    for (const Case& c : cases) {
        Dialogs().shownMessages.clear();
        Settings.NumberOfFixedSpecs = c.fixed;
        Settings.NumberOfStageMotors = c.stage;
        Settings.SerialPortName = c.port;
        RealTimeInitInterface();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, "SESAMEInitInterface");
        EXPECT_TRUE(lastMessage().text.contains(c.message)) << lastMessage().text.toStdString();
        EXPECT_EQ(SESAMEPort(), nullptr);
    }
    Clock::useSystem();
    PumpFor(20);
    EXPECT_TRUE(sim->lines().isEmpty());
}

TEST_F(SesameDriverTest, MovesCountsAndCrystalsThroughTheAutomation) {
    open();
    // a spectrometer: "1SP 85.1234", STATUS 1 until it has arrived
    SESAMEMoveMotor(1, 85.1234f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(linesAfter(1).last(), "1SP 85.1234");
    EXPECT_TRUE(TickUntil([] { return SESAMEGetMotorStatus(1); }, [] { PumpFor(5); }, 400,
                          "spectrometer 1 to arrive"));
    EXPECT_TRUE(sim->lines().contains("STATUS 1"));
    EXPECT_FLOAT_EQ(SESAMEGetMotorPosition(1), 85.1234f);
    EXPECT_EQ(sim->lines().last(), "1INQ SP");

    // a stage axis: its label without "SP", status channel axis + 5
    sim->clearLines();
    SESAMEMoveMotor(3, 12.5f);
    EXPECT_EQ(linesAfter(1).last(), "X 12.5000");
    EXPECT_TRUE(TickUntil([] { return SESAMEGetMotorStatus(3); }, [] { PumpFor(5); }, 400,
                          "stage X to arrive"));
    EXPECT_TRUE(sim->lines().contains("STATUS 6"));
    EXPECT_FLOAT_EQ(SESAMEGetMotorPosition(3), 12.5f);
    EXPECT_EQ(sim->lines().last(), "INQ X");
    EXPECT_FLOAT_EQ(SESAMEGetMotorPosition(5), 5.0f);

    // a count of 0.3 s at 2000 counts a second on spectrometer 2
    sim->clearLines();
    float countTime = 0.3f;
    SESAMEStartCounts(2, countTime, 1000000, 2, SampleSetup{});
    EXPECT_EQ(linesAfter(2), (QStringList{"2PRTIME .30", "2PREXEC"}));
    float counts = -1, time = -1;
    bool done = false;
    ASSERT_TRUE(TickUntil(
        [&] {
            done = SESAMEGetCounts(2, counts, time, 2);
            return done || Shell.ErrorFlag;
        },
        [] { PumpFor(5); }, 400, "the count to end"));
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    EXPECT_FLOAT_EQ(time, 0.3f);
    EXPECT_FLOAT_EQ(counts, 600.0f);
    EXPECT_EQ(sim->lines().mid(sim->lines().size() - 3),
              (QStringList{"STATUS 2", "2INQ PRTIME", "2INQ PRCNT"}));

    // a crystal asked of the automation, then named as the crystal table writes it
    sim->clearLines();
    SESAMEChangeCrystal(1, "LDE1");
    EXPECT_EQ(linesAfter(2), (QStringList{"DEFSP 1", "XTAL LDE1"}));
    EXPECT_TRUE(TickUntil([] { return SESAMEGetCrystalStatus(1); }, [] { PumpFor(5); }, 400,
                          "the crystal change"));
    QString crystal = "TAP";
    SESAMEGetCrystalPosition(1, crystal);
    EXPECT_EQ(crystal, "LDE1");
    // the automation takes the change before it answers the inquiry after it
    SESAMEChangeCrystal(2, "PET");
    crystal.clear();
    SESAMEGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "PET");
    sim->setCrystals(2, {"LIF"});
    SESAMEGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "LiF") << "the table's spelling";

    // the flip delay of spectrometer 2 (0: 2 s) runs on the clock, no status asked
    sim->clearLines();
    Clock::useManual(1000.0);
    Clock::setAdvancePerRead(0.25);
    EXPECT_TRUE(SESAMEGetCrystalStatus(2));
    EXPECT_GE(Clock::now(), 1002.0);
    Clock::useSystem();
    PumpFor(20);
    EXPECT_TRUE(sim->lines().isEmpty());

    // the beam
    SESAMEFaraday(2);
    PumpUntil([&] { return !sim->faradayIn(); }, 2000);
    EXPECT_FALSE(sim->faradayIn());
    SESAMEFaraday(1);
    PumpUntil([&] { return sim->faradayIn(); }, 2000);
    EXPECT_TRUE(sim->faradayIn());
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
}

TEST_F(SesameDriverTest, TheAnalyserTakesOnlyValidGains) {
    Settings.PHAHardwarePresent = Settings.PHAGainBiasPresent = true;
    open();
    SESAMEFaraday(2);
    SESAMESetPHAParameters(2, 0.5f, 9.0f, 16.0f, 1700.0f, 1, 0.0f);
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    EXPECT_EQ(linesAfter(6), (QStringList{"OUT", "DEFSP 2", "2BASELI   .50", "WINDOW  9.00",
                                          "GAIN    16.00", "BIAS  1700"}));

    sim->clearLines();
    SESAMESetPHAParameters(2, 0.5f, 9.0f, 10.0f, 1700.0f, 1, 0.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "SESAMESetPHAParameters");
    EXPECT_EQ(lastMessage().text, " 10 is not a valid value for the gain parameter");
    EXPECT_EQ(linesAfter(1), QStringList{"IN"}) << "the beam off the sample, nothing else";
}

TEST_F(SesameDriverTest, ErrorStatusesNameTheAutomationsErrorNumber) {
    open();
    struct Case {
        std::function<void()> call;
        const char* title;
        const char* text;
    } cases[] = {
        {[] { SESAMEGetMotorStatus(1); }, "SESAMEGetMotorStatus",
         "Motor status error, SESAME error number = -3"},
        {[] {
             float c, t;
             SESAMEGetCounts(1, c, t, 1);
         },
         "SESAMEGetCounts", "Error reading x-ray counts, SESAME error number = -3"},
        {[] { SESAMEGetCrystalStatus(1); }, "SESAMEGetCrystalStatus",
         "Crystal status error, SESAME error number = -3"},
    };
    sim->setStatusError(1, -3);
    for (const Case& c : cases) {
        SESAMEFaraday(2);
        PumpUntil([&] { return !sim->faradayIn(); }, 2000);
        Dialogs().shownMessages.clear();
        c.call();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, c.title);
        EXPECT_EQ(lastMessage().text, c.text);
        EXPECT_TRUE(PumpUntil([&] { return sim->faradayIn(); }, 2000)) << c.title;
    }
    // a stage axis reports on its own channel
    sim->setStatusError(1, 0);
    sim->setStatusError(7, -12);
    Dialogs().shownMessages.clear();
    EXPECT_FALSE(SESAMEGetMotorStatus(4));
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text, "Motor status error, SESAME error number = -12");
    // the front panel taking the automation back out of remote mode
    sim->setStatusError(7, 0);
    sim->setRemote(false);
    Dialogs().shownMessages.clear();
    EXPECT_FALSE(SESAMEGetMotorStatus(1));
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text, "Motor status error, SESAME error number = -9");
}

TEST_F(SesameDriverTest, BadRepliesEndInTheirMessageWithTheLineClearedAndTheBeamOff) {
    // `reply` answers the inquiry; `rest` is the rest of the same bad line,
    // which comes only once the message is up: it is on its way when the
    // next inquiry is made
    const QByteArray tooLong = QByteArray(33, 'A');
    struct Case {
        QByteArray reply;
        QByteArray rest;
        const char* title;
        QString text;
    } cases[] = {
        {tooLong, "AAAAAAA\r", "SESAMEStringInput", "Input string is too long"},
        {QByteArray(33, '\xff'), QByteArray(267, '\xff'), "SESAMEStringInput",
         "Input string is too long"},
        {"\r", {}, "SESAMEStringInput", "Input string is zero length"},
        {"SP ONE\r", {}, "SESAMEGetMotorPosition", "Unexpected SESAME reply to 1INQ SP: SP ONE"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sim = std::make_unique<SesameSimulator>();
        Settings.SerialPortName = sim->devicePath();
        open();
        const QMetaObject::Connection bad = answerWith("1INQ SP", c.reply);
        SESAMEFaraday(2);
        PumpUntil([&] { return !sim->faradayIn(); }, 2000);
        Dialogs().shownMessages.clear();
        Dialogs().onMessageShown = [&](const ShownMessage&) {
            if (!c.rest.isEmpty()) sim->sendRaw(c.rest);
        };
        SESAMEGetMotorPosition(1);
        Dialogs().onMessageShown = nullptr;
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, c.title);
        EXPECT_EQ(lastMessage().text, c.text);

        // what is left of the bad line is not taken for the next reply (no
        // event is served before the next inquiry, so the rest is still
        // unread when it is made)
        QObject::disconnect(bad);
        sim->setSilent(false);
        sim->setSpectrometerPosition(1, 101.5);
        Dialogs().shownMessages.clear();
        EXPECT_FLOAT_EQ(SESAMEGetMotorPosition(1), 101.5f);
        EXPECT_EQ(messageCount(), 0) << messages().toStdString();
        // the automation read the cup-in, sent before that inquiry
        EXPECT_TRUE(sim->faradayIn());
    }
}

TEST_F(SesameDriverTest, SilenceEndsAtTheDeadlineWithTheBeamOff) {
    open();
    SESAMEFaraday(2);
    PumpUntil([&] { return !sim->faradayIn(); }, 2000);
    sim->setSilent(true);
    Clock::useManual(5000.0);
    Clock::setAdvancePerRead(0.5);
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(SESAMEGetMotorStatus(1));
    EXPECT_LT(real.elapsed(), 3000);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "SESAMEStringInput");
    EXPECT_EQ(lastMessage().text,
              "No reply from CommSerialPort within 10 seconds (waiting for a "
              "SESAME reply line)");
    EXPECT_GE(Clock::now(), 5010.0);
    Clock::useSystem();
    EXPECT_TRUE(PumpUntil([&] { return sim->faradayIn(); }, 2000));
}

TEST_F(SesameDriverTest, CancelEndsAWaitForAReplyWithoutAMessage) {
    open();
    sim->setSilent(true);
    // Cancel is pressed while the driver waits: the first event the wait
    // serves (a wait run to its deadline would show its time-out message)
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    SESAMEGetMotorPosition(2);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
    Shell.CancelRequested = false;

    // the flip delay of a crystal change ends on Cancel too, before its 2 s
    // have passed on the clock
    Clock::useManual(1000.0);
    Clock::setAdvancePerRead(0.001);
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    EXPECT_FALSE(SESAMEGetCrystalStatus(2));
    EXPECT_LT(Clock::now(), 1002.0) << "the 2 s delay ran out";
    Clock::useSystem();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
    Shell.CancelRequested = false;

    // the reply that comes after the wait ended is not the next one's: it is
    // still on its way when the next inquiry is made (sent at the first
    // event that call serves), and comes before the true answer
    bool lateSent = false;
    bool asked = false;
    const auto answer = [this] { sim->sendRaw(" 160.0000\r"); };
    QTimer::singleShot(0, sim.get(), [&] {
        sim->sendRaw(" 33.3300\r");
        lateSent = true;
        if (asked) answer();
    });
    const auto inquiry = QObject::connect(sim.get(), &SesameSimulator::lineReceived, sim.get(),
                                          [&](const QString& line) {
                                              if (line != "2INQ SP") return;
                                              asked = true;
                                              if (lateSent) answer();
                                          });
    EXPECT_FLOAT_EQ(SESAMEGetMotorPosition(2), 160.0f);
    QObject::disconnect(inquiry);
    EXPECT_TRUE(lateSent);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
}

TEST_F(SesameDriverTest, AnAutomationThatGoesAwayGivesOneMessageNotOneATick) {
    open();
    sim->setSilent(true);
    // gone in the middle of an inquiry: the link's loss ends the wait, not
    // its deadline (whose message is the exchange's own)
    QTimer::singleShot(0, [this] { sim->close(); });
    SESAMEGetMotorStatus(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    PumpFor(50);
    ASSERT_EQ(messageCount(), 1) << messages().toStdString();
    EXPECT_EQ(lastMessage().title, "CommSerialPort");
    EXPECT_TRUE(lastMessage().text.contains(sim->devicePath())) << lastMessage().text.toStdString();

    // the timers keep asking: every call fails, none says so again
    for (int tick = 0; tick < 10; ++tick) {
        float c = 0, t = 0;
        float time = 1;
        SESAMEStartCounts(1, time, 1000000, 1, SampleSetup{});
        EXPECT_TRUE(Shell.ErrorFlag);
        SESAMEGetCounts(1, c, t, 1);
        EXPECT_TRUE(Shell.ErrorFlag);
        SESAMEMoveMotor(2, 100.0f);
        EXPECT_TRUE(Shell.ErrorFlag);
        SESAMEFaraday(1);
        EXPECT_TRUE(Shell.ErrorFlag);
        PumpFor(5);
    }
    EXPECT_EQ(messageCount(), 1) << messages().toStdString();
    SESAMECloseInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 1);
}

TEST_F(SesameDriverTest, TheInstrumentLayerReachesTheSesameTable) {
    open();
    // through the operations, as the move window and the strip chart call them
    RealTimeMoveMotor(2, 120.25f);
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    EXPECT_EQ(linesAfter(1).last(), "2SP 120.2500");
    bool done = false;
    EXPECT_TRUE(TickUntil(
        [&] {
            RealTimeGetMotorStatus(2, done);
            return done || Shell.ErrorFlag;
        },
        [] { PumpFor(5); }, 400, "the move through the operations"));
    EXPECT_FALSE(Shell.ErrorFlag) << messages().toStdString();
}

TEST_F(SesameDriverTest, TheCupIsInBeforeAnyMessageAppears) {
    open();
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString title;
    };
    const Case cases[] = {
        {"a reply without a number",
         [this] {
             const auto answer = answerWith("1INQ SP", "garbage\r");
             SESAMEGetMotorPosition(1);
             QObject::disconnect(answer);
             sim->setSilent(false);
         },
         "SESAMEGetMotorPosition"},
        {"silence",
         [this] {
             sim->setSilent(true);
             Clock::useManual(1.0e6);
             Clock::setAdvancePerRead(0.25);
             SESAMEGetMotorPosition(1);
             Clock::useSystem();
             sim->setSilent(false);
         },
         "SESAMEStringInput"},
        {"a run-time failure",
         [] { RunDriverProcedure("SESAMEGetCounts", [] { throw RuntimeFailure("Overflow"); }); },
         "SESAMEGetCounts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().shownMessages.clear();
        sim->clearLines();
        bool cupInFirst = false;
        Dialogs().onMessageShown = [&](const ShownMessage&) {
            // the cup-in is on the wire: the automation reads it
            cupInFirst = PumpUntil([&] { return sim->lines().contains("IN"); }, 1000);
        };
        c.fail();
        Dialogs().onMessageShown = nullptr;
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, c.title);
        EXPECT_TRUE(cupInFirst) << "the automation had the cup-in before the message showed";
        PumpFor(20);
        SESAMEStringClear();
    }
}

TEST_F(SesameDriverTest, AChartOnASilentAutomationShowsOneMessageInThirtyTicks) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Settings.ProcessFlagsFile = QDir(folder.path()).filePath("PROCESS.DAT");
    Settings.OnPeakCountTime = 10.0f;
    open();
    Shell.InterfaceReady = true;
    DestroyChartWindow();
    Chart = ChartState{};
    ChartStartChart();
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    // attached, but silent from now on
    sim->setSilent(true);
    Clock::useManual(1.0e6);
    Clock::setAdvancePerRead(0.05);
    // the main window's real-time tick, thirty times
    auto tick = [] {
        Shell.ErrorFlag = false;
        ChartDoChart();
        if (Shell.ErrorFlag) ChartStopChart();
    };
    for (int n = 0; n < 30; ++n) tick();
    EXPECT_TRUE(Shell.ChartAcquisitionRunning);
    ASSERT_EQ(messageCount(), 1) << messages().toStdString();
    EXPECT_EQ(lastMessage().title, "SESAMEStringInput");
    // it answers again: the log says so, and the chart goes on without a
    // message (the clock set back within the count's bound, which the
    // silent minutes above have used up)
    Clock::useManual(1.0e6);
    Clock::setAdvancePerRead(0.001);
    sim->setSilent(false);
    Log.PendingLogText.clear();
    EXPECT_TRUE(TickUntil(
        [] { return Log.PendingLogText.contains("CommSerialPort: the instrument answers again"); },
        [&] {
            tick();
            PumpFor(5);
        },
        50, "the log line"));
    EXPECT_EQ(messageCount(), 1) << messages().toStdString();
    Clock::useSystem();
    Shell.ChartAcquisitionRunning = false;
    DestroyChartWindow();
}

TEST_F(SesameDriverTest, TheCloseBoxMidExchangeEndsTheWaitStopsWhatRunsAndThenCloses) {
    open();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim->setSilent(true);
    const CloseWhileWaiting closed =
        PressCloseBoxWhileWaiting(folder.filePath("lock"), [] { RealTimeGetMotorPosition(2); });
    EXPECT_TRUE(closed.windowGone);
    EXPECT_LT(closed.milliseconds, 5000);
    EXPECT_EQ(closed.order, QStringList({"close box", "operation ended", "stop chart",
                                         "stop move", "close"}));
    EXPECT_EQ(SESAMEPort(), nullptr);
    // the automation had its baseline back before the line went
    EXPECT_TRUE(PumpUntil([&] { return sim->lines().contains("AUTOBL " + SESAME.SavedAutoBaseline); }));
    PumpFor(50);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
}
