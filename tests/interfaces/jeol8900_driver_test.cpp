// The JEOL 8900 driver against the host simulator over loopback rlogin: the
// logins on every unit, every operation, the host's error replies, the
// counter-timer open rules, a host that drops a session, garbage from the
// host, every time-out on the manual clock, Cancel, and the password kept
// out of every trace and listing.

#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include <QTemporaryDir>

#include "close_while_waiting.h"
#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/board_libraries.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/boards/simulated_counter_timer.h"
#include "interfaces/jeol8900/jeol8900_interface.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"
#include "interfaces/links/rlogin_sessions.h"
#include "interfaces/register_drivers.h"
#include "jeol8900_sim.h"
#include "pump.h"
#include "realtime/realtime.h"
#include "realtime/realtime_state.h"
#include "rlogin_server.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "test_support.h"
#include "shown_messages.h"

namespace {

// Exercises the JEOL 8900 rlogin driver's public functions against a loopback host, either the
// full simulator or a scripted RloginServer, and checks what reaches the host, the dialog
// messages, the log text and the counter-timer board's calls. The driver, settings, tables, log
// and clock are all program-wide state, so Jeol8900Test::SetUp resets them and configures two
// tunable spectrometers (motors 1 and 2) and three stage motors (3 to 5), and TearDown undoes the
// parts a test may leave behind. A test starts a host with StartHost and then calls Open, which
// pumps events until every unit has finished logging in or failed. Time-out tests switch Clock to
// a manual clock that moves a fixed step on each read, so a bound of hundreds of seconds passes in
// a few reads. Jeol8900KitHostTest cuts the configuration down to unit 0 and scripts only the
// login exchange.
constexpr char kPassword[] = "s3cret-Pw9";

// A host that takes every session's opening and then says nothing at all;
// it stops listening by itself after a minute.
class MuteHost : public QObject {
  public:
    // Listens on loopback at a port the system picks, which port() reports. Each accepted socket
    // is counted, and the first data it receives is answered with one zero byte, the rlogin
    // server's acknowledgement of the connection's opening strings. Later data is read and
    // dropped, so a login never gets past the wait for the password prompt.
    MuteHost() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The flag is a property of each socket, so every connection is acknowledged
                    // once, however many reads its data arrives in.
                    if (socket->property("acknowledged").toBool()) return;
                    socket->setProperty("acknowledged", true);
                    socket->write(QByteArray(1, '\0'));
                });
            }
        });
        // Stops the server from listening after 60 s, so a test that hangs cannot leave it
        // accepting connections indefinitely.
        QTimer::singleShot(60000, this, [this] { server.close(); });
    }
    quint16 port() const { return server.serverPort(); }
    QTcpServer server;
    // Incremented once for each accepted socket; the start-up test expects one connection per
    // unit, three in all.
    int connections = 0;
};

class Jeol8900Test : public ::testing::Test {
  protected:
    void SetUp() override {
        // Program state is reset before the drivers register, and any message still shown at this
        // point fails the test at once, because a later count of messages would otherwise include
        // it.
        ResetProgramState();
        RegisterInterfaceDrivers();
        ASSERT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
        // The window is attached so that log() can read what the driver writes; pending log text
        // is cleared so that each test sees only its own lines.
        AttachLogWindow(&logWindow);
        Log.PendingLogText.clear();
        JeolRlogin = JeolRloginState{};
        CounterTimer = CounterTimerState{};
        // The simulated board is handed ProgramClockSeconds, and tc keeps a raw pointer so the
        // test can read the board's calls after the board has been moved into the library.
        auto board = std::make_unique<SimulatedCounterTimer>(ProgramClockSeconds);
        tc = board.get();
        UseCounterTimerLibrary(std::move(board));
        Settings.InterfaceType = 7;
        // No fixed spectrometers, two tunable ones on motors 1 and 2, and the stage's X, Y and Z
        // on motors 3, 4 and 5, which the tests address by those numbers.
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.Rlogin_Login = "probe";
        Settings.Rlogin_Password = kPassword;
        // The crystal tables are indexed from 1 by spectrometer and crystal. The opening compares
        // these names with the host's without regard to case, so "LiF" here matches the host's
        // "LIF" and no message appears.
        Tables.NumberOfCrystals[1] = 2;
        Tables.ScalerCrystalNames[1][1] = "TAP";
        Tables.ScalerCrystalNames[1][2] = "LDE1";
        Tables.NumberOfCrystals[2] = 2;
        Tables.ScalerCrystalNames[2][1] = "LiF";  // the host writes LIF
        Tables.ScalerCrystalNames[2][2] = "PET";
    }
    void TearDown() override {
        // The interface is closed while the log window is still attached, then the window is
        // detached, then pending remote commands are aborted and the board is removed, so no later
        // test inherits sessions, exchanges, a board, a cancel request or a manual clock.
        if (JeolRlogin.Opened) JeolRloginCloseInterface();
        AttachLogWindow(nullptr);
        RemoteCmdJeol().abortAll();
        UseCounterTimerLibrary(nullptr);
        Shell.CancelRequested = false;
        Clock::useSystem();
    }

    // The host's password matches kPassword so every login succeeds. The start positions 77.5 and
    // 134.6351 are what tests read back from spectrometers 1 and 2, and the high speeds make moves
    // end quickly in real time; tests that need a move to outlast its deadline lower them.
    static Jeol8900SimOptions FastHost() {
        Jeol8900SimOptions o;
        o.password = kPassword;
        o.host.spectrometers = 2;
        o.host.crystals = {{"TAP", "LDE1"}, {"LIF", "PET"}};
        o.host.startPositions = {77.5, 134.6351};
        o.host.spectrometerSpeed = 5000;
        o.host.stageSpeed = 1000;
        // long enough that a status read right after the change is certain to
        // find it still going, even on a loaded machine
        o.host.crystalSeconds = 1.0;
        return o;
    }
    void StartHost(Jeol8900SimOptions options = FastHost()) {
        sim = std::make_unique<Jeol8900Simulator>(options);
        ASSERT_TRUE(sim->listen());
        Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(sim->port());
    }
    // Opens the interface and lets every unit log in.
    DriverReadiness Open() {
        // A failure the opening finds before it waits (refused settings, a bad address, a board
        // error) sets ErrorFlag and returns Failed without pumping. Otherwise events are pumped
        // for up to 10 s; if that runs out, the readiness returned is still Opening and the
        // caller's comparison fails.
        JeolRloginInitInterface();
        if (Shell.ErrorFlag) return DriverReadiness::Failed;
        PumpUntil([] { return JeolRloginReadiness() != DriverReadiness::Opening; }, 10000);
        return JeolRloginReadiness();
    }
    QStringList texts() const { return ShownMessageLines(); }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    // value() returns an empty string for index -1, so lastMessage() on no messages gives an empty
    // string rather than reading out of range.
    QString lastMessage() const { return texts().value(messageCount() - 1); }
    // True once the motor reports it is done or once an error has been raised, so a PumpUntil loop
    // on it stops in either case instead of running to its time limit.
    bool Status(int16_t motor) { return JeolRloginGetMotorStatus(motor) || Shell.ErrorFlag; }

    // the whole log: what has gone into the window and what is pending
    QString log() const { return logWindow.toPlainText() + "\n" + Log.PendingLogText; }

    QPlainTextEdit logWindow;
    SimulatedCounterTimer* tc = nullptr;
    std::unique_ptr<Jeol8900Simulator> sim;
};

// A host of the test kit: it takes the login and then answers only what a
// test tells it to, on unit 0 alone (no tunable spectrometers).
class Jeol8900KitHostTest : public Jeol8900Test {
  protected:
    // With greet the server sends "Password:" on connection; with prompt it answers the password
    // and its line end with a login banner and a "HOST]%> " prompt. Zero tunable spectrometers
    // leaves unit 0 as the only session, and X becomes motor 1 because no spectrometer motors come
    // before it.
    void StartKitHost(bool greet = true, bool prompt = true) {
        Settings.NumberOfTunableSpecs = 0;
        Settings.XMotor = 1;
        if (greet) server.setGreeting("Password:");
        if (prompt)
            server.replyTo(QByteArray(kPassword) + "\r\n", "Last login\r\nHOST]%> ", true);
        Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(server.port());
    }
    RloginServer server;
};

}  // namespace

TEST_F(Jeol8900Test, EveryUnitLogsInAndTheCrystalsInPlaceAreChecked) {
    // With DebugMode set, the per-unit lines checked below are expected in the log.
    StartHost();
    Shell.DebugMode = true;
    ASSERT_EQ(Open(), DriverReadiness::Ready) << texts().join("\n").toStdString();
    // Three units log in: unit 0 and one for each of the two tunable spectrometers.
    EXPECT_EQ(sim->loggedInCount(), 3) << "units 0, 1 and 2";
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
    for (int u = 0; u <= 2; ++u) {
        const QString unit = "Jeol Rlogin [" + QString::number(u) + "] ";
        EXPECT_TRUE(log().contains(unit + "interface opened"));
        EXPECT_TRUE(log().contains(unit + "password negotiated"));
        EXPECT_TRUE(log().contains(unit + "prompt received"));
    }
    // the crystal check: the crystal in place, then its name on the host
    EXPECT_TRUE(sim->host().commands().contains("xm_command spc_cryst 2 2"));
    EXPECT_TRUE(sim->host().commands().contains("xm_command spc_cryname 2 2 1"));
    // the counter-timer board, one channel per spectrometer
    EXPECT_EQ(tc->calls().value(0), "DCC20AX_Open IOMapper0 1");

    JeolRloginCloseInterface();
    // Sessions close asynchronously, so the host's connection count has to be pumped down to zero
    // before the board and log checks.
    EXPECT_TRUE(PumpUntil([&] { return sim->connectionCount() == 0; }));
    EXPECT_EQ(tc->calls().filter("DCC20AX_Close").size(), 1);
    EXPECT_TRUE(log().contains("Jeol Rlogin [2] connection closed"));
    EXPECT_TRUE(log().contains("Jeol Rlogin interface closed"));
}

TEST_F(Jeol8900Test, ACrystalNameTheHostDoesNotKnowIsNamedButTheUnitStillWorks) {
    // Spectrometer 1's table names PET where the host holds TAP. The message gives the host's name
    // in lower case, and the opening still reaches Ready, so a mismatch is reported without
    // stopping the unit.
    Tables.ScalerCrystalNames[1][1] = "PET";  // the host has TAP in place
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    EXPECT_EQ(texts(),
              QStringList{"JeolRloginInitSpectrometer: Jeol crystal name tap, and TVX crystal "
                          "name PET, do not match"});
}

TEST_F(Jeol8900Test, EveryOperationReachesTheHost) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    Jeol8900Host& host = sim->host();

    // Mode 1 inserts the Faraday cup, and 2 and 3 both retract it.
    JeolRloginFaraday(2);
    EXPECT_FALSE(host.faradayIn());
    JeolRloginFaraday(1);
    EXPECT_TRUE(host.faradayIn());
    JeolRloginFaraday(3);
    EXPECT_FALSE(host.faradayIn()) << "any mode but 1 retracts";

    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(2), 134.6351f);
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(4), 50.0f) << "stage Y";

    // a spectrometer moves over time and reports done once it is there
    JeolRloginMoveMotor(1, 100.25f);
    ASSERT_FALSE(Shell.ErrorFlag);
    // A spectrometer move goes out as spc_posit with the spectrometer number and the target.
    // Status() is polled until the host reports arrival, and the motor's deadline is then back at
    // 0.
    EXPECT_TRUE(host.commands().contains("xm_command spc_posit 1 1 100.25"));
    ASSERT_TRUE(PumpUntil([&] { return Status(1); }));
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 100.25f);
    EXPECT_EQ(JeolRlogin.JeolMotionDeadlines[1], 0.0);

    // the whole stage, then one axis towards smaller coordinates by displacement
    JeolRloginMoveStageMotors(10.5f, 20.0f, 3.0f, 1.0f);
    EXPECT_TRUE(host.commands().contains("xm_command stg_posit 1 10.5 20 3"));
    for (int16_t m = 3; m <= 5; ++m) ASSERT_TRUE(PumpUntil([&] { return Status(m); }));
    // Moving one stage axis sends a displacement from the last known position: X goes from 10.5 to
    // 4.25, so the command carries -6.25 for X and 0 for Y and Z.
    JeolRloginMoveMotor(3, 4.25f);
    EXPECT_TRUE(host.commands().contains("xm_command stg_displ 1 -6.25 0 0"));
    ASSERT_TRUE(PumpUntil([&] { return Status(3); }));
    float x = 0, y = 0, z = 0, w = 7;
    // w keeps its starting 7, so reading the stage positions leaves the W argument untouched.
    JeolRloginGetStageMotorPositions(x, y, z, w);
    EXPECT_EQ(std::vector<float>({x, y, z, w}), std::vector<float>({4.25f, 20.0f, 3.0f, 7.0f}));
    const int displacements = host.commands().filter("stg_displ").size();
    // 20.0001 is only 0.0001 from Y's 20, below the host's resolution, so no displacement is sent
    // and the count of stg_displ commands does not change.
    JeolRloginMoveMotor(4, 20.0001f);  // nearer than the host's resolution
    EXPECT_EQ(host.commands().filter("stg_displ").size(), displacements);

    // a crystal change takes its time
    QString crystal;
    // The crystal position is reported by its table name, "LiF", not the host's "LIF".
    JeolRloginGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "LiF");
    // The lower-case name "pet" is accepted and selects crystal 2. The host takes FastHost's 1 s
    // to change crystals, so a status read straight after the change reports it still going.
    JeolRloginChangeCrystal(2, "pet");
    EXPECT_TRUE(host.commands().contains("xm_command spc_cryst 1 2 2"));
    EXPECT_FALSE(JeolRloginGetCrystalStatus(2));
    ASSERT_TRUE(PumpUntil([] { return JeolRloginGetCrystalStatus(2) || Shell.ErrorFlag; }));
    EXPECT_FALSE(Shell.ErrorFlag);
    JeolRloginGetCrystalPosition(2, crystal);
    EXPECT_EQ(crystal, "PET");
    QString name;
    // A crystal's name read from the host comes back in lower case.
    JeolRloginGetCrystalName(1, 2, name);
    EXPECT_EQ(name, "lde1");

    // The baseline 0.5 and window 9 go to the host as 5 and 90, ten times their values; the gain
    // 32 and bias 1700 go unchanged.
    JeolRloginSetPHAParameters(1, 0.5f, 9.0f, 32.0f, 1700.0f, -1, 3.0f);
    EXPECT_TRUE(host.commands().contains("xm_command spc_pha 1 1 5 90 1 32 1700"));
    EXPECT_EQ(host.phaSettings(1), (std::vector<double>{5, 90, 1, 32, 1700}));

    // a count finishes after its count time with the host's counts
    JeolRloginStartCounts(1, 0.25f, 0);
    ASSERT_FALSE(Shell.ErrorFlag);
    // The count start reaches the host as spc_xrcnt with the count time written as .25. The
    // command is awaited by pumping because it travels over the socket.
    EXPECT_TRUE(PumpUntil([&] { return host.commands().contains("xm_command spc_xrcnt 2 1 .25"); }));
    float counts = -1, time = -1;
    // Before the count time is over, GetCounts returns false but already fills in the time counted
    // so far.
    EXPECT_FALSE(JeolRloginGetCounts(1, counts, time));
    EXPECT_GT(time, 0.0f) << "the time counted so far";
    ASSERT_TRUE(PumpUntil([&] { return JeolRloginGetCounts(1, counts, time) || Shell.ErrorFlag; }));
    ASSERT_FALSE(Shell.ErrorFlag);
    ASSERT_EQ(host.countReplies().size(), 1u);
    // Once finished, the counts are the host's own reply for this count and the time is the full
    // 0.25 s.
    EXPECT_FLOAT_EQ(counts, static_cast<float>(host.countReplies()[0].counts));
    EXPECT_FLOAT_EQ(time, 0.25f);

    // the raw console: the post-acquire string, its echo and the prompt
    Settings.Jeol8900PostAcquireString = "eos_cmd post_acquire";
    Shell.DebugMode = true;
    JeolRloginStopAllCounters();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(log().contains(
        "JEOL Rlogin [0] STRING (raw output): eos_cmd post_acquire"));
    EXPECT_TRUE(log().contains("JEOL Rlogin [0] STRING (echo): "));
    EXPECT_TRUE(log().contains("JEOL Rlogin [0] PROMPT (response): jxa8900[probe]%>"));
    // With ColumnConditionMethod set to 1, stopping the counters sends nothing, so the host's
    // command count stays where it was.
    Settings.ColumnConditionMethod = 1;
    const int sent = host.commands().size();
    JeolRloginStopAllCounters();
    EXPECT_EQ(host.commands().size(), sent);
    JeolRloginStringClearAll();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, CountStartsGoOutAtOnceAndAShortCountOnAHostThatDoesNotEchoEnds) {
    Jeol8900SimOptions options = FastHost();
    // A host that does not echo answers a count with nothing in front of the reply, which tests
    // that the driver takes that reply as the count's answer.
    options.echo = false;
    StartHost(options);
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // each count's reply comes before the start's moment is over, with no
    // echo before it: it is the count's own answer, never dropped
    for (int16_t s = 1; s <= 2; ++s) {
        JeolRloginStartCounts(s, 0.05f, 0);
        ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
        float counts = -1, time = -1;
        ASSERT_TRUE(
            PumpUntil([&] { return JeolRloginGetCounts(s, counts, time) || Shell.ErrorFlag; }))
            << "spectrometer " << s;
        ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
        EXPECT_FLOAT_EQ(time, 0.05f);
        EXPECT_FLOAT_EQ(counts, float(sim->host().countReplies().back().counts));
    }
    // the starts of every spectrometer go out without waiting: on a clock
    // that moves a millisecond a reading, two starts take next to no time
    Clock::useManual(500.0);
    Clock::setAdvancePerRead(0.001);
    JeolRloginStartCounts(1, 0.05f, 0);
    JeolRloginStartCounts(2, 0.05f, 0);
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_LT(Clock::now() - 500.0, 0.05);
    // Four spc_xrcnt commands in all: the two counts of the loop above and the two starts just
    // sent.
    EXPECT_TRUE(PumpUntil([&] { return sim->host().commands().filter("spc_xrcnt").size() == 4; }));
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, AHostThatAcceptsAndNeverAnswersEndsTheStartUpWithinItsBoundWithOneMessage) {
    MuteHost host;
    // The mute host accepts and acknowledges, but never asks for the password, so every unit waits
    // for the prompt until its bound.
    Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(host.port());
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(0.01);
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    // All three units connect before any has finished logging in.
    EXPECT_EQ(host.connections, 3) << "every unit connects at once";
    // Three units fail, yet a single message is shown for the opening.
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(texts().value(0).startsWith(
        "RloginPassword: No \"Password:\" prompt from the host on Jeol Rlogin ["))
        << texts().value(0).toStdString();
    // the units wait side by side: one login step's bound, not one per unit
    EXPECT_LT(Clock::now() - 1e6, 2 * JeolLoginSeconds);
}

TEST_F(Jeol8900Test, AHostThatNeverAnswersTheSpectrometerCheckEndsTheStartUpWithinItsBound) {
    StartHost();
    // The host logs in normally but then ignores every command, so the opening's spectrometer
    // check gets no answer and must end within JeolOpeningSeconds.
    sim->host().setSilent(true);
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(0.01);
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(texts().value(0).startsWith("JeolRloginInitSpectrometer: The host did not answer "
                                            "the spectrometer check on Jeol Rlogin ["))
        << texts().value(0).toStdString();
    EXPECT_LE(Clock::now() - 1e6, JeolOpeningSeconds);
}

TEST_F(Jeol8900Test, AUnitWhoseSessionDroppedSaysSoOnceAndTheLogSaysWhenItAnswersAgain) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // A 30 s count is in progress when the host drops every session; the pump waits until unit 1's
    // session is seen closed.
    JeolRloginStartCounts(1, 30.0f, 0);
    ASSERT_FALSE(Shell.ErrorFlag);
    sim->dropAll();
    ASSERT_TRUE(PumpUntil([] { return !JeolSession(1).isOpen(); }));
    // a chart polling the count tick after tick
    for (int tick = 0; tick < 30; ++tick) {
        float counts = 0, time = 0;
        EXPECT_FALSE(JeolRloginGetCounts(1, counts, time));
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(lastMessage().startsWith("JeolRloginGetResponse: Jeol Rlogin [1] is not connected"))
        << lastMessage().toStdString();
    // the next operation on the unit logs in again, and the log says so
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 77.5f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_TRUE(log().contains("Jeol Rlogin [1]: the instrument answers again"));
}

TEST_F(Jeol8900Test, TheHostsErrorRepliesEachHaveTheirMessageAndPutTheCupInFirst) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    Jeol8900Host& host = sim->host();
    // keyword names the host command made to fail with code; an empty keyword means the driver
    // itself refuses the call, with no host failure scripted.
    struct Case {
        std::function<void()> operation;
        QString keyword;
        int code;
        QString message;
    };
    float counts = 0, time = 0, sx = 0, sy = 0, sz = 0, sw = 0;
    QString crystal, name;
    // The same code gives different messages on different commands: -6 on spc_posit says the
    // spectrometer does not exist but on spc_cryst says its number is out of range, and -1 means a
    // bad crystal on spc_cryst but a stage position out of range on stg_displ. Codes with no
    // meaning of their own, -9 and -4 here, are reported with their number.
    const Case cases[] = {
        {[] { JeolRloginMoveMotor(1, 300.0f); }, "", 0,
         "JeolRloginMoveMotor: Position  300 is out of range for spectrometer  1"},
        {[] { JeolRloginMoveStageMotors(500.0f, 1.0f, 1.0f, 0); }, "", 0,
         "JeolRloginMoveStageMotors: One or more stage positions is out of range"},
        {[] { JeolRloginChangeCrystal(1, "KAP"); }, "", 0,
         "JeolRloginChangeCrystal: Crystal KAP is not valid for spectrometer  1"},
        {[] { JeolRloginMoveMotor(2, 100.0f); }, "spc_posit", -6,
         "JeolRloginMoveMotor: Spectrometer  2 does not exist"},
        {[] { JeolRloginGetMotorPosition(1); }, "spc_posit", -9,
         "JeolRloginGetMotorPosition: Unknown error code returned from Jeol Rlogin interface -9"},
        {[&] { JeolRloginGetCrystalPosition(1, crystal); }, "spc_cryst", -6,
         "JeolRloginGetCrystalPosition: Spectrometer number is out of range"},
        {[] { JeolRloginChangeCrystal(1, "LDE1"); }, "spc_cryst", -1,
         "JeolRloginChangeCrystal: Crystal number is out of range for spectrometer  1"},
        {[&] { JeolRloginGetCrystalName(2, 1, name); }, "spc_cryname", -1,
         "JeolRloginGetCrystalName: Crystal number is out of range for spectrometer  2"},
        {[] { JeolRloginSetPHAParameters(2, 1, 1, 1, 1, 0, 0); }, "spc_pha", -6,
         "JeolRloginSetPHAParameters: Spectrometer  2 does not exist"},
        {[] { JeolRloginMoveMotor(5, 2.0f); }, "stg_displ", -1,
         "JeolRloginMoveMotor: One or more stage positions is out of range"},
        {[&] { JeolRloginGetStageMotorPositions(sx, sy, sz, sw); },
         "stg_posit", -4,
         "JeolRloginGetStageMotorPositions: Unknown error code returned from Jeol Rlogin "
         "interface -4"},
        {[&] {
             // The count's failure arrives with its reply, so this case pumps GetCounts until it
             // returns true or an error is raised.
             JeolRloginStartCounts(2, 0.05f, 0);
             PumpUntil([&] { return JeolRloginGetCounts(2, counts, time) || Shell.ErrorFlag; });
         },
         "spc_xrcnt", -6, "JeolRloginGetCounts: Spectrometer  2 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each case starts with the cup retracted and no messages, so the check afterwards shows
        // that the error itself put the cup in.
        JeolRloginFaraday(2);
        ASSERT_FALSE(host.faradayIn());
        Dialogs().shownMessages.clear();
        if (!c.keyword.isEmpty()) host.failNext(c.keyword, c.code);
        c.operation();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(texts(), QStringList{c.message});
        EXPECT_TRUE(host.faradayIn()) << "the beam is off the sample before the message";
    }
    // the cup's own failure inserts nothing more
    Dialogs().shownMessages.clear();
    // When the cup command itself fails, no further insertion is attempted, and its error is the
    // only message.
    host.failNext("eos_pcd", -3);
    JeolRloginFaraday(2);
    EXPECT_EQ(texts(), QStringList{"JeolRloginFaraday: Unknown error code returned from Jeol "
                                   "Rlogin interface -3"});
}

TEST_F(Jeol8900Test, AFailureWhileUnitZeroIsDownSaysTheCupCouldNotGoIn) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // Dropping the session on the cup command leaves unit 0 closed; the later move error then
    // cannot put the cup in.
    sim->host().dropOnNext("eos_pcd");
    JeolRloginFaraday(2);
    ASSERT_TRUE(Shell.ErrorFlag);
    ASSERT_TRUE(PumpUntil([] { return !JeolSession(0).isOpen(); }));
    Dialogs().shownMessages.clear();
    sim->host().failNext("spc_posit", -2);
    JeolRloginMoveMotor(1, 100.0f);
    // The message box shows only the move's error; the cup's failure to go in is written to the
    // log, read after IODumpLog.
    EXPECT_EQ(texts(), QStringList{"JeolRloginMoveMotor: Position  100 is out of range for "
                                   "spectrometer  1"});
    IODumpLog();
    EXPECT_TRUE(log().contains("The Faraday cup could not be put in: Jeol Rlogin [0] is not "
                               "connected"))
        << log().toStdString();
}

TEST_F(Jeol8900Test, ARawLineWithErrorInItEndsTheWaitWithItsWarning) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // The simulated console answers "sim_fault" with a line containing ERROR, which ends the raw
    // wait at once and is quoted in the one warning message.
    Settings.Jeol8900PostAcquireString = "sim_fault";
    JeolRloginStopAllCounters();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_EQ(texts().value(0).toStdString(),
              "JeolRloginStringInput: String response error (ERROR: simulated console fault) on "
              "Jeol Rlogin interface [0]");
}

TEST_F(Jeol8900Test, OpeningRefusesFixedSpectrometersAWAxisAndASixthSpectrometer) {
    StartHost();
    struct Case {
        int16_t fixed, tunable, stage;
        QString message;
    };
    // Fixed spectrometers and a fourth stage motor are refused by the opening; six tunable
    // spectrometers are refused by the rlogin layer, which serves five at most.
    const Case cases[] = {
        {1, 2, 3,
         "JeolRloginInitInterface: The JeolRlogin interface does not support FIXED spectrometers"},
        {0, 2, 4,
         "JeolRloginInitInterface: The JeolRlogin interface does not support a W (rotation) "
         "motor"},
        {0, 6, 3,
         "RloginOpenConnection: There is no rlogin connection 6: the Jeol Rlogin interface "
         "serves at most 5 tunable spectrometers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().shownMessages.clear();
        Settings.NumberOfFixedSpecs = c.fixed;
        Settings.NumberOfTunableSpecs = c.tunable;
        Settings.NumberOfStageMotors = c.stage;
        tc->clearCalls();
        // what the driver declares it cannot drive is refused before it opens
        if (c.tunable < 6)
            RealTimeInitInterface();
        else
            JeolRloginInitInterface();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(texts(), QStringList{c.message});
        EXPECT_FALSE(JeolRlogin.Opened);
        // After a short pump, the host has no connection and the board has no handle, so a refused
        // opening leaves nothing open.
        PumpFor(50);
        EXPECT_EQ(sim->connectionCount(), 0);
        EXPECT_EQ(CounterTimer.TCHandles[1], 0) << "no board left open";
    }
}

TEST_F(Jeol8900Test, TheCounterTimerBoardOpensUnlessItIsOffAndItsFailureStopsTheOpening) {
    StartHost();
    // A counter-timer type of -1 leaves the board alone: no board call on opening or on closing.
    Settings.CounterTimerType = -1;
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    EXPECT_TRUE(tc->calls().isEmpty());
    JeolRloginCloseInterface();
    EXPECT_TRUE(tc->calls().isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return sim->connectionCount() == 0; }));

    Settings.CounterTimerType = 0;
    // A zero handle from the board's open stops the opening with its message, before any session
    // connects.
    tc->scriptResult("DCC20AX_Open", 0);
    JeolRloginInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(texts(), QStringList{"TCOpenTimerCounter: Zero handle returned from DCC20AX_Open"});
    PumpFor(50);
    EXPECT_EQ(sim->connectionCount(), 0) << "nothing is connected after the board failed";
}

TEST_F(Jeol8900Test, AnAddressWhereNothingListensEndsTheOpeningWithOneMessage) {
    StartHost();
    const quint16 port = sim->port();
    // Destroying the simulator frees its port, so connecting to it is refused and the message
    // names the address and port.
    sim.reset();
    Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(port);
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(lastMessage().startsWith("JeolRloginOpenConnection: Jeol Rlogin ["));
    EXPECT_TRUE(lastMessage().endsWith(": Connection refused (127.0.0.1 port " +
                                       QString::number(port) + ")"))
        << lastMessage().toStdString();

    // a bare IPv6 address takes no port: the message says which one was used
    Dialogs().shownMessages.clear();
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(1.0);
    // "::1:5579" is taken as a whole IPv6 address with no port, so the default rlogin port 513 is
    // used and named in the message. The manual clock moves 1 s a read so any connection wait ends
    // quickly.
    Settings.Rlogin_IPAddress = "::1:5579";
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(lastMessage().startsWith("JeolRloginOpenConnection: Jeol Rlogin [0]: "));
    EXPECT_TRUE(lastMessage().contains("::1:5579 port 513")) << lastMessage().toStdString();
    EXPECT_FALSE(lastMessage().contains("Unknown error")) << lastMessage().toStdString();
    Clock::useSystem();

    Dialogs().shownMessages.clear();
    // A port that is not a number from 1 to 65535 is refused when the address is read, before
    // anything connects.
    Settings.Rlogin_IPAddress = "127.0.0.1:http";
    JeolRloginInitInterface();
    EXPECT_EQ(texts(), QStringList{"RloginOpenConnection: Rlogin_IPAddress: The port of "
                                   "127.0.0.1:http is not a port number (1 to 65535)"});
}

TEST_F(Jeol8900Test, AWrongOrBlankPasswordEndsTheLoginWithItsReason) {
    StartHost();
    // one message for the opening, however many units the host refuses
    for (const QString& wrong : {QString("wrong"), QString(5000, 'x')}) {
        Dialogs().shownMessages.clear();
        Settings.Rlogin_Password = wrong;
        EXPECT_EQ(Open(), DriverReadiness::Failed);
        ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
        EXPECT_TRUE(texts().value(0).startsWith(
            "JeolRloginGetPrompt: The host refused the login on Jeol Rlogin ["))
            << texts().join("\n").toStdString();
        EXPECT_TRUE(texts().value(0).endsWith("]: Login incorrect"));
        JeolRloginCloseInterface();
    }

    Dialogs().shownMessages.clear();
    // A password of spaces counts as blank and is refused without contacting the host.
    Settings.Rlogin_Password = "   ";
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    ASSERT_GE(messageCount(), 1);
    EXPECT_EQ(texts().value(0), "RloginPassword: Password is blank");
    // Six refusals: two wrong passwords, each tried by three units; the blank one adds none.
    EXPECT_EQ(sim->refusedLogins(), 6) << "only the wrong passwords reached the host";
}

TEST_F(Jeol8900Test, AHostThatDropsASessionMidCommandIsReportedAndTheNextOperationLogsInAgain) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // The host drops unit 1's session on its next spc_posit, so the position read fails with the
    // message that the other end closed the connection.
    sim->host().dropOnNext("spc_posit");
    JeolRloginGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage(),
              "JeolRloginWaitResponse: Jeol Rlogin [1]: the connection was closed by the other end");

    // The next read reconnects and succeeds without a new message; three sessions are logged in,
    // not four, after the login again.
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 77.5f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 1);
    EXPECT_TRUE(log().contains("Jeol Rlogin [1] connecting again to 127.0.0.1"));
    EXPECT_EQ(sim->loggedInCount(), 3);

    // the host gone for good: the operation says why
    sim.reset();
    PumpFor(50);
    Dialogs().shownMessages.clear();
    JeolRloginGetMotorPosition(2);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_TRUE(lastMessage().contains("refused")) << lastMessage().toStdString();
}

TEST_F(Jeol8900Test, GarbageFromTheHostEndsInAMessageNeverACrashOrAHang) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    Jeol8900Host& host = sim->host();
    // The host is silent, so the driver reads only what each case sends as the reply to its
    // position request.
    host.setSilent(true);
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    struct Case {
        QByteArray garbage;
        QString message;
    };
    // A megabyte without a line end exceeds the reply's size limit; an unknown command name is
    // refused; READ 3 with only two values leaves a value to parse empty; spectrometer 9 is out of
    // range; and one value where a position needs more is the wrong count.
    const Case cases[] = {
        {QByteArray(1024 * 1024, 'x'),
         "JeolRloginWaitResponse: The reply from Jeol Rlogin [1] grew to"},
        {"spc_bogus READ 1 1\r\n",
         "JeolRloginGetResponse: Unknown command response received: spc_bogus"},
        {"spc_posit READ 3 1 85.1\r\n", "MiscParseStringToString: Empty string"},
        {"spc_posit READ 2 9 85.1\r\n",
         "JeolRloginGetResponse: Spectrometer number out of range in response received: "
         "spc_posit READ 2 9 85.1"},
        {"spc_posit READ 1 1\r\n",
         "JeolRloginGetMotorPosition: Wrong number of data values returned:  1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().shownMessages.clear();
        sim->sendToAll(c.garbage);
        JeolRloginGetMotorPosition(1);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_GE(messageCount(), 1);
        EXPECT_TRUE(texts().last().startsWith(c.message)) << texts().join("\n").toStdString();
        // The pause lets leftover bytes of one case arrive and be read before the next case sends.
        PumpFor(30);
    }
    // binary bytes and a line that ends only later are read past; a reply
    // whose prompt arrives in two pieces is still found
    host.setSilent(false);
    Dialogs().shownMessages.clear();
    // Binary bytes, a line ending later and a prompt cut after "jxa8900[pro" are all read past;
    // the prompt's two pieces join into "jxa8900[probe]%> ", and the position is still found with
    // no message.
    sim->sendToAll(binary + "\r\n" + "no terminator yet ");
    sim->sendToAll("still none\r\njxa8900[pro");
    PumpFor(20);
    sim->sendToAll("be]%> ");
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 77.5f);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, AnOperationRunByAWindowEventWhileAnotherWaitsLeavesItItsReply) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // a window event during the wait reads spectrometer 1 and then its
    // crystal: it reads the waiting operation's reply off the line first and
    // files its own, which the waiting operation then finds in its mailbox
    float nested = 0;
    QString crystal;
    // The timer fires inside the outer read's wait for its reply, so the inner reads run while
    // that wait is still open.
    QTimer::singleShot(0, [&] {
        nested = JeolRloginGetMotorPosition(1);
        JeolRloginGetCrystalPosition(1, crystal);
    });
    // On the manual clock a missed reply would end the wait in a time-out quickly, instead of the
    // test hanging.
    Clock::useManual(1000.0);  // a missed reply would be a time-out, soon
    Clock::setAdvancePerRead(0.005);
    EXPECT_FLOAT_EQ(JeolRloginGetMotorPosition(1), 77.5f);
    EXPECT_FLOAT_EQ(nested, 77.5f);
    EXPECT_EQ(crystal, "TAP");
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, CancelEndsAStructuredWaitWithoutAMessage) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    sim->host().setSilent(true);
    // With cancel already requested and the host silent, a structured reply and a count poll both
    // end with ErrorFlag set and no message.
    Shell.CancelRequested = true;
    JeolRloginGetMotorPosition(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0);
    float counts = 0, time = 0;
    EXPECT_FALSE(JeolRloginGetCounts(1, counts, time));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(Jeol8900Test, TheCrystalFlipAndTheMotorMoveTimeOutOnTheirDeadlines) {
    Jeol8900SimOptions slow = FastHost();
    // The crystal never finishes changing and the spectrometer never arrives, so both can only end
    // on their deadlines. The manual clock does not move by itself here; only advance() moves it.
    slow.host.crystalSeconds = 1e6;
    slow.host.spectrometerSpeed = 1e-6;
    StartHost(slow);
    Clock::useManual(5000.0);
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    JeolRloginChangeCrystal(1, "LDE1");
    ASSERT_FALSE(Shell.ErrorFlag);
    // At 19 s the crystal change is still allowed; at 21 s it has timed out, so the flip's limit
    // lies between them.
    Clock::advance(19.0);
    EXPECT_FALSE(JeolRloginGetCrystalStatus(1));
    EXPECT_FALSE(Shell.ErrorFlag);
    Clock::advance(2.0);
    EXPECT_FALSE(JeolRloginGetCrystalStatus(1));
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage(), "JeolRloginGetCrystalStatus: Crystal flip on spectrometer  1 timed out");

    JeolRloginMoveMotor(2, 200.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    // The motor move is still allowed at 119 s and has timed out at 121 s; the cup is in after the
    // time-out.
    Clock::advance(119.0);
    EXPECT_FALSE(JeolRloginGetMotorStatus(2));
    EXPECT_FALSE(Shell.ErrorFlag);
    Clock::advance(2.0);
    EXPECT_FALSE(JeolRloginGetMotorStatus(2));
    EXPECT_EQ(lastMessage(), "JeolRloginGetMotorStatus: Motor move on motor  2 timed out");
    EXPECT_TRUE(sim->host().faradayIn());
}

TEST_F(Jeol8900Test, ClosingTheInterfaceUnderAWaitEndsTheWaitAtOnceWithoutAMessage) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    sim->host().setSilent(true);
    // the program ends (its close box) while a reply is waited for
    Clock::useManual(1000.0);
    Clock::setAdvancePerRead(0.001);
    // The timer fires inside the read's wait and closes the interface, which has to end the wait
    // at once, with under 1 s of clock gone and no message.
    QTimer::singleShot(0, [] { JeolRloginCloseInterface(); });
    JeolRloginGetMotorPosition(2);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_LT(Clock::now() - 1000.0, 1.0) << "not the reply's 1000 s";
    EXPECT_FALSE(JeolRlogin.Opened);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, TheCloseBoxMidExchangeEndsTheWaitStopsWhatRunsAndThenCloses) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sim->host().setSilent(true);
    // The close box is pressed while RealTimeGetMotorPosition waits on the silent host; the lock
    // file lives in a temporary folder.
    const CloseWhileWaiting closed =
        PressCloseBoxWhileWaiting(folder.filePath("lock"), [] { RealTimeGetMotorPosition(2); });
    EXPECT_TRUE(closed.windowGone);
    EXPECT_LT(closed.milliseconds, 5000) << "not the reply's 1000 s";
    // The wait ends first, then the chart and the move are stopped, then the interface closes.
    EXPECT_EQ(closed.order, QStringList({"close box", "operation ended", "stop chart",
                                         "stop move", "close"}));
    EXPECT_FALSE(JeolRlogin.Opened);
    EXPECT_TRUE(PumpUntil([&] { return sim->connectionCount() == 0; }))
        << "every session closed";
    // nothing said after the window went
    PumpFor(50);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900Test, AStructuredReplyIsWaitedForAThousandSeconds) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    sim->host().setSilent(true);
    Clock::useManual(1000.0);
    // At 5 s a read, the structured reply's 1000 s limit is reached within a few reads, hence the
    // 60 s tolerance.
    Clock::setAdvancePerRead(5.0);
    JeolRloginGetMotorPosition(2);
    EXPECT_EQ(texts(), QStringList{"JeolRloginWaitResponse: Command response wait on Jeol Rlogin "
                                   "interface [2] timed out waiting for spc_posit"});
    EXPECT_NEAR(Clock::now() - 1000.0, 1000.0, 60.0);
}

TEST_F(Jeol8900KitHostTest, EachRawWaitTimesOutOnItsOwnLimit) {
    StartKitHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready) << texts().join("\n").toStdString();
    struct Case {
        std::function<void()> wait;
        QString message;
        double seconds;
    };
    // The kit host answers only the login, so none of these waits is ever satisfied; each ends on
    // its own limit, 500 s for the echo, 3000 s for the prompt and "STAGE", and 6000 s for "STAGE
    // FOCUS".
    const Case cases[] = {
        {[] { JeolRloginStringOutput(0, "eos_cmd fs"); },
         "JeolRloginWaitStringEcho: String echo wait on Jeol Rlogin interface [0] timed out "
         "waiting for eos_cmd fs",
         500},
        {[] { JeolRloginWaitPrompt(0); },
         "JeolRloginWaitPrompt: Prompt response wait on Jeol Rlogin interface [0] timed out", 3000},
        {[] { JeolRloginWaitString(0, "STAGE"); },
         "JeolRloginWaitString: String response wait on Jeol Rlogin interface [0] timed out "
         "waiting for STAGE",
         3000},
        {[] { JeolRloginWaitString(0, "STAGE FOCUS"); },
         "JeolRloginWaitString: String response wait on Jeol Rlogin interface [0] timed out "
         "waiting for STAGE FOCUS",
         6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().shownMessages.clear();
        // each wait on a host that has answered since the last time-out (a
        // silent host's later waits are one episode, reported once)
        JeolSession(0).closeEpisode();
        Clock::useManual(1e6);
        // At 20 s a read, the 200 s tolerance allows ten reads beyond the limit for the cup's
        // exchange before the message.
        Clock::setAdvancePerRead(20.0);
        c.wait();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(texts(), QStringList{c.message});
        // the wait's own limit, and the few clock readings of the beam-off's
        // short exchange before the message
        EXPECT_NEAR(Clock::now() - 1e6, c.seconds, 200.0);
        // The hourglass pointer is gone once the time-out has been reported.
        EXPECT_FALSE(HourglassPointerShown());
    }
    // a host that keeps talking cannot hold a clear for longer than 30 s
    Clock::useSystem();
    // The host keeps sending lines while the clear runs; at 1 s a read the clear gives up after 30
    // s of clock with its own message.
    for (int i = 0; i < 200; ++i) server.send("line " + QByteArray::number(i) + "\r\n");
    ASSERT_TRUE(PumpUntil([] { return JeolSession(0).received().contains("line 199"); }));
    Dialogs().shownMessages.clear();
    JeolSession(0).closeEpisode();
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(1.0);
    JeolRloginStringClear(0);
    EXPECT_EQ(texts(),
              QStringList{"JeolRloginStringClear: String clear on Jeol Rlogin interface [0] timed out"});
    // the clear's line end went out, and the cup went in before the message
    EXPECT_TRUE(PumpUntil([&] {
        // The bytes the host received end with the clear's bare line end and then the cup command.
        return server.receivedBytes().endsWith("1 1\r\n\r\nxm_command eos_pcd 1 1\r\n");
    })) << server.receivedBytes().right(200).toPercentEncoding().toStdString();
}

TEST_F(Jeol8900KitHostTest, AReplyThatArrivesAFewBytesAtATimeIsReadWhole) {
    StartKitHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready) << texts().join("\n").toStdString();
    // The reply comes three bytes at a time. It holds the command's echo, the prompt and a READ of
    // three values, which must be put together before parsing; ".5" reads as 0.5.
    server.setReplyPieces(3, 1);
    server.replyTo("xm_command stg_posit 2\r\n",
                   "xm_command stg_posit 2\r\nHOST]%> stg_posit READ 3 1.5 -2.25 .5\r\n");
    float x = 0, y = 0, z = 0, w = 0;
    JeolRloginGetStageMotorPositions(x, y, z, w);
    EXPECT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.5f, -2.25f, 0.5f}));
}

TEST_F(Jeol8900KitHostTest, CancelEndsTheLoginWaitWithoutAMessage) {
    // The host never sends the password prompt, and cancel is already requested, so the opening
    // fails without a message.
    StartKitHost(false, false);  // the host never asks for the password
    Shell.CancelRequested = true;
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

TEST_F(Jeol8900KitHostTest, AHostThatNeverAnswersTheConnectIsGivenUpOn) {
    StartKitHost();
    // Without the zero-byte acknowledgement the connection never completes; 60 s later on the
    // manual clock the unit gives up and is no longer connecting.
    server.setAcknowledges(false);
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(1.0);
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    EXPECT_EQ(texts(), QStringList{"JeolRloginOpenConnection: Jeol Rlogin [0]: no answer from "
                                   "127.0.0.1 port " +
                                   QString::number(server.port()) + " within 60 seconds"});
    EXPECT_FALSE(JeolSession(0).isConnecting());
}

TEST_F(Jeol8900KitHostTest, TheLoginWaitsAreBounded) {
    StartKitHost(false, false);  // the host never asks for the password
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(1.0);
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    // The host never asks for the password, so the login gives up 60 s after connecting.
    EXPECT_EQ(texts(), QStringList{"RloginPassword: No \"Password:\" prompt from the host on Jeol "
                                   "Rlogin [0] within 60 seconds"});
}

TEST_F(Jeol8900KitHostTest, TheFirstPromptAfterThePasswordIsWaitedForBounded) {
    StartKitHost(true, false);  // asks, then never shows its prompt
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(1.0);
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    // The host asks for the password and then never shows a prompt, so the login gives up 60 s
    // after sending it.
    EXPECT_EQ(texts(), QStringList{"JeolRloginGetPrompt: No prompt from the host on Jeol Rlogin [0] "
                                   "within 60 seconds of the password"});
}

TEST_F(Jeol8900Test, ThePasswordReachesNoTraceLogOrListing) {
    Shell.DebugMode = true;
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    JeolRloginMoveMotor(1, 90.0f);
    float counts = 0, time = 0;
    JeolRloginStartCounts(2, 0.05f, 0);
    PumpUntil([&] { return JeolRloginGetCounts(2, counts, time) || Shell.ErrorFlag; });
    // a session that logs in again sends it once more
    sim->host().dropOnNext("spc_posit");
    JeolRloginGetMotorPosition(1);
    JeolRloginGetMotorPosition(1);
    IODumpLog();
    const QString all = log();
    EXPECT_FALSE(all.contains(kPassword));
    EXPECT_FALSE(all.contains("s3cret"));
    // The password appears only as the mask, and no part of it is present in the log; the trace of
    // commands and data is otherwise kept.
    EXPECT_EQ(all.count("sent: ********"), 4) << "three logins and one again";
    EXPECT_TRUE(all.contains("JEOL Rlogin (Outgoing) Command spc_posit is being sent"));
    EXPECT_TRUE(all.contains("     Data: 90"));
    EXPECT_TRUE(all.contains("JEOL Rlogin (Incoming) Command spc_xrcnt was received"));
}

TEST_F(Jeol8900KitHostTest, APasswordTheHostEchoesIsKeptOutOfTheTraceAndOnlyItsEcho) {
    struct Case {
        const char* name;
        QByteArray password;
        // pieces is how many bytes the host sends at a time, 0 meaning the whole reply at once.
        int pieces;  // bytes a piece as the host sends them, 0: whole
    };
    const Case cases[] = {{"whole", kPassword, 0}, {"in pieces", kPassword, 3}, {"a short one", "a", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RloginServer host;
        host.setGreeting("Password:");
        // The host echoes the password in front of its banner, so the trace must mask the echo
        // too, even when it is split across several pieces.
        host.replyTo(c.password + "\r\n", c.password + "\r\nLast login\r\nHOST]%> ", true);
        if (c.pieces > 0) host.setReplyPieces(c.pieces, 1);
        Settings.NumberOfTunableSpecs = 0;
        Settings.XMotor = 1;
        Settings.Rlogin_Password = c.password;
        Settings.Rlogin_IPAddress = "127.0.0.1:" + QString::number(host.port());
        Shell.DebugMode = true;
        logWindow.clear();
        Log.PendingLogText.clear();
        ASSERT_EQ(Open(), DriverReadiness::Ready) << texts().join("\n").toStdString();
        IODumpLog();
        // what the trace shows of the host's text, its pieces joined
        const QString prefix = "Jeol Rlogin [0] received: ";
        QString received;
        for (const QString& line : log().split('\n'))
            if (line.trimmed().startsWith(prefix)) received += line.trimmed().mid(prefix.size());
        EXPECT_TRUE(received.contains("********<CR><LF>Last login<CR><LF>HOST]%>")) << received.toStdString();
        // A one-letter password is bound to occur elsewhere in the log, so only longer ones are
        // checked for absence.
        if (c.password.size() > 1) {
            EXPECT_FALSE(log().contains(c.password));
        }
        JeolRloginCloseInterface();
    }
}

TEST_F(Jeol8900Test, TheProgramOpensTheInterfaceAndSetsItsDefaultStateThroughTheOperations) {
    StartHost();
    for (int s = 1; s <= 2; ++s) {
        // Default PHA values for both spectrometers: baseline 0.5 and window 9, which the host
        // receives as 5 and 90, with gain 32 and bias 1700.
        Tables.DefaultBaselines[s] = 0.5f;
        Tables.DefaultWindows[s] = 9.0f;
        Tables.DefaultGains[s] = 32.0f;
        Tables.DefaultBiases[s] = 1700.0f;
    }
    for (int m = 1; m <= 5; ++m) {
        // Spectrometer motors 1 and 2 are limited to 60 to 260 and the stage motors to 0 to 100.
        Tables.MotorLowLimits[m] = m <= 2 ? 60.0f : 0.0f;
        Tables.MotorHighLimits[m] = m <= 2 ? 260.0f : 100.0f;
    }
    // With DefaultBlankBeamFlag off, the default state leaves the cup out.
    Settings.DefaultBlankBeamFlag = false;
    Settings.PHAHardwarePresent = true;
    RealTimeInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_EQ(sim->loggedInCount(), 3);
    // Setting the default state reads the motor positions back into RealTime.MotorPositions and
    // sends the default PHA values.
    RealTimeSetDefaultState();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[2], 134.6351f);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[5], 5.0f) << "stage Z";
    EXPECT_EQ(sim->host().phaSettings(2), (std::vector<double>{5, 90, 0, 32, 1700}));
    EXPECT_FALSE(sim->host().faradayIn());
    RealTimeCloseInterface();
    EXPECT_FALSE(JeolRlogin.Opened);
}
