// The TRACOR driver against the controller's simulator on a real
// pseudo-terminal: opening, the operations, the controller's error statuses,
// broken messages, silence, Cancel and a controller that goes away.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <initializer_list>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/links/serial_link.h"
#include "interfaces/register_drivers.h"
#include "interfaces/tracor/tracor_interface.h"
#include "close_while_waiting.h"
#include "pump.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "test_support.h"
#include "tracor_sim.h"

namespace {

// Each value is cast to char, so bytes from 128 to 255 can be written as plain integers.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Both are command-6 writes to variable 0 of type 3 and differ only in the value bytes, so the
// tests tell the cup's last commanded position by comparing the last payload with them.
const QByteArray kFaradayIn = Bytes({6, 0, 3, 0, 0, 0, 0});
const QByteArray kFaradayOut = Bytes({6, 0, 3, 0, 0, 128, 64});

class TracorDriverTest : public ::testing::Test {
  protected:
    // Each test starts from fresh program state and an empty log, and the driver table is rebuilt
    // so failures run the driver's own beam-off handling.
    void SetUp() override {
        ResetProgramState();
        Log.PendingLogText.clear();
        // the TRACOR table, whose beam-off the failure convention runs
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
    }
    // The interface is closed and the shared driver state, tables, Cancel flag and clock are
    // restored, so a manual clock or a forced failure cannot leak into the next test.
    void TearDown() override {
        TRACORCloseInterface();
        Tracor = TracorState{};
        Tables = ReferenceTables{};
        Shell.CancelRequested = false;
        Clock::useSystem();
    }

    // Three spectrometers (TAP/LDE1, LIF/PET, PET/LIF) and the stage axes X, Y, Z.
    void Configure(const QString& device) {
        Settings.InterfaceType = 4;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 3;
        Settings.NumberOfStageMotors = 3;
        Settings.CounterTimerType = -1;
        Settings.SerialHandShaking = 0;
        Settings.SerialPortName = device;
        const char* crystals[4][2] = {{}, {"TAP", "LDE1"}, {"LIF", "PET"}, {"PET", "LIF"}};
        for (int s = 1; s <= 3; ++s) {
            Tables.NumberOfCrystals[s] = 2;
            Tables.ScalerCrystalNames[s][1] = crystals[s][0];
            Tables.ScalerCrystalNames[s][2] = crystals[s][1];
            // These factors scale the PHA settings, which the PHA test checks: baseline times 2,
            // window times 0.5, bias times 1.
            Tables.BaselineFactors[s] = 2.0f;
            Tables.WindowFactors[s] = 0.5f;
            Tables.BiasFactors[s] = 1.0f;
        }
    }

    // Opens the driver on a simulator; false when that failed.
    bool Open(const TracorSimulator::Options& options = {}) {
        // A simulator that could not create its pseudo-terminal makes Open fail before anything is
        // configured. Success means no error flag and no dialog shown during initialisation.
        sim = std::make_unique<TracorSimulator>(options);
        if (!sim->isValid()) return false;
        Configure(sim->devicePath());
        TRACORInitInterface();
        return !Shell.ErrorFlag && Dialogs().shownMessages.isEmpty();
    }

    int messages() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& last() const { return Dialogs().shownMessages.last(); }
    // The first byte of each payload the simulator received is the command number.
    bool commandSent(int command) const {
        for (const QByteArray& payload : sim->received())
            if (static_cast<uint8_t>(payload.at(0)) == command) return true;
        return false;
    }
    // Whether the last message the controller has been sent is the cup-in,
    // once the event loop has delivered it.
    bool cupInComesLast() {
        // The cup-in is written after the failing step, so the event loop is pumped until the
        // simulator has seen it arrive.
        return PumpUntil(
            [&] { return !sim->received().isEmpty() && sim->received().last() == kFaradayIn; });
    }
    // The driver has cleared its side of the link: nothing unread, no reply kept.
    bool linkCleared() const {
        // A closed port counts as not cleared.
        if (!Tracor.PACReplies.empty()) return false;
        return TracorPort() && TracorPort()->bytesAvailable() == 0;
    }

    std::unique_ptr<TracorSimulator> sim;
};

TEST_F(TracorDriverTest, OpeningTakesRemoteModeZeroesDeadtimesAndReadsTheCrystals) {
    ASSERT_TRUE(Open());
    EXPECT_TRUE(sim->remote());
    EXPECT_TRUE(commandSent(2));
    // Element 10 of each spectrometer's PHA variables must read zero after opening, the deadtime
    // the log line below announces.
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(sim->spectrometer(s).PHA[10], 0.0) << s;
    const char* expected[] = {"", "TAP", "LIF", "PET"};
    for (int s = 1; s <= 3; ++s) {
        // The name starts as a sentinel, so a call that left it untouched would fail the
        // comparison.
        QString crystal = "unchanged";
        TRACORGetCrystalPosition(s, crystal);
        EXPECT_EQ(crystal, expected[s]);
    }
    for (const char* line : {"Opening Serial Port...", "Comm Port Settings: 9600,N,8,1",
                             "Enabling TRACOR ROM Remote Control Interface...",
                             "Setting PHA Deadtimes to Zero...", "Getting Current Crystals From TRACOR"})
        EXPECT_TRUE(Log.PendingLogText.contains(line)) << line;
}

TEST_F(TracorDriverTest, RemoteModeAlreadyOnSendsNoRemoteMessage) {
    TracorSimulator::Options options;
    options.remote = true;
    ASSERT_TRUE(Open(options));
    EXPECT_FALSE(commandSent(2));
    // the first message read the remote flag: variable 255, type 10
    EXPECT_EQ(sim->received().first(), Bytes({5, 255, 10}));
}

TEST_F(TracorDriverTest, AControllerThatStaysInLocalModeEndsTheOpening) {
    sim = std::make_unique<TracorSimulator>();
    // With the change to remote mode never confirmed, a short RemoteSeconds keeps the wait for
    // confirmation brief.
    sim->failNext(2, 0);  // the change to remote mode is never confirmed
    Configure(sim->devicePath());
    Tracor.RemoteSeconds = 0.3;
    TRACORInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "TRACORSetRemote");
    EXPECT_EQ(last().text, "Change to remote mode did not succeed");
    // the beam went off: the cup-in is the last the controller is sent
    EXPECT_TRUE(cupInComesLast());
    EXPECT_FALSE(sim->remote());
}

TEST_F(TracorDriverTest, OpeningRefusalsNameTheirCause) {
    struct Case {
        const char* name;
        std::function<void()> configure;
        QString text;
    };
    const Case cases[] = {
        {"fixed spectrometers", [] { Settings.NumberOfFixedSpecs = 1; },
         "The TRACOR interface does not support FIXED spectrometers"},
        {"rotation axis", [] { Settings.NumberOfStageMotors = 4; },
         "The TRACOR interface does not support a W (rotation) motor"},
        {"no such device, with a counter-timer board",
         [] {
             Settings.SerialPortName = "/dev/tracor-not-here";
             Settings.CounterTimerType = 0;
             Settings.CounterTimerDeviceNames[1] = "DCC20";
         },
         "/dev/tracor-not-here"},
    };
    // the instrument layer opens the interface, as the program's start does
    Clock::useManual(1.0e6);
    Clock::setAdvancePerRead(0.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().shownMessages.clear();
        // Each case starts from the standard configuration and then changes just one thing in it.
        Configure("/dev/null");
        c.configure();
        RealTimeInitInterface();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, "TRACORInitInterface");
        // For the missing device, only the path has to appear in the text, because the rest of the
        // text comes from the system.
        EXPECT_TRUE(last().text.contains(c.text)) << last().text.toStdString();
        EXPECT_EQ(TracorPort(), nullptr);
        // a board opened for an interface that then failed to open is closed again
        EXPECT_EQ(CounterTimer.TCHandles[1], 0);
    }
}

TEST_F(TracorDriverTest, ACrystalTheSpectrometerDoesNotCarryEndsTheOpening) {
    TracorSimulator::Options options;
    // The opening fails with a message naming the crystal; the spectrometer number is padded with
    // a space after "spectrometer ".
    options.crystals = {5, 2, 1};  // MYR on spectrometer 1, which holds TAP and LDE1
    sim = std::make_unique<TracorSimulator>(options);
    Configure(sim->devicePath());
    TRACORInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().text, "MYR is not a valid crystal on spectrometer  1");
}

TEST_F(TracorDriverTest, FaradayCupBytesOnTheWire) {
    ASSERT_TRUE(Open());
    // Argument 2 takes the cup out and 1 puts it in, which both the wire bytes and the simulator's
    // cup state confirm.
    TRACORFaraday(2);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(sim->received().last(), kFaradayOut);
    EXPECT_FALSE(sim->faradayInserted());
    TRACORFaraday(1);
    EXPECT_EQ(sim->received().last(), kFaradayIn);
    EXPECT_TRUE(sim->faradayInserted());
}

TEST_F(TracorDriverTest, MovesCountsAndCrystalChangesAnswerWhenTheyFinish) {
    ASSERT_TRUE(Open());
    // a spectrometer and a stage axis move at once, each answered on arrival
    TRACORMoveMotor(2, 140.0f);
    TRACORMoveMotor(4, 30.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    bool spectrometerDone = false, stageDone = false;
    // A motor seen as done is latched, and the short-circuit stops it from being polled again
    // while the other is still moving.
    ASSERT_TRUE(PumpUntil([&] {
        spectrometerDone = spectrometerDone || TRACORGetMotorStatus(2);
        stageDone = stageDone || TRACORGetMotorStatus(4);
        return spectrometerDone && stageDone;
    }));
    EXPECT_FLOAT_EQ(TRACORGetMotorPosition(2), 140.0f);
    EXPECT_FLOAT_EQ(TRACORGetMotorPosition(4), 30.0f);
    // backlash type 1 approaches with direction byte 2
    EXPECT_EQ(sim->received().at(sim->received().size() - 4).at(2), 2);

    float countTime = 0.1f;
    TRACORStartCounts(3, countTime, 1000000, 3, SampleSetup{});
    float counts = -1.0f, time = 0.0f;
    ASSERT_TRUE(PumpUntil([&] { return TRACORGetCounts(3, counts, time, 3); }));
    // The counts must equal exactly what the simulator yields for spectrometer 3 at its current
    // position over 0.1 s.
    EXPECT_EQ(counts, float(sim->countsAt(3, sim->spectrometerPosition(3), 0.1)));
    EXPECT_GT(counts, 0.0f);
    EXPECT_FLOAT_EQ(time, 0.1f);

    // The name is passed in lower case; the driver reports it back as given, and the simulator
    // holds the matching crystal index.
    TRACORChangeCrystal(2, "pet");
    ASSERT_TRUE(PumpUntil([&] { return TRACORGetCrystalStatus(2); }));
    QString crystal;
    TRACORGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "pet");
    EXPECT_EQ(sim->spectrometer(2).crystal, 1);
    EXPECT_EQ(messages(), 0);
}

TEST_F(TracorDriverTest, ACrystalWithoutACodeFailsBeforeAnythingIsSent) {
    ASSERT_TRUE(Open());
    const qsizetype sent = sim->received().size();
    TRACORChangeCrystal(1, "LDE2");
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "TRACORChangeCrystal");
    EXPECT_EQ(last().text, "Crystal code for LDE2 not found");
    // Even after pumping the event loop, no new payload reaches the controller.
    PumpFor(20);
    EXPECT_EQ(sim->received().size(), sent);
}

TEST_F(TracorDriverTest, StoppingAndPHASettingsWriteTheControllersVariables) {
    ASSERT_TRUE(Open());
    const qsizetype before = sim->received().size();
    TRACORStopAllMotors();
    ASSERT_FALSE(Shell.ErrorFlag);
    QList<QByteArray> stops = sim->received().mid(before);
    // One write per axis: the values 16, 17, 18, 1, 2, 3 are sent in that order, each to variable
    // 255 of type 14.
    ASSERT_EQ(stops.size(), 6);
    const float axes[] = {16, 17, 18, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stops[i], Bytes({6, 255, 14}) + tracor::EncodeReal(axes[i])) << i;

    // Both flags are set first so that TRACORSetPHAParameters has the PHA hardware and gain-bias
    // in use when it writes.
    Settings.PHAHardwarePresent = true;
    Settings.PHAGainBiasPresent = true;
    TRACORSetPHAParameters(2, 1.5f, 4.0f, 32.0f, 1700.0f, 1, 0.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(sim->spectrometer(2).PHA[7], 3.0);   // baseline x 2
    EXPECT_EQ(sim->spectrometer(2).PHA[8], 2.0);   // window x 0.5
    // The 1700 argument reaches element 9 multiplied by the bias factor of 1.
    EXPECT_EQ(sim->spectrometer(2).PHA[9], 1700.0);

    TRACORClearBuffers();
    ASSERT_FALSE(Shell.ErrorFlag);
    // Clearing the buffers is a single-byte message, command 9.
    EXPECT_EQ(sim->received().last(), Bytes({9}));
}

TEST_F(TracorDriverTest, ErrorStatusesGiveTheirTextsWithTheBeamOff) {
    struct Case {
        const char* name;
        int command;
        int status;
        std::function<void()> act;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"read busy", 5, 129, [] { TRACORGetMotorPosition(1); }, "TRACORVariableRead",
         "Bad read status returned from PAC  (Busy performing previous command)"},
        {"write generic", 6, 255, [] { TRACORVariableWrite(17, 7, 1.0f); }, "TRACORVariableWrite",
         "Bad write status returned from PAC  (Generic failure or requested function not "
         "implemented)"},
        {"move above limit", 24, 130,
         [] {
             TRACORMoveMotor(1, 100.0f);
             PumpUntil([] { return TRACORGetMotorStatus(1) || Shell.ErrorFlag; });
         },
         "TRACORGetMotorStatus",
         "Bad status returned for motor  1 (Specified position is above software upper limit)"},
        {"count aborted", 26, 133,
         [] {
             float time = 0.1f, counts = 0.0f;
             TRACORStartCounts(3, time, 0, 3, SampleSetup{});
             PumpUntil([&] { return TRACORGetCounts(3, counts, time, 3) || Shell.ErrorFlag; });
         },
         "TRACORGetCounts",
         "Bad status returned for scaler  3 (Current command was aborted from the TN-5600 "
         "keyboard STOP button)"},
        {"crystal", 25, 132,
         [] {
             TRACORChangeCrystal(2, "PET");
             PumpUntil([] { return TRACORGetCrystalStatus(2) || Shell.ErrorFlag; });
         },
         "TRACORGetCrystalStatus",
         "Bad crystal status returned for spectrometer  2 (Crystal change error, for example, "
         "illegal crystal code or crystal not found)"},
    };
    ASSERT_TRUE(Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().shownMessages.clear();
        // The cup is taken out before each case, so the insertion that follows the failure can be
        // seen.
        TRACORFaraday(2);
        ASSERT_FALSE(sim->faradayInserted());
        // The simulator answers the next command of that number with the given status instead of
        // success.
        sim->failNext(c.command, c.status);
        c.act();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, c.title);
        EXPECT_EQ(last().text, c.text);
        EXPECT_TRUE(sim->faradayInserted());
        // After a failure the driver leaves no stale replies or unread bytes to confuse the next
        // exchange.
        EXPECT_TRUE(linkCleared());
    }
}

TEST_F(TracorDriverTest, BrokenMessagesEndInTheirTextsWithTheLinkClearedAndTheBeamOff) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {"wrong start byte", Bytes({171, 2, 6, 1}), "TRACORStringInput",
         "Input string does not begin with an ASCII <170>\r\n"
         "TRACOR Input String: 1st byte =  171, 2nd byte =  2"},
        {"count 0", Bytes({170, 0, 6, 1}), "TRACORStringInput",
         "Bad byte count  0 in input string\r\nTRACOR Input String: 1st byte =  170, 2nd byte =  0"},
        {"count 33", Bytes({170, 33}) + QByteArray(33, '\x06'), "TRACORStringInput",
         "Bad byte count  33 in input string\r\n"
         "TRACOR Input String: 1st byte =  170, 2nd byte =  33"},
        {"count against the rule", Bytes({170, 3, 6, 1, 0}), "TRACORStringCheck",
         "Input string command number  6 does not match byte count of  3\r\n"
         "TRACOR Input String:  170   3   6   1   0"},
        {"command 40", Bytes({170, 2, 40, 1}), "TRACORStringCheck",
         "Command number  40 is invalid\r\nTRACOR String:  170   2  40   1"},
    };
    ASSERT_TRUE(Open());
    // the cup's reply after a failure is read at once; a step that could not
    // read it would wait for as long as a message may take, here until the
    // watchdog presses Cancel
    Tracor.MessageSeconds = 3600;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { Shell.CancelRequested = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().shownMessages.clear();
        TRACORFaraday(2);
        ASSERT_FALSE(sim->faradayInserted());
        // The junk is queued on the port before the write, so the write reads it as the reply to
        // its own command.
        sim->sendRaw(c.bytes);
        const qsizetype size = c.bytes.size();
        // Waiting until every junk byte is readable keeps the driver from seeing a partial message
        // the case did not intend.
        ASSERT_TRUE(PumpUntil([size] { return TracorPort()->bytesAvailable() == size; }));
        watchdog.start(3000);
        TRACORVariableWrite(17, 7, 1.0f);
        watchdog.stop();
        // If Cancel was pressed, the cup's reply after the failure was never read and the driver
        // waited the whole message time instead.
        EXPECT_FALSE(Shell.CancelRequested) << "the Faraday cup's reply was never read";
        Shell.CancelRequested = false;
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, c.title);
        EXPECT_EQ(last().text, c.text);
        EXPECT_TRUE(sim->faradayInserted());
        PumpFor(20);
        // Pumping and then clearing the string discards whatever is left of the junk and the cup's
        // reply before the link is tried again.
        TRACORStringClear();
        // the link works again afterwards
        TRACORVariableWrite(17, 7, 1.0f);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(messages(), 1);
    }
}

TEST_F(TracorDriverTest, SilenceAndATruncatedMessageEndAtTheirDeadlines) {
    ASSERT_TRUE(Open());
    TRACORFaraday(2);
    sim->setSilent(true);
    Clock::useManual(1.0e6);
    // Each clock read advances 0.25 simulated seconds, so the 60-second reply deadline passes
    // without real waiting, as the elapsed time check confirms.
    Clock::setAdvancePerRead(0.25);
    const double start = Clock::now();
    TRACORGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_GE(Clock::now() - start, 60.0);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "TRACORVariableRead");
    EXPECT_EQ(last().text,
              "No reply from CommSerialPort within 60 seconds (waiting for the PAC's reply to "
              "command 5)");
    // the beam went off as far as the driver could: the insertion was sent
    EXPECT_TRUE(cupInComesLast());
    EXPECT_TRUE(linkCleared());

    // a message that stops half-way
    Dialogs().shownMessages.clear();
    // The message announces 6 bytes but only 4 are sent, so the read ends at its shorter deadline
    // for completing a message.
    sim->sendRaw(Bytes({170, 6, 5, 1}));
    ASSERT_TRUE(PumpUntil([] { return TracorPort()->bytesAvailable() == 4; }));
    TRACORVariableRead(16, 1);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "TRACORStringInput");
    EXPECT_EQ(last().text,
              "Input string is incomplete:  6 bytes announced, fewer came within 5 seconds\r\n"
              "TRACOR Input String:  170   6");
    EXPECT_TRUE(linkCleared());

    // a count the controller does not answer is still counting: the
    // instrument layer bounds it (RealTimeGetCounts), not the driver
    Dialogs().shownMessages.clear();
    float time = 1.0f, counts = 0.0f;
    TRACORStartCounts(1, time, 0, 1, SampleSetup{});
    // None of the 400 polls may report the count finished or show a message, since the driver sets
    // no time limit of its own on a count.
    for (int poll = 0; poll < 400; ++poll) EXPECT_FALSE(TRACORGetCounts(1, counts, time, 1));
    EXPECT_EQ(messages(), 0);
}

TEST_F(TracorDriverTest, CancelEndsEveryWaitWithoutAMessage) {
    ASSERT_TRUE(Open());
    sim->setSilent(true);
    const std::function<void()> waits[] = {
        [] { TRACORVariableRead(16, 1); },
        [] { TRACORVariableWrite(0, 3, 0.0f); },
        [] { TRACORStopAll(); },
        [] { TRACORSetRemote(false); },
    };
    for (const auto& wait : waits) {
        Shell.CancelRequested = false;
        // Each wait gets a fresh Cancel press 30 ms after it starts; the wait must end with the
        // error flag set and must never show a dialog.
        QTimer::singleShot(30, [] { Shell.CancelRequested = true; });
        wait();
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    EXPECT_EQ(messages(), 0);
}

TEST_F(TracorDriverTest, AControllerThatGoesAwayMidCommandIsReportedOnce) {
    ASSERT_TRUE(Open());
    const QString device = sim->devicePath();
    TRACORMoveMotor(1, 200.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    // The simulator closes its end of the pseudo-terminal while the move is still outstanding.
    sim->killNow();
    // the move's status never comes; the next read finds the port gone
    TRACORGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "CommSerialPort");
    EXPECT_TRUE(last().text.contains(device)) << last().text.toStdString();
    // every later call, tick after tick, fails without another message
    for (int tick = 0; tick < 20; ++tick) {
        float counts = 0, time = 0.1f;
        EXPECT_FALSE(TRACORGetCounts(1, counts, time, 1));
        EXPECT_FALSE(TRACORGetMotorStatus(1));
        TRACORFaraday(1);
        TRACORStopAllMotors();
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    EXPECT_EQ(messages(), 1);
}

}  // namespace

TEST_F(TracorDriverTest, TheCupIsInBeforeAnyMessageAppears) {
    ASSERT_TRUE(Open());
    // A 2-second message time keeps waits that end in failure short.
    Tracor.MessageSeconds = 2.0;
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString title;
    };
    const Case cases[] = {
        {"a bad status", [this] { sim->failNext(5, 129); TRACORVariableRead(16, 1); },
         "TRACORVariableRead"},
        {"silence",
         [this] {
             sim->setSilent(true);
             Clock::useManual(1.0e6);
             Clock::setAdvancePerRead(0.25);
             TRACORVariableRead(16, 1);
             Clock::useSystem();
             sim->setSilent(false);
         },
         "TRACORVariableRead"},
        {"a run-time failure",
         [] { RunDriverProcedure("TRACORGetCounts", [] { throw RuntimeFailure("Overflow"); }); },
         "TRACORGetCounts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRACORFaraday(2);
        ASSERT_FALSE(sim->faradayInserted());
        Dialogs().shownMessages.clear();
        const qsizetype before = sim->received().size();
        bool cupInFirst = false;
        // The hook runs at the moment the dialog appears and records whether the cup-in had
        // already reached the simulator by then.
        Dialogs().onMessageShown = [&](const ShownMessage&) {
            cupInFirst = sim->received().mid(before).contains(kFaradayIn);
        };
        c.fail();
        Dialogs().onMessageShown = nullptr;
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messages(), 1);
        EXPECT_EQ(last().title, c.title);
        EXPECT_TRUE(cupInFirst) << "the controller had the cup-in before the message showed";
        PumpFor(20);
        // Leftover replies are pumped in and discarded so they cannot answer the next case's
        // command.
        TRACORStringClear();
    }
}

TEST_F(TracorDriverTest, TheCloseBoxMidExchangeEndsTheWaitStopsWhatRunsAndThenCloses) {
    ASSERT_TRUE(Open());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim->setSilent(true);
    // The close box is pressed while the motor-position read waits on the silent controller, and a
    // lock file in the temporary folder serves the helper.
    const CloseWhileWaiting closed =
        PressCloseBoxWhileWaiting(folder.filePath("lock"), [] { RealTimeGetMotorPosition(1); });
    EXPECT_TRUE(closed.windowGone);
    EXPECT_LT(closed.milliseconds, 5000);
    // The wait ends first, then the chart and motion are stopped, and only then is the interface
    // closed, leaving no open port.
    EXPECT_EQ(closed.order, QStringList({"close box", "operation ended", "stop chart",
                                         "stop move", "close"}));
    EXPECT_EQ(TracorPort(), nullptr);
    // nothing said after the window went (no "CommSerialPort is not open")
    PumpFor(50);
    EXPECT_EQ(messages(), 0) << (messages() ? last().text.toStdString() : std::string());
}
