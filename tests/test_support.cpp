/*
 * Puts the program's global state back to a first run before each test and opens the simulated
 * instrument on a manual clock, so tests behave alike in any order. ResetProgramState comes first,
 * and ManualClockTest::SetUp calls it; OpenSimulatedInstrument then clears the real-time, table
 * and demo state, registers the interface drivers and starts the interface. The other helpers
 * read, write and write-protect files, run loops with a tick limit, send a close event to a
 * window, and read widget text as a person sees it.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/libraries/vendor_libraries.h"
#include "interfaces/register_drivers.h"
#include "realtime/interface_registry.h"
#include "realtime/process_flags.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/shell_state.h"
#include "shell/window_places.h"

void ResetProgramState() {
    Shell = ShellState{};
    Settings = ConfigSettings{};
    DialogService::instance().resetScripted();
    Clock::useSystem();
    ResetProcessFlagsPoll();
    // every test starts as a first run of the program on this account
    QFile::remove(ProgramSettingsPath());
    // tests open interfaces without the start-up's InitLibraries
    UseSimulatedLibraries();
}

DialogService& Dialogs() { return DialogService::instance(); }

// The result of the open is not checked, so the path comes back even when nothing could be
// written.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool OpenSimulatedInstrument(const QString& folder, int fixedSpecs, int tunableSpecs) {
    // The real-time, table and demo state and the driver registry are cleared before registering,
    // so a second open in one test starts from nothing.
    RealTime = RealTimeState{};
    Tables = ReferenceTables{};
    Demo = DemoState{};
    ResetInterfaceDrivers();
    RegisterInterfaceDrivers();
    // The manual clock starts at 1e9 s and moves on 0.05 s with each read, so code that waits on
    // the clock sees time pass without sleeping.
    Clock::useManual(1.0e9);
    Clock::setAdvancePerRead(0.05);
    // The application directory ends in a slash; the user data directory does not.
    Settings.ApplicationDirectory = folder + "/";
    Settings.UserDataDirectory = folder;
    Settings.ProcessFlagsFile = QDir(folder).filePath("PROCESS.DAT");
    Settings.NumberOfFixedSpecs = static_cast<int16_t>(fixedSpecs);
    Settings.NumberOfTunableSpecs = static_cast<int16_t>(tunableSpecs);
    Settings.RealTimeInterval = 0.2f;
    Settings.InterfaceType = 0;
    Shell.InterfaceReady = true;
    RealTimeInitInterface();
    Demo.DemoNoiseEnabled = false;
    // The result comes from Shell.ErrorFlag as it stands after RealTimeInitInterface.
    return !Shell.ErrorFlag;
}

bool TickUntil(const std::function<bool()>& done, const std::function<void()>& tick, int maxTicks,
               std::string_view what) {
    // done is checked before each tick, so a condition that already holds runs no tick; with
    // maxTicks 3 and done never true, tick runs three times and the fourth check fails the test.
    for (int ticks = 0; !done(); ++ticks) {
        if (ticks == maxTicks) {
            ADD_FAILURE() << "gave up after " << maxTicks << " ticks waiting for " << what;
            return false;
        }
        tick();
    }
    return true;
}

void PressCloseBox(QWidget& window) {
    // On failure ASSERT_NE returns from this function, so no event goes to a window without a
    // native handle.
    ASSERT_NE(window.windowHandle(), nullptr) << "the window is not on the screen";
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

void ManualClockTest::SetUp() {
    ResetProgramState();
    SetDefaultPointer();
    // The manual clock is set after ResetProgramState, which switches to the system clock.
    Clock::useManual(start_);
}

void ManualClockTest::TearDown() {
    // Pending events are handled while the test's clock and pointer are still in place.
    QCoreApplication::processEvents();
    SetDefaultPointer();
    Clock::useSystem();
    Shell.CancelRequested = false;
}

WriteProtectedFolder::WriteProtectedFolder(const QString& folder) : folder_(folder) {
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    // Only a root process drops to uid 65534; switchedUser_ records whether seteuid succeeded, so
    // the destructor takes root back only then.
    if (::geteuid() == 0) switchedUser_ = ::seteuid(65534) == 0;  // nobody
}

WriteProtectedFolder::~WriteProtectedFolder() {
    if (switchedUser_) {
        // Root is taken back before chmod, so the mode can be restored by the folder's owner.
        EXPECT_EQ(::seteuid(0), 0);
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0755);
}

bool WriteProtectedFolder::writable() const {
    const QByteArray probe = QFile::encodeName(folder_ + "/.write-probe");
    // O_EXCL with O_CREAT fails when the probe already exists, so a leftover probe reads as not
    // writable; a created probe is removed again.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString ReadLabel(const QLabel* label) {
    QString text = label->text();
    // U+00A0, the no-break space, becomes an ordinary space.
    return text.replace(QChar(0x00A0), u' ');
}

QString ReadCaption(const QAbstractButton* button) {
    // Each '&' is removed and the index then passes over the character that moved into its place,
    // so "&Save" reads "Save".
    QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'&') text.remove(i, 1);  // "&&" leaves one "&"
    return text;
}
