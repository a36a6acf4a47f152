// The JEOL socket driver against our host simulator over a loopback socket:
// the position reads of spectrometers and stage axes, the operations that do
// nothing, damaged replies (a control block without a length, data that are
// not whole values, a reply split across arrivals), a host that never
// answers (on the manual clock) and one that drops the connection and comes
// back.

#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTimer>
#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/jeol_socket/jeol_socket_interface.h"
#include "interfaces/jeol_socket/jeol_socket_protocol.h"
#include "interfaces/links/tcp_link.h"
#include "interfaces/register_drivers.h"
#include "jeol_socket_sim.h"
#include "pump.h"
#include "realtime/realtime.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "test_support.h"
#include "shown_messages.h"

namespace {

// How many messages had been shown each time the beam-off ran.
QList<int> BeamOffs;
// A recorded 0 shows that the beam-off hook ran before any message was shown.
void RecordBeamOff() { BeamOffs << Dialogs().shownMessages.size(); }

// Two tunable spectrometers are motors 1 and 2, and three stage axes are motors 3, 4 and 5,
// labelled X, Y and Z. Only table indexes 1 to 5 are filled.
class JeolSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        RegisterInterfaceDrivers();
        AttachLogWindow(&logWindow);
        // Pending log text is cleared, so log() in a test sees only that test's lines.
        Log.PendingLogText.clear();
        JeolSocket = JeolSocketState{};
        BeamOffs.clear();
        Settings.InterfaceType = 2;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.CounterTimerType = -1;
        const float low[] = {0, 60, 60, 0, 0, 0}, high[] = {0, 260, 260, 100, 100, 10};
        const char* labels[] = {"", "1", "2", "X", "Y", "Z"};
        for (int motor = 1; motor <= 5; ++motor) {
            Tables.MotorLowLimits[motor] = low[motor];
            Tables.MotorHighLimits[motor] = high[motor];
            Tables.MotorLabels[motor] = labels[motor];
        }
    }
    // The interface is closed if a test left it open, and any manual clock is put back to the
    // system clock, so the next test starts from neither.
    void TearDown() override {
        if (JeolSocket.Opened) JeolCloseInterface();
        AttachLogWindow(nullptr);
        Shell.CancelRequested = false;
        Clock::useSystem();
    }

    // The simulator listens first, since its port is known only then, and the settings are pointed
    // at that loopback port.
    void StartHost(JeolSocketSimulator::Options options = Host()) {
        sim = std::make_unique<JeolSocketSimulator>(options);
        ASSERT_TRUE(sim->listen());
        Settings.WDS_IPAddress = "127.0.0.1";
        Settings.WDS_ServicePort = QString::number(sim->port());
    }
    // These starts, 121 and 187 for the spectrometers and 12, 34 and 5 for X, Y and Z, are the
    // values the reads expect back.
    static JeolSocketSimulator::Options Host() {
        JeolSocketSimulator::Options o;
        o.spectrometers = 2;
        o.spectrometerStart = {121, 187};
        o.stageStart[0] = 12;
        o.stageStart[1] = 34;
        o.stageStart[2] = 5;
        return o;
    }
    // An error raised during JeolInitInterface returns Failed at once. Otherwise events are pumped
    // until readiness leaves Opening, which ends in Ready or Failed.
    DriverReadiness Open() {
        JeolInitInterface();
        if (Shell.ErrorFlag) return DriverReadiness::Failed;
        PumpUntil([] { return JeolSocketReadiness() != DriverReadiness::Opening; });
        return JeolSocketReadiness();
    }
    QStringList texts() const { return ShownMessageLines(); }
    int messageCount() const { return Dialogs().shownMessages.size(); }
    // log() joins the window's text with the lines still pending, which IODumpLog writes out.
    QString log() const { return logWindow.toPlainText() + "\n" + Log.PendingLogText; }
    float Read(int16_t motor) { return JeolGetMotorPosition(motor); }

    QPlainTextEdit logWindow;
    std::unique_ptr<JeolSocketSimulator> sim;
};

}  // namespace

TEST_F(JeolSocketTest, ReadsTheHostsSpectrometerAndStagePositions) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready) << texts().join("\n").toStdString();
    EXPECT_EQ(Read(1), 121.0f);
    EXPECT_EQ(Read(2), 187.0f);
    EXPECT_EQ(Read(3), 12.0f);
    EXPECT_EQ(Read(4), 34.0f);
    EXPECT_EQ(Read(5), 5.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    // Each spectrometer read sends SPOR with its unit, while every stage read sends the same "GPOR
    // 1".
    EXPECT_EQ(sim->requests(), (QStringList{"SPOR 1", "SPOR 2", "GPOR 1", "GPOR 1", "GPOR 1"}));
    // what went out, byte for byte: the control block, then the command block
    ASSERT_EQ(sim->received().size(), 5);
    EXPECT_EQ(sim->received()[1].toHex(' '),
              QByteArray::fromHex("0000270f000000100010415032415350 4f52000000000000").toHex(' '));
    EXPECT_EQ(sim->received()[2].toHex(' '),
              QByteArray::fromHex("0000270f000000100010414731414750 4f52000000000000").toHex(' '));

    // the host's own command line moves an axis: the reads follow it
    ASSERT_EQ(sim->command("place 2 200"), "place 2 to 200");
    ASSERT_TRUE(sim->place("Y", 40));
    EXPECT_EQ(Read(2), 200.0f);
    EXPECT_EQ(Read(4), 40.0f);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}

// Positions come through the instrument layer, filed by motor number. Every other operation must
// leave the host untouched and return what it was given: status checks give true, and the crystal
// name, counts and time stay as passed in.
TEST_F(JeolSocketTest, ThroughTheInstrumentLayerTheOtherOperationsSendNothing) {
    StartHost();
    RealTimeInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    RealTimeGetAllPositions();
    ASSERT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_EQ(RealTime.MotorPositions[2], 187.0f);
    EXPECT_EQ(RealTime.MotorPositions[5], 5.0f);
    const qsizetype before = sim->received().size();

    // the operations that do nothing, as the instrument layer calls them
    JeolMoveMotor(1, 150.0f);
    EXPECT_TRUE(JeolGetMotorStatus(1));
    EXPECT_TRUE(JeolGetCrystalStatus(1));
    QString crystal = "PET";
    JeolGetCrystalPosition(1, crystal);
    EXPECT_EQ(crystal, "PET");
    JeolChangeCrystal(1, "LIF");
    JeolFaraday(1);
    JeolFaraday(2);
    float countTime = 1.0f;
    JeolStartCounts(1, countTime, 1000, 1, SampleSetup{});
    float counts = 7.0f, time = 3.0f;
    EXPECT_TRUE(JeolGetCounts(1, counts, time, 1));
    EXPECT_EQ(counts, 7.0f);
    EXPECT_EQ(time, 3.0f);
    JeolStopAllCounters();
    JeolStopAllMotors();
    JeolSetPHAParameters(1, 1.0f, 2.0f, 3.0f, 4.0f, 0, 0.0f);
    JeolFilamentStandby(2);
    EXPECT_FALSE(Shell.ErrorFlag);
    // Events are pumped briefly so that any write these calls queued would reach the simulator
    // before the count is compared.
    PumpFor(20);
    EXPECT_EQ(sim->received().size(), before) << "nothing but the position read talks to the host";
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
    RealTimeCloseInterface();
    // Closing through the instrument layer must end the simulator's connection.
    EXPECT_TRUE(PumpUntil([&] { return sim->connectionCount() == 0; }));
}

// A fixed spectrometer, and then a W motor, each stop initialization with one message; after
// pumping, the simulator has still taken no connection.
TEST_F(JeolSocketTest, FixedSpectrometersAndARotationAxisAreRefusedBeforeAnyConnect) {
    StartHost();
    Settings.NumberOfFixedSpecs = 1;
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(texts().value(0),
              "JeolInitInterface: The Jeol interface does not support FIXED spectrometers");
    Settings.NumberOfFixedSpecs = 0;
    Settings.NumberOfStageMotors = 4;
    Settings.WMotor = 6;
    RealTimeInitInterface();
    ASSERT_EQ(messageCount(), 2);
    EXPECT_EQ(texts().value(1),
              "JeolInitInterface: The Jeol interface does not support a W (rotation) motor");
    PumpFor(20);
    EXPECT_EQ(sim->connectionsTaken(), 0);
}

TEST_F(JeolSocketTest, AControlBlockWithoutALengthIsReportedAndTheSocketConnectsAgain) {
    // A length of zero and a negative length are both refused. Each pass starts its own simulator
    // and closes the interface at the end.
    for (const int32_t nBytes : {0, -5}) {
        SCOPED_TRACE(nBytes);
        Dialogs().shownMessages.clear();
        StartHost();
        ASSERT_EQ(Open(), DriverReadiness::Ready);
        SetBeamOffHook(RecordBeamOff);
        BeamOffs.clear();
        sim->announceNext(nBytes);
        Read(1);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
        EXPECT_EQ(texts().value(0),
                  "Socket2GetData: Bad socket communication control block (nBytes=" +
                      NumberText(int(nBytes)) + ")");
        EXPECT_EQ(BeamOffs, QList<int>{0}) << "the beam off before the message";
        // closed, emptied and connected again: the next read is answered
        EXPECT_TRUE(PumpUntil([&] { return sim->connectionsTaken() == 2; }));
        EXPECT_EQ(Read(1), 121.0f);
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(messageCount(), 1);
        JeolCloseInterface();
    }
}

TEST_F(JeolSocketTest, DataThatAreNotWholeValuesAreReportedAndTheNextReadGoesOn) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // With padNext(3) the next reply's data come to 15 bytes, as the message shows, which is not a
    // whole number of long integers.
    sim->padNext(3);
    Read(3);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(texts().value(0),
              "JeolConvertData: Length of data bytes (15) is not a multiple "
              "number of long integers");
    EXPECT_EQ(Read(4), 34.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    // This error keeps the connection: the next read is answered on the first one.
    EXPECT_EQ(sim->connectionsTaken(), 1);
}

TEST_F(JeolSocketTest, AReplySplitAcrossArrivalsIsReadWhole) {
    JeolSocketSimulator::Options options = Host();
    // With splitMs set, replies reach the driver split across arrivals, and each read must still
    // return whole values.
    options.splitMs = 30;
    StartHost(options);
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // DebugMode makes the driver log its control and command blocks. IODumpLog writes the pending
    // lines so that log() finds them, and the third data value, 5, is the Z position.
    Shell.DebugMode = true;
    EXPECT_EQ(Read(2), 187.0f);
    EXPECT_EQ(Read(5), 5.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
    IODumpLog();
    EXPECT_TRUE(log().contains("Control block IdCode: 9999")) << log().toStdString();
    EXPECT_TRUE(log().contains("Control block nBytes: 28"));
    EXPECT_TRUE(log().contains("JEOL command block bytes (received):  20"));
    EXPECT_TRUE(log().contains("     Data value 3: 5"));
}

TEST_F(JeolSocketTest,
       AHostThatNeverAnswersIsReportedOnceWithinItsBoundAndTheLogSaysWhenItAnswers) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    SetBeamOffHook(RecordBeamOff);
    // The rule keeps the simulator silent on every SPOR. The manual clock starts at 1e6 and moves
    // 0.01 s each time it is read, so the driver's wait loop advances time without real waiting.
    sim->failures().add(FailureRule{"silent", "SPOR", {}, 0, FailureRule::kAlways});
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(0.01);
    Read(1);
    EXPECT_TRUE(Shell.ErrorFlag);
    // The read gives up within the reply bound plus one second of manual time.
    EXPECT_LE(Clock::now() - 1e6, JeolSocketReplySeconds + 1.0);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(texts().value(0),
              "JeolGetMotorPosition: No reply from SocketJeol within 10 seconds "
              "(waiting for the SPOR reply of unit 1)");
    EXPECT_EQ(BeamOffs, QList<int>{0}) << "the beam off before the message";
    // a chart's ticks against the silent host: no more messages
    for (int tick = 0; tick < 5; ++tick) {
        Read(1);
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    EXPECT_EQ(messageCount(), 1);
    // Once the rule is cleared the read succeeds, and the recovery is noted in the log, not in a
    // message.
    sim->failures().clear("silent");
    EXPECT_EQ(Read(1), 121.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    IODumpLog();
    EXPECT_TRUE(log().contains("SocketJeol: the instrument answers again")) << log().toStdString();
    EXPECT_EQ(messageCount(), 1);
}

TEST_F(JeolSocketTest, AHostThatDropsTheConnectionIsConnectedAgainWithoutAMessage) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // After dropAll the driver connects again without any read asking, which counts as the second
    // connection.
    sim->dropAll();
    // connected again at once
    ASSERT_TRUE(PumpUntil([&] { return sim->connectionsTaken() == 2; }));
    EXPECT_EQ(Read(1), 121.0f);
    EXPECT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    EXPECT_EQ(sim->connectionsTaken(), 2);
    // dropped in the middle of a read: that read fails with one message, the next one connects
    sim->failures().add(FailureRule{"drop", "GPOR", {}, 0, 1});
    Read(3);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_TRUE(texts().value(0).startsWith("JeolGetMotorPosition: SocketJeol"))
        << texts().value(0).toStdString();
    EXPECT_EQ(Read(3), 12.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(messageCount(), 1);
}

TEST_F(JeolSocketTest, AHostThatIsGoneSaysSoOnceAndIsReachedAgainWhenItComesBack) {
    StartHost();
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // The port is kept so that the new simulator can listen on the same one. Pumping until the
    // link is closed makes the reads below start from a closed socket.
    const quint16 port = sim->port();
    Clock::useManual(1e6);
    Clock::setAdvancePerRead(0.001);
    sim.reset();  // the host is gone, its port closed
    ASSERT_TRUE(PumpUntil([] { return !JeolSocketLink()->isOpen(); }));
    for (int tick = 0; tick < 5; ++tick) {
        Read(1);
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    // Five failed reads produce only one refusal message.
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_EQ(texts().value(0), "Socket2Error: Error 10061: Connection refused");

    // the host comes back on its port; a read after the retry pause reaches it
    sim = std::make_unique<JeolSocketSimulator>(Host());
    ASSERT_TRUE(sim->listen(port));
    // Advancing the manual clock 11 seconds takes the driver past its retry pause, so this read
    // connects and is answered.
    Clock::advance(11.0);
    EXPECT_EQ(Read(2), 187.0f);
    EXPECT_FALSE(Shell.ErrorFlag) << texts().join("\n").toStdString();
    IODumpLog();
    EXPECT_TRUE(log().contains("SocketJeol: the instrument answers again")) << log().toStdString();
    EXPECT_EQ(messageCount(), 1);
}

TEST_F(JeolSocketTest, AStartWhereNothingListensFailsWithOneMessage) {
    // The server takes a free loopback port and closes it again, so a connection there is refused.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    Settings.WDS_IPAddress = "127.0.0.1";
    Settings.WDS_ServicePort = QString::number(taken.serverPort());
    taken.close();
    EXPECT_EQ(Open(), DriverReadiness::Failed);
    EXPECT_EQ(JeolSocketReadiness(), DriverReadiness::Failed);
    ASSERT_EQ(messageCount(), 1) << texts().join("\n").toStdString();
    EXPECT_EQ(texts().value(0), "Socket2Error: Error 10061: Connection refused");

    // A port text that is not a number is refused at initialization; the interface is closed first
    // so the init starts over.
    Settings.WDS_ServicePort = "port";
    JeolCloseInterface();
    JeolInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(texts().value(1),
              "Socket2OpenSocket: WDS_ServicePort: port is not a port number (1 to 65535)");
    // An empty address, and a port of only a space, are each reported as missing.
    Socket2OpenSocket({}, {}, {}, "5902");
    EXPECT_EQ(texts().value(2), "Socket2OpenSocket: No system name or address specified");
    Socket2OpenSocket({}, "127.0.0.1", {}, " ");
    EXPECT_EQ(texts().value(3), "Socket2OpenSocket: No service name or port specified");
}

// With splitMs at 100, the 10 ms timer fires while Read(1) waits, and its lambda starts a stage
// read inside that wait. Each read must get its own reply, 121 and 34, with SPOR sent before GPOR.
TEST_F(JeolSocketTest, AReadStartedInsideAnothersWaitGetsItsOwnReply) {
    JeolSocketSimulator::Options options = Host();
    options.splitMs = 100;  // the first reply takes its time
    StartHost(options);
    ASSERT_EQ(Open(), DriverReadiness::Ready);
    // a window event served while the spectrometer read waits reads the stage
    float nested = -1;
    bool nestedFailed = false;
    QTimer::singleShot(10, [&] {
        nested = Read(4);
        nestedFailed = Shell.ErrorFlag;
    });
    EXPECT_EQ(Read(1), 121.0f);
    EXPECT_FALSE(Shell.ErrorFlag);
    ASSERT_TRUE(PumpUntil([&] { return nested >= 0; }));
    EXPECT_EQ(nested, 34.0f);
    EXPECT_FALSE(nestedFailed);
    EXPECT_EQ(sim->requests(), (QStringList{"SPOR 1", "GPOR 1"}));
    EXPECT_EQ(messageCount(), 0) << texts().join("\n").toStdString();
}
