// The column link of interface type 1 against our simulated JEOL column
// controller on a real pseudo-terminal: the opening's query, every reply the
// controller gives, the 32-character limit, Cancel, and a controller that is
// silent, garbles or goes away; the beam off before every message.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "dcx_column_sim.h"
#include "interfaces/dcx/column_link.h"
#include "interfaces/dcx/dcx_interface.h"
#include "interfaces/dcx/mcapi_library.h"
#include "interfaces/dcx/simulated_mcapi.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/links/serial_link.h"
#include "interfaces/register_drivers.h"
#include "pump.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime_beam.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

// The beam-offs run, and how many had run when each message showed.
int BeamOffs = 0;
// Installed as the beam-off hook in SetUp, so each test can see how many times the beam was put
// off and, through the message hook, how many of those came before a message was shown.
void RecordBeamOff() { ++BeamOffs; }

// Each test gets a new simulator on its own pseudo-terminal, with the settings pointed at its
// device path. Interface type 1 with a type-1 voltage control is the combination that makes the
// opening send its query.
class DcxColumnLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Log.PendingLogText.clear();
        RegisterInterfaceDrivers();
        // The hook goes in after RegisterInterfaceDrivers because registering puts the drivers'
        // own beam-off hook back, as TearDown relies on; the other order would lose this recorder.
        SetBeamOffHook(RecordBeamOff);
        // BeamOffs is a namespace-level global, so it must be zeroed for every test or counts from
        // an earlier test would leak in.
        BeamOffs = 0;
        sim = std::make_unique<DcxColumnSimulator>();
        // Without a working pseudo-terminal no test here can run, so the test stops here instead
        // of failing later on a missing device.
        ASSERT_TRUE(sim->isValid());
        Settings.InterfaceType = 1;
        Settings.SerialHandShaking = 0;
        Settings.SerialPortName = sim->devicePath();
        Settings.OperatingVoltagePresent = true;
        Settings.OperatingVoltageType = 1;
        // Stores the running beam-off count as each message appears. expectOneMessage uses it to
        // prove the beam went off before the message, not after.
        Dialogs().onMessageShown = [this](const ShownMessage&) {
            beamOffsAtMessages << BeamOffs;
        };
    }
    void TearDown() override {
        // The message hook captures this, which no longer exists once the test ends, so it has to
        // be dropped before the next test shows a message.
        Dialogs().onMessageShown = nullptr;
        // A cancel left set would end the next test's first wait at once.
        Shell.CancelRequested = false;
        // Closing is harmless when nothing is open (a second close logs nothing, as the first test
        // checks), so every test can end this way.
        ZylJEOLColumnClose();
        // Several tests switch to a manual clock, and the next test must start on real time.
        Clock::useSystem();
        // the drivers' own beam-off hook back
        RegisterInterfaceDrivers();
    }

    // The opening sends exactly one command, so waiting for one recorded command means the query
    // has gone out. The simulator's record and the log are then cleared so a test sees only its
    // own traffic. PumpUntil gives up after its bound, which fails the assert.
    void open() {
        ZylJEOLColumnOpen();
        ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
        ASSERT_TRUE(PumpUntil([&] { return sim->commands().size() == 1; }, 2000));
        sim->clear();
        Log.PendingLogText.clear();
    }
    // Asks the accelerating-voltage status as the opening does: its data, or
    // empty with ErrorFlag set.
    QString ask(const QString& command = "\nACCS") {
        QString text = command;
        // On success the reply's data replaces the command in text. On failure text can still hold
        // the command (the no-open-port test finds it unchanged), hence the check of ErrorFlag
        // below.
        ZylJEOLString(1, text);
        return Shell.ErrorFlag ? QString() : text;
    }
    // The controller answers the next `command` with `bytes` instead of its own reply.
    void answerNextWith(const QString& command, const QByteArray& bytes) {
        // Silencing stops the simulator's own reply from arriving next to the scripted bytes. The
        // connection sits in a shared_ptr so the lambda can disconnect itself, which makes the
        // override good for a single command only.
        sim->setSilent(true);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            sim.get(), &DcxColumnSimulator::commandReceived, sim.get(),
            [this, command, bytes, connection](const QString& received) {
                // Other commands are ignored and leave the override in place for the one that
                // matches.
                if (received != command) return;
                QObject::disconnect(*connection);
                // Silence is lifted before the bytes are sent, so later commands get the
                // simulator's normal replies.
                sim->setSilent(false);
                sim->sendRaw(bytes);
            });
    }
    QString messages() const {
        QString all;
        // Every message as title and text, one per line, for use in failure output.
        for (const ShownMessage& m : Dialogs().shownMessages) all += m.title + ": " + m.text + "\n";
        return all;
    }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }
    // The message list, the beam-off record and the beam-off count are reset together, so each
    // case of a table-driven loop starts from zero.
    void forgetMessages() {
        Dialogs().shownMessages.clear();
        beamOffsAtMessages.clear();
        BeamOffs = 0;
    }
    // Exactly one message, titled `title` and reading `text`, with the beam
    // put off before it.
    void expectOneMessage(const QString& title, const QString& text) {
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, title);
        EXPECT_EQ(lastMessage().text, text);
        // Column link messages are expected with the exclamation style.
        EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
        ASSERT_EQ(beamOffsAtMessages.size(), 1);
        // At least one beam-off had run when the message was shown.
        EXPECT_GE(beamOffsAtMessages[0], 1) << "the beam off before the message";
    }

    std::unique_ptr<DcxColumnSimulator> sim;
    QList<int> beamOffsAtMessages;
};

}  // namespace

// An opening with a type-1 voltage control sends one framed query and logs three lines in order:
// starting, initialized, and the status the controller gave. Closing logs once and clears the
// port, and a second close does nothing. A successful run never puts the beam off.
TEST_F(DcxColumnLinkTest, OpeningAsksTheAcceleratingVoltageAndClosingSaysSo) {
    sim->setAcceleratingVoltageStatus("HV ON");
    ZylJEOLColumnOpen();
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    EXPECT_EQ(messageCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !sim->frames().isEmpty(); }, 2000));
    // The raw bytes on the wire: a line feed in front and a carriage return at the end.
    EXPECT_EQ(sim->frames(), QList<QByteArray>{"\nACCS\r"});
    const QString log = Log.PendingLogText;
    // The positions are compared to fix the order. A missing line gives -1, which fails the first
    // check.
    const qsizetype initializing =
        log.indexOf("Initializing Serial Port for Zyl JEOL Column Control...");
    const qsizetype initialized = log.indexOf("Zyl JEOL column control Serial Interface Initialized");
    const qsizetype status = log.indexOf("JEOL Accelerating Voltage Status: HV ON");
    EXPECT_GE(initializing, 0) << log.toStdString();
    EXPECT_GT(initialized, initializing) << log.toStdString();
    EXPECT_GT(status, initialized) << log.toStdString();
    ASSERT_NE(ZylJEOLColumnPort(), nullptr);

    ZylJEOLColumnClose();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Log.PendingLogText.contains("Closing Serial Port for Zyl JEOL Column Control..."));
    EXPECT_EQ(ZylJEOLColumnPort(), nullptr);
    Log.PendingLogText.clear();
    // A second close with the port already null must not log another close.
    ZylJEOLColumnClose();
    EXPECT_FALSE(Log.PendingLogText.contains("Closing Serial Port")) << "closed once";
    EXPECT_EQ(BeamOffs, 0);
}

// The cases show which settings open the port and which also send the query. Voltage type 2, beam
// current type 1 and beam size type 3 open the port without a query. Type 0, or no column control
// at all, opens nothing. Only voltage type 1 queries.
TEST_F(DcxColumnLinkTest, ThePortOpensForAColumnControlAndTheQueryOnlyForVoltageType1) {
    struct Case {
        const char* name;
        std::function<void(ConfigSettings&)> configure;
        bool portOpened, asked;
    } cases[] = {
        {"no column control", [](ConfigSettings& s) { s.OperatingVoltagePresent = false; },
         false, false},
        {"voltage control of type 0", [](ConfigSettings& s) { s.OperatingVoltageType = 0; },
         false, false},
        {"voltage control of type 2", [](ConfigSettings& s) { s.OperatingVoltageType = 2; }, true,
         false},
        {"beam current control of type 1",
         [](ConfigSettings& s) {
             s.OperatingVoltagePresent = false;
             s.BeamCurrentPresent = true;
             s.BeamCurrentType = 1;
         },
         true, false},
        {"beam size control of type 3",
         [](ConfigSettings& s) {
             s.OperatingVoltagePresent = false;
             s.BeamSizePresent = true;
             s.BeamSizeType = 3;
         },
         true, false},
        {"beam size control present, of type 0",
         [](ConfigSettings& s) {
             s.OperatingVoltagePresent = false;
             s.BeamSizePresent = true;
         },
         false, false},
        {"voltage control of type 1", [](ConfigSettings&) {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings go back to defaults on every case, so a field that one case's configure set,
        // such as BeamSizePresent, does not carry into the next. The voltage-type-1 baseline is
        // then laid down for configure to change.
        Settings = ConfigSettings{};
        Settings.SerialHandShaking = 0;
        Settings.SerialPortName = sim->devicePath();
        Settings.OperatingVoltagePresent = true;
        Settings.OperatingVoltageType = 1;
        c.configure(Settings);
        sim->clear();
        Log.PendingLogText.clear();
        ZylJEOLColumnOpen();
        EXPECT_FALSE(Shell.ErrorFlag) << messages().toStdString();
        EXPECT_EQ(ZylJEOLColumnPort() != nullptr, c.portOpened);
        EXPECT_EQ(Log.PendingLogText.contains("Zyl JEOL column control Serial Interface "
                                              "Initialized"),
                  c.portOpened);
        // "ON" is the simulator's default status, as the plain asks in other tests show.
        EXPECT_EQ(Log.PendingLogText.contains("JEOL Accelerating Voltage Status: ON"), c.asked);
        // Gives the pseudo-terminal time to deliver any command before the simulator's count is
        // checked.
        PumpFor(20);
        EXPECT_EQ(sim->commands().size(), c.asked ? 1 : 0);
        // The port is closed on every case so the next opening starts with none open.
        ZylJEOLColumnClose();
    }
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
}

// Each scripted reply ends either in its data, with no message and no beam-off, or in exactly one
// message titled with the input routine, with the beam off first.
TEST_F(DcxColumnLinkTest, EveryReplyOfTheControllerEndsInItsDataOrItsMessage) {
    open();
    // "!0" plus 30 characters is 32, the longest line accepted. Adding one more character gives
    // the too-long case, and the data is the 30 characters after the prefix.
    const QByteArray thirtyTwo = "!0" + QByteArray(30, 'k');
    struct Case {
        QByteArray reply;
        QString data;     // on success
        QString message;  // otherwise, titled ZylJEOLStringInput
    } cases[] = {
        {"!0ON\r", "ON", {}},
        {"!0 30.0 \r", "30.0", {}},
        {thirtyTwo + "\r", QString(30, 'k'), {}},
        {"!3\r", {}, "Format error (a nonexistent command was specified)"},
        {"!4\r", {}, "Argument error (an uninterpretable argument was specified)"},
        {"!5\r", {}, "Command execution impossible (busy for other command execution)"},
        {"!6\r", {},
         "Command execution impossible (mismatch in interpretation of the entered command)"},
        {"!8\r", {}, "Unknown error from Zyl serial port (error code was 8)"},
        {"ON\r", {}, "Bang (!) was not returned as first character in input string"},
        {"\r", {}, "Input string is zero length"},
        {thirtyTwo + "k\r", {}, "Input string is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        forgetMessages();
        // The simulator reports commands without their framing, so the match is on plain "ACCS".
        answerNextWith("ACCS", c.reply);
        const QString data = ask();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(Shell.ErrorFlag) << messages().toStdString();
            EXPECT_EQ(data, c.data);
            EXPECT_EQ(messageCount(), 0);
            EXPECT_EQ(BeamOffs, 0);
        } else {
            expectOneMessage("ZylJEOLStringInput", c.message);
        }
        // nothing of that reply answers the next command
        forgetMessages();
        EXPECT_EQ(ask(), "ON") << messages().toStdString();
        EXPECT_EQ(messageCount(), 0);
    }
}

// Refusals here come from the simulator itself, not from scripted bytes: a failure rule for ACCS
// that gives the busy status, an unknown command, and ACCS with an argument.
TEST_F(DcxColumnLinkTest, TheControllersOwnStatusesComeThroughItsFailureRules) {
    open();
    // The rule has to produce the busy message, the same text that the "!5" reply gives in the
    // previous test.
    sim->failures().add(FailureRule{"status", "ACCS", 5, 0, 1});
    ask();
    expectOneMessage("ZylJEOLStringInput",
                     "Command execution impossible (busy for other command execution)");
    forgetMessages();
    // a command the controller does not have, and ACCS given an argument
    QString text = "FOCUS";
    // The command is given without its line feed, and the frame check below shows the link adds
    // it.
    ZylJEOLString(1, text);
    expectOneMessage("ZylJEOLStringInput", "Format error (a nonexistent command was specified)");
    forgetMessages();
    ask("\nACCS 30");
    expectOneMessage("ZylJEOLStringInput",
                     "Argument error (an uninterpretable argument was specified)");
    // mid(1) skips the frame of the first ask, which the failure rule answered.
    EXPECT_EQ(sim->frames().mid(1), (QList<QByteArray>{"\nFOCUS\r", "\nACCS 30\r"}));
}

// The link stops reading at 33 characters and reports the line as too long. The rest of the line,
// up to its carriage return, is sent while the message is up. The next ask must still get "ON", so
// that tail must not be taken as its reply.
TEST_F(DcxColumnLinkTest, ALineBeyond32CharactersIsTooLongAndItsRestIsNoReply) {
    open();
    // 40 characters with no carriage return within them, the rest of the
    // line coming once the message is up: it is on its way when the next
    // command is made
    sim->setSilent(true);
    // Every command during this ask is answered with "!0" plus 38 characters, 40 in all, with no
    // carriage return.
    const auto overlong = QObject::connect(
        sim.get(), &DcxColumnSimulator::commandReceived, sim.get(),
        [this](const QString&) { sim->sendRaw("!0" + QByteArray(38, 'z')); });
    // This hook replaces the one from SetUp, so it records the beam-off count itself as well as
    // sending the tail.
    Dialogs().onMessageShown = [this](const ShownMessage&) {
        beamOffsAtMessages << BeamOffs;
        sim->sendRaw(QByteArray(20, 'z') + "\r");
    };
    forgetMessages();
    ask();
    // The overlong answer is removed before the next ask, so that ask gets the simulator's normal
    // reply.
    QObject::disconnect(overlong);
    expectOneMessage("ZylJEOLStringInput", "Input string is too long");
    Dialogs().onMessageShown = nullptr;
    sim->setSilent(false);
    forgetMessages();
    EXPECT_EQ(ask(), "ON") << messages().toStdString();
    EXPECT_EQ(messageCount(), 0);
}

// The zero-delay timer fires once the wait starts running the event loop, setting the cancel flag
// in the middle of the wait. The ask must end empty, with ErrorFlag set, no message, and well
// within 5 s of real time.
TEST_F(DcxColumnLinkTest, CancelEndsAWaitWithoutAMessageAndTheLateReplyIsDropped) {
    open();
    sim->setSilent(true);
    forgetMessages();
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    QElapsedTimer real;
    real.start();
    EXPECT_EQ(ask(), QString());
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
    EXPECT_LT(real.elapsed(), 5000);
    // Left set, the flag would cancel the next ask as well.
    Shell.CancelRequested = false;

    // the reply to the cancelled query comes after its wait ended: it is
    // not the next one's
    sim->setSilent(false);
    bool lateSent = false;
    // The late reply is sent from the event loop during the next ask's wait, ahead of the
    // simulator's own answer. That ask must still return "ON", so the late line is dropped.
    // lateSent shows the timer really fired.
    QTimer::singleShot(0, sim.get(), [&] {
        sim->sendRaw("!0LATE\r");
        lateSent = true;
    });
    EXPECT_EQ(ask(), "ON") << messages().toStdString();
    EXPECT_TRUE(lateSent);
    EXPECT_EQ(messageCount(), 0);
}

// The manual clock starts at 5000 and moves 0.5 s on every read, so the wait reaches its bound
// after a few reads of simulated time. Real elapsed time under 5 s shows the bound is measured on
// Clock, not on real time.
TEST_F(DcxColumnLinkTest, ASilentControllerGivesOneMessageAtItsBoundNotAHang) {
    open();
    sim->setSilent(true);
    forgetMessages();
    Clock::useManual(5000.0);
    Clock::setAdvancePerRead(0.5);
    QElapsedTimer real;
    real.start();
    EXPECT_EQ(ask(), QString());
    EXPECT_LT(real.elapsed(), 5000);
    // The wait read the clock until at least ZylColumnReplySeconds had passed on it.
    EXPECT_GE(Clock::now(), 5000.0 + ZylColumnReplySeconds);
    expectOneMessage("ZylJEOLStringInput",
                     "No reply from CommSerialPort within 10 seconds (waiting for a JEOL column "
                     "reply line)");
    // asked again while it stays silent: failures, no second message
    for (int n = 0; n < 3; ++n) {
        ask();
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    EXPECT_EQ(messageCount(), 1) << messages().toStdString();
    // it answers again: so does the link, and the log says so
    Clock::useSystem();
    sim->setSilent(false);
    EXPECT_EQ(ask(), "ON") << messages().toStdString();
    // Recovery is logged, not shown as a message.
    EXPECT_TRUE(Log.PendingLogText.contains("CommSerialPort: the instrument answers again"));
    EXPECT_EQ(messageCount(), 1);
}

// The garbage rule has to end in the too-long message, and the next ask must then be clean.
TEST_F(DcxColumnLinkTest, AGarblingControllerGivesOneMessage) {
    open();
    sim->failures().add(FailureRule{"garbage", "ACCS", {}, 0, 1});
    forgetMessages();
    ask();
    expectOneMessage("ZylJEOLStringInput", "Input string is too long");
    forgetMessages();
    EXPECT_EQ(ask(), "ON") << messages().toStdString();
    EXPECT_EQ(messageCount(), 0);
}

// The simulator is closed from the event loop while the link waits for its reply. The message,
// titled CommSerialPort and naming the device path, can appear after the ask returns, hence
// PumpFor. Five more asks and five outputs then fail without a second message, and closing still
// succeeds.
TEST_F(DcxColumnLinkTest, AControllerThatGoesAwayGivesOneMessage) {
    open();
    sim->setSilent(true);
    forgetMessages();
    // switched off while the link waits for its reply
    QTimer::singleShot(0, [this] { sim->close(); });
    ask();
    EXPECT_TRUE(Shell.ErrorFlag);
    PumpFor(50);
    ASSERT_EQ(messageCount(), 1) << messages().toStdString();
    EXPECT_EQ(lastMessage().title, "CommSerialPort");
    EXPECT_TRUE(lastMessage().text.contains(sim->devicePath())) << lastMessage().text.toStdString();
    // value(0) gives 0 when nothing was recorded, so a missing record fails this check instead of
    // reading past the list.
    EXPECT_GE(beamOffsAtMessages.value(0), 1) << "the beam off before the message";
    for (int n = 0; n < 5; ++n) {
        ask();
        EXPECT_TRUE(Shell.ErrorFlag);
        ZylJEOLStringOutput("\nACCS");
        EXPECT_TRUE(Shell.ErrorFlag);
        PumpFor(5);
    }
    EXPECT_EQ(messageCount(), 1) << messages().toStdString();
    ZylJEOLColumnClose();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 1);
}

// An opening whose query fails, or whose device cannot be opened, must end with exactly one
// message, a null port and no status logged.
TEST_F(DcxColumnLinkTest, AnOpeningWhoseQueryFailsEndsWithOneMessageAndThePortClosed) {
    struct Case {
        const char* name;
        std::function<void()> misbehave;
        QString title, text;
    } cases[] = {
        {"silent", [this] { sim->setSilent(true); }, "ZylJEOLStringInput",
         "No reply from CommSerialPort within 10 seconds (waiting for a JEOL column reply line)"},
        {"garbage",
         [this] { sim->failures().add(FailureRule{"garbage", "ACCS", {}, 0, 1}); },
         "ZylJEOLStringInput", "Input string is too long"},
        {"busy", [this] { sim->failures().add(FailureRule{"status", "ACCS", 5, 0, 1}); },
         "ZylJEOLStringInput", "Command execution impossible (busy for other command execution)"},
        {"no such device",
         [] { Settings.SerialPortName = "/dev/ttyNoSuchColumn"; }, "ZylInitInterface",
         "/dev/ttyNoSuchColumn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, so the previous case's silence or failure rule does not
        // carry over. The port name is reset because the last case overwrites it.
        sim = std::make_unique<DcxColumnSimulator>();
        Settings.SerialPortName = sim->devicePath();
        c.misbehave();
        forgetMessages();
        // The manual clock moves 0.25 s on every read, so the silent case reaches its bound
        // quickly. Real time is restored right after the opening.
        Clock::useManual(1.0e6);
        Clock::setAdvancePerRead(0.25);
        ZylJEOLColumnOpen();
        Clock::useSystem();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << messages().toStdString();
        EXPECT_EQ(lastMessage().title, c.title);
        EXPECT_TRUE(lastMessage().text.contains(c.text)) << lastMessage().text.toStdString();
        EXPECT_EQ(ZylJEOLColumnPort(), nullptr);
        EXPECT_FALSE(Log.PendingLogText.contains("JEOL Accelerating Voltage Status"));
    }
}

TEST_F(DcxColumnLinkTest, ACommandWithoutAnOpenPortSendsNothingAndPutsTheBeamOff) {
    // the port closed with the interface: the call fails without a message
    // of its own (only a port never opened says so), the beam off all the same
    open();
    ZylJEOLColumnClose();
    forgetMessages();
    QString text = "\nACCS";
    ZylJEOLString(1, text);
    EXPECT_TRUE(Shell.ErrorFlag);
    // The failed call leaves the command text as it was.
    EXPECT_EQ(text, "\nACCS");
    // Exactly one beam-off, even though no message is shown.
    EXPECT_EQ(BeamOffs, 1);
    EXPECT_EQ(messageCount(), 0) << messages().toStdString();
    PumpFor(20);
    // Nothing reached the simulator, even after a pause to let any bytes arrive.
    EXPECT_TRUE(sim->frames().isEmpty());
}

// In debug mode the outgoing frame is logged with its line feed shown as <LF>, so " ACCS " appears
// trimmed to "<LF>ACCS". The incoming line is logged as received. Bytes waiting unread are then
// dropped by the clear, and the next ask is unaffected.
TEST_F(DcxColumnLinkTest, DebugModeLogsWhatGoesOutAndComesIn) {
    open();
    Shell.DebugMode = true;
    EXPECT_EQ(ask(" ACCS "), "ON");
    EXPECT_TRUE(Log.PendingLogText.contains("Zyl (JEOL column control) string output: <LF>ACCS\r\n"))
        << Log.PendingLogText.toStdString();
    EXPECT_TRUE(Log.PendingLogText.contains("Zyl (JEOL column control) string input: !0ON\r\n"))
        << Log.PendingLogText.toStdString();
    // the clear drops what waits unread
    sim->sendRaw("!0STALE\r");
    // Waits until the stale line is in the port's buffer, so the clear has something to drop.
    ASSERT_TRUE(PumpUntil([] { return ZylJEOLColumnPort()->bytesAvailable() > 0; }, 2000));
    ZylJEOLStringClear();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ZylJEOLColumnPort()->bytesAvailable(), 0);
    EXPECT_EQ(ask(), "ON");
}

// With the DCX interface open on the simulated motion controller, the beam
// that goes off before a column message is the interface's own: the Faraday
// cup's digital line.
TEST_F(DcxColumnLinkTest, TheDcxInterfacePutsItsCupInBeforeAColumnMessage) {
    constexpr int kFaradayLine = 3;  // a PC-100 board with a Faraday cup
    auto library = std::make_unique<SimulatedMcapi>(ProgramClockSeconds);
    SimulatedMcapi* mc = library.get();
    UseMotionControllerLibrary(std::move(library));
    // The drivers are reset and registered again after the motion library is swapped in.
    ResetInterfaceDrivers();
    RegisterInterfaceDrivers();
    // Tables and Dcx are globals and start empty for this setup, then are reset again at the end.
    Tables = ReferenceTables{};
    Dcx = DcxState{};
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfTunableSpecs = 1;
    Settings.NumberOfStageMotors = 0;
    Settings.CounterTimerType = 1;
    Settings.CounterTimerbeamChannel = 0;
    Settings.FaradayCupPresent = true;
    Tables.MotorStepsPerUnit[1] = 1000.0f;
    Tables.MotorDeadbandSteps[1] = 2;
    Tables.MotorHighLimits[1] = 1000.0f;
    Tables.DcxMotionParameters4[1] = 1024.0;
    Tables.DcxMotionParameters6[1] = 4000.0;
    ZylInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    // Takes the cup out, as the assert below confirms, so an "in" at the message can only come
    // from the beam-off.
    RealTimeFaraday(2);
    ASSERT_FALSE(Shell.ErrorFlag) << messages().toStdString();
    ASSERT_FALSE(mc->output(0, kFaradayLine)) << "the cup out";

    QStringList cupAtMessages;
    Dialogs().onMessageShown = [&](const ShownMessage& m) {
        cupAtMessages << (mc->output(0, kFaradayLine) ? "in: " : "out: ") + m.text;
    };
    // The opening's query is answered busy, which gives the single message checked below.
    sim->failures().add(FailureRule{"status", "ACCS", 5, 0, 1});
    ZylJEOLColumnOpen();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(cupAtMessages,
              QStringList{"in: Command execution impossible (busy for other command execution)"});

    // The hook captures locals by reference, so it is cleared before anything else. The library
    // and global state are then released for later tests.
    Dialogs().onMessageShown = nullptr;
    ZylCloseInterface();
    UseMotionControllerLibrary(nullptr);
    Dcx = DcxState{};
    Tables = ReferenceTables{};
}
