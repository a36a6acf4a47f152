// A driver that finishes opening in link events after its InitInterface has
// returned: the start waits for it, bounded by its time and cancellable,
// before the default state is set; and the work it starts by itself runs
// under HardwareBusy.

#include <QTimer>

#include "instrument_fixture.h"
#include "realtime/driver_work.h"
#include "shell/status_auto.h"

namespace {

// A driver whose opening finishes in an event after InitInterface: a login
// that the event loop delivers a little later, run as driver work.
struct LateOpening {
    DriverReadiness state = DriverReadiness::Opening;
    int readinessAsked = 0;
    bool busyDuringWork = false;
    bool busyWhileWaiting = true;

    void install(FakeInstrument& fake, int type, DriverReadiness finishAs, double timeout = 120) {
        InterfaceDriver table = fake.tableFor(type);
        table.InitInterface = [this, finishAs] {
            QTimer::singleShot(5, [this, finishAs] {
                RunDriverWork([&] {
                    busyDuringWork = Shell.HardwareBusy;
                    if (finishAs == DriverReadiness::Failed)
                        ReportFailure("JeolRloginPassword", "Login incorrect");
                    state = finishAs;
                });
            });
        };
        table.Readiness = [this] {
            ++readinessAsked;
            busyWhileWaiting = Shell.HardwareBusy;
            return state;
        };
        table.ReadinessTimeout = timeout;
        ASSERT_TRUE(InstallInterfaceDriver(type, table));
        Settings.InterfaceType = static_cast<int16_t>(type);
    }
};

}  // namespace

TEST_F(InstrumentTest, TheStartWaitsForADriverThatFinishesOpeningInLinkEvents) {
    LateOpening driver;
    driver.install(*fake, 7, DriverReadiness::Ready);
    Settings.Rlogin_Password = "secret";
    // the login comes in real time, well inside the bound
    Clock::setAdvancePerRead(0.0001);
    RealTimeInitInterface();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(driver.state, DriverReadiness::Ready);
    EXPECT_GT(driver.readinessAsked, 1) << "asked again while the login was on its way";
    EXPECT_TRUE(driver.busyDuringWork) << "the driver's own work keeps the timer ticks out";
    EXPECT_FALSE(driver.busyWhileWaiting);
    EXPECT_FALSE(Shell.HardwareBusy);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_FALSE(StatusAutoWindow().isVisible());
}

TEST_F(InstrumentTest, ADriverThatNeverGetsReadyEndsTheStartAtItsBoundWithAMessage) {
    LateOpening driver;
    driver.install(*fake, 2, DriverReadiness::Opening, 30.0);
    // the manual clock runs a second a read: thirty seconds without waiting
    Clock::setAdvancePerRead(1.0);
    const double start = Clock::now();
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_GE(Clock::now() - start, 30.0);
    EXPECT_LT(Clock::now() - start, 60.0);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "RealTimeInitInterface");
    EXPECT_EQ(lastMessage().text,
              "Opening the Jeol 8900 (Socket) interface did not finish within 30 seconds");
}

TEST_F(InstrumentTest, ADriverThatFailsToOpenLaterShowsOnlyItsOwnMessage) {
    Clock::setAdvancePerRead(0.0001);
    LateOpening driver;
    driver.install(*fake, 7, DriverReadiness::Failed);
    Settings.Rlogin_Password = "secret";
    RealTimeInitInterface();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "JeolRloginPassword");
    EXPECT_FALSE(Shell.HardwareBusy);
}

TEST_F(InstrumentTest, CancelEndsTheWaitForADriverToGetReady) {
    LateOpening driver;
    driver.install(*fake, 5, DriverReadiness::Opening);
    Clock::setAdvancePerRead(0.001);
    // Cancel pressed once the opening wait has begun (after the status
    // window's first second)
    QTimer presses;
    QObject::connect(&presses, &QTimer::timeout, [&] {
        if (driver.readinessAsked > 0) StatusAutoWindow().Command1Click();
    });
    presses.start(0);
    RealTimeInitInterface();
    presses.stop();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_GT(driver.readinessAsked, 0);
    EXPECT_EQ(messageCount(), 0) << "Cancel shows nothing";
    EXPECT_FALSE(StatusAutoWindow().isVisible());
    Shell.CancelRequested = false;
}

TEST(DriverWork, SetsHardwareBusyAndPutsItBackAsItWas) {
    for (bool before : {false, true}) {
        Shell.HardwareBusy = before;
        bool inside = false;
        RunDriverWork([&] { inside = Shell.HardwareBusy; });
        EXPECT_TRUE(inside);
        EXPECT_EQ(Shell.HardwareBusy, before);
        try {
            RunDriverWork([] { throw RuntimeFailure("Device I/O error"); });
        } catch (const RuntimeFailure&) {
        }
        EXPECT_EQ(Shell.HardwareBusy, before);
    }
    Shell.HardwareBusy = false;
}
