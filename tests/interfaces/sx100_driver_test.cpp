// The SX100 interface (type 5): the operations answer at once without an
// instrument, the start-up goes through, and the EDS socket's two handlers.

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/register_drivers.h"
#include "interfaces/sx100/eds_socket.h"
#include "interfaces/sx100/sx100_interface.h"
#include "pump.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "shell/status_auto.h"
#include "tcp_peer.h"
#include "test_support.h"

namespace {

// Each test starts from reset program state with freshly registered drivers, interface type 5, two
// tunable spectrometers (motors 1 and 2) and stage motors 3 to 5, and positions and crystals
// preset as if loaded from the files.
class SX100Test : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Log.PendingLogText.clear();
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
        // A manual clock that moves 0.05 s on every read, so loops that wait on time make progress
        // without real waiting.
        Clock::useManual(1000.0);
        Clock::setAdvancePerRead(0.05);
        Settings.InterfaceType = 5;
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 3;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        // No separate counter-timer board is configured.
        Settings.CounterTimerType = -1;
        Shell.InterfaceReady = true;
        for (int m = 1; m <= 5; ++m) {
            Tables.MotorLabels[m] = QString("M%1").arg(m);
            // Spectrometers travel 60 to 260 and stage axes 0 to 100; the preset positions 150 and
            // 20 lie inside these limits.
            Tables.MotorLowLimits[m] = m <= 2 ? 60.0f : 0.0f;
            Tables.MotorHighLimits[m] = m <= 2 ? 260.0f : 100.0f;
            Tables.MotorBacklashes[m] = 1000.0f;
            Tables.MotorTolerances[m] = 0.0002f;
            // where the current-positions file says they stand
            RealTime.MotorPositions[m] = m <= 2 ? 150.0f : 20.0f;
        }
        // One crystal per spectrometer, and the current crystal matches the table, so start-up
        // finds nothing to change.
        for (int s = 1; s <= 2; ++s) {
            Tables.NumberOfCrystals[s] = 1;
            Tables.ScalerCrystalNames[s][1] = s == 1 ? "TAP" : "LIF";
            RealTime.CurrentCrystals[s] = Tables.ScalerCrystalNames[s][1];
        }
    }
    // Closes the interface and hides the status window a test may have shown, then returns to the
    // system clock so later tests do not run on manual time.
    void TearDown() override {
        RealTimeCloseInterface();
        StatusAutoWindow().hide();
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Clock::useSystem();
    }
    // The count of messages shown so far; the fixture never clears it between steps, so tests
    // compare totals.
    int messages() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& last() const { return Dialogs().shownMessages.last(); }
};

}  // namespace

// With no instrument to read back, start-up and the default state leave every preset position and
// crystal untouched.
TEST_F(SX100Test, TheProgramStartsOnItAndKeepsThePositionsLastKnown) {
    RealTimeInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag);
    RealTimeSetDefaultState();
    ASSERT_FALSE(Shell.ErrorFlag) << (messages() ? last().text.toStdString() : "");
    EXPECT_EQ(messages(), 0);
    // Both lines must appear in this order, each ended by CR LF.
    EXPECT_TRUE(Log.PendingLogText.contains(
        "Initializing SX100 Serial Interface\r\nSX100 Interface Initialized\r\n"));
    EXPECT_EQ(RealTime.MotorPositions[1], 150.0f);
    EXPECT_EQ(RealTime.MotorPositions[3], 20.0f);
    EXPECT_EQ(RealTime.CurrentCrystals[2], "LIF");
    RealTimeCloseInterface();
    EXPECT_TRUE(Log.PendingLogText.contains("Closing SX100 interface\r\n"));
}

// The refusal comes before anything opens, so the "Initialized" line is never logged.
TEST_F(SX100Test, FixedSpectrometersAreRefusedBeforeTheInterfaceOpens) {
    Settings.NumberOfFixedSpecs = 1;
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().title, "SX100InitInterface");
    EXPECT_EQ(last().text, "The SX100 interface does not support FIXED spectrometers");
    EXPECT_FALSE(Log.PendingLogText.contains("SX100 Interface Initialized"));
}

// A count, a move and a crystal change all stay unfinished; only the caller's time bound ends the
// count, and for a 2-second preset its message names 62 seconds.
TEST_F(SX100Test, ACountNeverFinishesAndAMoveNeverArrivesUntilTheCallersBoundsEndThem) {
    RealTimeInitInterface();
    ASSERT_FALSE(Shell.ErrorFlag);
    SampleSetup sample;
    RealTimeStartCounts(1, 2.0f, 100000, 1, sample);
    ASSERT_FALSE(Shell.ErrorFlag);
    // Starts as true so the test can see the call clear it.
    bool done = true;
    RealTimeGetCounts(1, 1, done);
    EXPECT_FALSE(done);
    EXPECT_FALSE(Shell.ErrorFlag) << "a count time is reported, never a zero one";
    EXPECT_EQ(RealTime.ScalerCountTimes[1], 2.0f);
    // Advances the clock one second per tick and polls until the bound raises the error flag,
    // giving up after 200 ticks.
    const bool finished = TickUntil(
        [&] { return Shell.ErrorFlag; },
        [&] {
            Clock::advance(1.0);
            RealTimeGetCounts(1, 1, done);
            EXPECT_FALSE(done);
        },
        200, "the count's bound");
    ASSERT_TRUE(finished);
    ASSERT_EQ(messages(), 1);
    EXPECT_EQ(last().text, "The count on scaler  1 did not finish within 62 seconds");

    // Move and crystal status stay not done even though no error has been raised.
    RealTimeMoveMotor(2, 200.0f);
    ASSERT_FALSE(Shell.ErrorFlag);
    RealTimeGetMotorStatus(2, done);
    EXPECT_FALSE(done);
    bool crystalDone = true;
    RealTimeGetCrystalStatus(1, crystalDone);
    EXPECT_FALSE(crystalDone);
}

// Both the object and its link carry the name SocketPGT, and each arrival is appended to the
// receive buffer in order.
TEST(EdsSocket, ArrivingBytesGoToTheReceiveBuffer) {
    ResetProgramState();
    TcpPeer peer;
    EdsSocket eds;
    EXPECT_EQ(eds.objectName(), "SocketPGT");
    EXPECT_EQ(eds.link().name(), "SocketPGT");
    eds.link().connectTo("127.0.0.1", peer.port());
    // PumpUntil runs the event loop until the peer holds a connection and the link is open.
    ASSERT_TRUE(PumpUntil([&] { return peer.hasConnection() && eds.link().isOpen(); }));
    peer.send("spectrum 1\r\n");
    ASSERT_TRUE(PumpUntil([&] { return eds.receiveBuffer() == "spectrum 1\r\n"; }));
    peer.send("2\r\n");
    ASSERT_TRUE(PumpUntil([&] { return eds.receiveBuffer() == "spectrum 1\r\n2\r\n"; }));
    // The link's own queue is empty afterwards, because the handler moved the bytes out of it.
    EXPECT_TRUE(eds.link().received().isEmpty()) << "taken from the socket";
}

// An error raises the error flag and shows one plain message with no buttons, titled SocketError,
// whose number differs from Qt's enum value. A socket in any state other than unconnected is
// closed by it.
TEST(EdsSocket, AnErrorIsAPlainMessageAndAnOpenSocketIsClosed) {
    ResetProgramState();
    EdsSocket eds;
    // a socket that is closed already stays so
    eds.SocketPGTError(int(QAbstractSocket::ConnectionRefusedError), "Connection refused");
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages.last().title, "SocketError");
    EXPECT_EQ(Dialogs().shownMessages.last().text, "Error 10061: Connection refused");
    EXPECT_EQ(Dialogs().shownMessages.last().buttons, 0);

    // an open (bound) socket is closed by the error
    ASSERT_TRUE(eds.link().socket().bind(QHostAddress::LocalHost, 0));
    ASSERT_EQ(EdsSocket::ControlState(eds.link().socket().state()), 1);
    eds.SocketPGTError(int(QAbstractSocket::NetworkError), "Network unreachable");
    EXPECT_EQ(Dialogs().shownMessages.size(), 2);
    EXPECT_EQ(Dialogs().shownMessages.last().text, "Error 10065: Network unreachable");
    EXPECT_EQ(eds.link().socket().state(), QAbstractSocket::UnconnectedState);
}

// Qt numbers these states 0 to 6 in another order (connected is 3, bound is 4), so ControlState
// must translate each one; the numbers 3 and 5 are never produced.
TEST(EdsSocket, StatesAreNumberedAsTheOldSocketControlNumberedThem) {
    struct Case {
        QAbstractSocket::SocketState state;
        int number;
    };
    for (const Case c : {Case{QAbstractSocket::UnconnectedState, 0},
                         Case{QAbstractSocket::BoundState, 1},
                         Case{QAbstractSocket::ListeningState, 2},
                         Case{QAbstractSocket::HostLookupState, 4},
                         Case{QAbstractSocket::ConnectingState, 6},
                         Case{QAbstractSocket::ConnectedState, 7},
                         Case{QAbstractSocket::ClosingState, 8}}) {
        // The number names the failing case.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(EdsSocket::ControlState(c.state), c.number);
    }
}
