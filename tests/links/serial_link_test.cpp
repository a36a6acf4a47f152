// The serial link against a real pseudo-terminal: settings, byte-exact
// transfer, clearing, line errors reaching the main window's message, and a
// far end that goes away.

#include "interfaces/links/serial_link.h"

#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>

#include "link_fixture.h"
#include "shell/failure.h"
#include "pty_peer.h"
#include "pump.h"

namespace {

// Only the device path and the settings text are set; the other line fields keep their defaults.
SerialLineSettings LineOn(const PtyPeer& peer) {
    SerialLineSettings line;
    line.device = peer.devicePath();
    line.settingsText = "9600,N,8,1";
    return line;
}

}  // namespace

TEST_F(LinkTest, TheSerialDeviceIsTheComPortOrThePortName) {
    // Without a port name, COM port n becomes /dev/ttyS(n-1), so 1 gives ttyS0 and 4 gives ttyS3;
    // a name of only blanks counts as none, and a given name is trimmed.
    EXPECT_EQ(SerialDeviceName(1, ""), "/dev/ttyS0");
    EXPECT_EQ(SerialDeviceName(4, "  "), "/dev/ttyS3");
    EXPECT_EQ(SerialDeviceName(1, " /dev/ttyUSB0 "), "/dev/ttyUSB0");
}

TEST_F(LinkTest, TheLineTakesTheSerialSettings) {
    // Port 2 gives /dev/ttyS1 and the lowercase parity "e" becomes even parity, written "E" in the
    // settings text "19200,E,7,2".
    Settings.SerialPort = 2;
    Settings.SerialBaud = 19200;
    Settings.SerialParity = "e";
    Settings.SerialDataBits = 7;
    Settings.SerialStopBits = 2;
    struct Case {
        int16_t handshaking;
        QSerialPort::FlowControl flow;
    };
    // Handshaking values 2 and 3 both map to hardware flow control, so only 0 and 1 give no flow
    // control and software control.
    for (const Case c :
         {Case{0, QSerialPort::NoFlowControl}, Case{1, QSerialPort::SoftwareControl},
          Case{2, QSerialPort::HardwareControl}, Case{3, QSerialPort::HardwareControl}}) {
        Settings.SerialHandShaking = c.handshaking;
        SerialLineSettings line;
        QString error;
        ASSERT_TRUE(SerialLineFromSettings(line, error)) << error.toStdString();
        EXPECT_EQ(line.flowControl, c.flow);
        EXPECT_EQ(line.device, "/dev/ttyS1");
        EXPECT_EQ(line.baud, 19200);
        EXPECT_EQ(line.parity, QSerialPort::EvenParity);
        EXPECT_EQ(line.dataBits, QSerialPort::Data7);
        EXPECT_EQ(line.stopBits, QSerialPort::TwoStop);
        EXPECT_EQ(line.settingsText, "19200,E,7,2");
    }
    // Four data bits cannot be set, so the conversion fails, and the error names the DataBits
    // setting with one or two blanks before the value.
    Settings.SerialDataBits = 4;
    SerialLineSettings line;
    QString error;
    EXPECT_FALSE(SerialLineFromSettings(line, error));
    EXPECT_TRUE(error.contains("DataBits  4") || error.contains("DataBits 4"));
}

TEST_F(LinkTest, SerialBytesPassUnchangedBothWays) {
    PtyPeer peer;
    ASSERT_TRUE(peer.isValid());
    SerialLink link;
    ASSERT_TRUE(link.open(LineOn(peer))) << link.lastError().toStdString();

    const QByteArray bytes = EveryByteValue();
    ASSERT_TRUE(link.write(bytes));
    // The wait is for at least as many bytes as were sent, and the exact comparison then fails on
    // any byte the line changed, added or dropped.
    ASSERT_TRUE(PumpUntil([&] { return peer.receivedBytes().size() >= bytes.size(); }))
        << "the far end got " << peer.receivedBytes().size() << " bytes";
    EXPECT_EQ(peer.receivedBytes(), bytes);

    peer.send(bytes);
    ASSERT_TRUE(PumpUntil([&] { return link.bytesAvailable() >= bytes.size(); }))
        << "the link got " << link.bytesAvailable() << " bytes";
    EXPECT_EQ(link.takeAll(), bytes);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(LinkTest, ClearingDropsWhatWasReceived) {
    PtyPeer peer;
    SerialLink link;
    ASSERT_TRUE(link.open(LineOn(peer)));
    peer.send("stale reply\r");
    // "stale reply\r" is 12 bytes and "fresh\r" is 6, so the exact counts show that clear()
    // dropped the first reply and that nothing stale joined the second.
    ASSERT_TRUE(PumpUntil([&] { return link.bytesAvailable() == 12; }));
    link.clear();
    EXPECT_EQ(link.bytesAvailable(), 0);
    peer.send("fresh\r");
    ASSERT_TRUE(PumpUntil([&] { return link.bytesAvailable() == 6; }));
    EXPECT_EQ(link.takeAll(), "fresh\r");
}

TEST_F(LinkTest, LineErrorsReachTheMainWindowAsCommEvents) {
    PtyPeer peer;
    SerialLink link;
    SerialLineCounters counters;
    // The source returns a copy of the counters taken by reference, so each increment below is
    // seen at the link's next reading.
    link.setCounterSource([&] { return std::optional(counters); });
    ASSERT_TRUE(link.open(LineOn(peer)));
    QList<int> events;
    QObject::connect(&link, &SerialLink::commEvent, [&](int code) { events << code; });

    struct Case {
        // A pointer to a member picks which counter each case raises, with the comm event code and
        // message text that counter must give.
        int SerialLineCounters::*counter;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {&SerialLineCounters::breaks, 1001, "Break signal detected"},
        {&SerialLineCounters::framing, 1004, "Framing Error"},
        {&SerialLineCounters::overruns, 1006, "Port Overrun"},
        {&SerialLineCounters::bufferOverruns, 1008, "Receive Buffer Overflow"},
        {&SerialLineCounters::parity, 1009, "Parity Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Dialogs().shownMessages.clear();
        Shell.ErrorFlag = false;
        // Only one counter goes up by one per case, so the link must compare each reading with its
        // last one to find which error is new.
        counters.*c.counter += 1;
        // the counters are read when bytes come in
        peer.send("x");
        ASSERT_TRUE(PumpUntil([&] { return messageCount() > 0; }));
        EXPECT_EQ(lastMessage().title, "CommSerialPort");
        EXPECT_EQ(lastMessage().text, c.text);
        EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(events.last(), c.code);
    }

    // more than the output buffer holds at once
    Dialogs().shownMessages.clear();
    // A write of one byte more than SerialLink::OutBufferSize is refused as a whole, shown as
    // "Transmit Buffer Full" and sent as event 1010.
    EXPECT_FALSE(link.write(QByteArray(SerialLink::OutBufferSize + 1, 'a')));
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().text, "Transmit Buffer Full");
    EXPECT_EQ(events.last(), 1010);
}

TEST_F(LinkTest, ASerialDeviceThatGoesAwayIsReportedOnceWithTheBeamOffFirst) {
    PtyPeer peer;
    SerialLink link;
    ASSERT_TRUE(link.open(LineOn(peer)));
    int lostSignals = 0;
    QObject::connect(&link, &ByteLink::linkLost, [&] { ++lostSignals; });
    // nothing waits on the line when it goes: the link's own message says
    // so, the beam put off the sample before it
    static int beamOffs = 0;
    // The hook takes a lambda that captures nothing, so the count is a static, set back to zero
    // each time the test runs.
    beamOffs = 0;
    SetBeamOffHook([] { ++beamOffs; });
    QList<int> beamOffsAtMessages;
    // Each shown message records how many beam-off calls came before it; the single entry 1 shows
    // the beam was put off once, before the only message.
    Dialogs().onMessageShown = [&](const ShownMessage&) { beamOffsAtMessages << beamOffs; };
    peer.closeNow();
    ASSERT_TRUE(PumpUntil([&] { return link.lost(); }));
    // Pumping on after the loss gives a second signal or message the time to show, which the
    // counts below would catch.
    PumpFor(30);
    Dialogs().onMessageShown = nullptr;
    SetBeamOffHook(nullptr);
    EXPECT_EQ(lostSignals, 1);
    EXPECT_EQ(beamOffsAtMessages, QList<int>{1});
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "CommSerialPort");
    EXPECT_EQ(lastMessage().text, "Serial port " + peer.devicePath() + " is no longer available");
    EXPECT_FALSE(link.isOpen());
    // A write on the lost line fails without opening the device again and without a second
    // message.
    EXPECT_FALSE(link.write("more"));
    EXPECT_EQ(messageCount(), 1) << "a write on the lost line shows nothing more";
}

// A port name that is no device is refused with the reason, never "No error".
TEST_F(LinkTest, ASerialDeviceThatIsNotThereOrNoDeviceCannotBeOpened) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file called COM1 and the folder that holds it are each opened as devices, next to a
    // path that does not exist, and each must fail with its own reason.
    const QString file = WriteFile(dir.filePath("COM1"), "not a port");
    const struct {
        QString device;
        QString reason;
    } cases[] = {
        {"/dev/nonexistent-vellograph-port", "No such file or directory"},
        {dir.path(), "it is a folder, not a serial device"},
        {file, "it is a file, not a serial device"},
    };
    for (const auto& c : cases) {
        SerialLink link;
        SerialLineSettings line;
        line.device = c.device;
        EXPECT_FALSE(link.open(line));
        EXPECT_EQ(link.lastError().toStdString(),
                  ("Cannot open serial port " + c.device + ": " + c.reason).toStdString());
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(LinkTest, OutputStalledByALowModemLineIsItsCommEvent) {
    PtyPeer peer;
    SerialLink link;
    SerialLineSettings line;
    line.device = peer.devicePath();
    ASSERT_TRUE(link.open(line));
    SerialModemLines lines;
    // The lines come from this test, so setting one to false stands for a low modem line without
    // any hardware.
    link.setModemLineSource([&] { return std::optional(lines); });
    QList<int> events;
    QObject::connect(&link, &SerialLink::commEvent, [&](int code) { events << code; });

    struct Case {
        bool SerialModemLines::*line;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {&SerialModemLines::clearToSend, 1002, "Clear To Send Timeout"},
        {&SerialModemLines::dataSetReady, 1003, "Data Set Ready Timeout"},
        {&SerialModemLines::carrierDetect, 1007, "Carrier Detect Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh SerialModemLines has every line high, as the XOFF case below relies on; each
        // case lowers just one line.
        lines = SerialModemLines{};
        lines.*c.line = false;
        Dialogs().shownMessages.clear();
        // nothing pending: a low line alone is no event
        link.checkStalledOutput(0);
        EXPECT_EQ(messageCount(), 0);
        // With 12 bytes waiting to go out and one line low, the stall becomes that line's comm
        // event and message.
        link.checkStalledOutput(12);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().title, "CommSerialPort");
        EXPECT_EQ(lastMessage().text, c.text);
        EXPECT_EQ(events.last(), c.code);
    }
    // output stalled with every line high (the far end sent XOFF) is no event
    lines = SerialModemLines{};
    Dialogs().shownMessages.clear();
    link.checkStalledOutput(12);
    EXPECT_EQ(messageCount(), 0);

    // written output that leaves at once starts no stall
    lines.clearToSend = false;
    // Even with a very short stall timeout and CTS low, output that leaves at once starts no
    // stall, so pumping past the timeout shows nothing.
    link.setStallTimeout(5);
    ASSERT_TRUE(link.write("P1\r"));
    PumpFor(30);
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(LinkTest, ADeviceLockStillHeldIsWaitedOutWithTheEventLoopRunning) {
    PtyPeer peer;
    // the lock another user of the device holds (as the serial port names it)
    QLockFile held("/var/lock/LCK.." + peer.devicePath().mid(5).replace('/', '_'));
    ASSERT_TRUE(held.tryLock(0)) << "no lock directory to hold the device's lock in";
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // The timer ticks only while an event loop serves events, so counting ticks shows whether
    // open() runs the loop while it waits.
    timer.start(10);
    SerialLineSettings line;
    line.device = peer.devicePath();
    // held for good: refused after the wait, the window served throughout
    SerialLink link;
    // The lock stays held, so open() fails once its wait is over, and its error names the device.
    EXPECT_FALSE(link.open(line));
    EXPECT_TRUE(link.lastError().contains(peer.devicePath())) << link.lastError().toStdString();
    // a frozen window would have served none: the ticks are counted only
    // while events are served, and the test serves none of its own here
    EXPECT_GE(ticks, 2) << "the window was frozen while the lock was waited out";
    // let go while it waits (the first event it serves): the port opens
    QTimer::singleShot(0, [&] { held.unlock(); });
    EXPECT_TRUE(link.open(line)) << link.lastError().toStdString();
}
