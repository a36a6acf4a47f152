#pragma once
// Small helpers shared by the tests: fresh program state and temporary folders.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <string_view>

#include "shell/dialogs.h"
#include "shell/shell_state.h"

// A button's caption as a person reads it: without the "&" that underlines
// its accelerator ("Remove &Faraday" reads "Remove Faraday").
class QAbstractButton;
QString ReadCaption(const QAbstractButton* button);

// A label's text as a person reads it: a space that never breaks reads as a space.
class QLabel;
QString ReadLabel(const QLabel* label);

// Resets the shell flags, the settings and the dialogs service (scripted, empty).
void ResetProgramState();

// The dialogs service in scripted mode.
DialogService& Dialogs();

// Writes `bytes` to `path`, creating folders; returns the path.
QString WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Opens the simulated instrument (interface type 0) with `fixedSpecs` fixed and
// `tunableSpecs` tunable spectrometers and no stage, its shared files in
// `folder`, ticks of 0.2 s, the manual clock (waits end at once) and the
// count noise off. Returns false, with the message shown, when opening failed.
bool OpenSimulatedInstrument(const QString& folder, int fixedSpecs, int tunableSpecs);

// Calls `tick` until `done` holds, at most `maxTicks` times. A loop that waits
// for something must end: when `done` still does not hold, the test fails
// naming `what` it waited for, and the result is false (wrap it in
// ASSERT_TRUE to stop the test there).
bool TickUntil(const std::function<bool()>& done, const std::function<void()>& tick, int maxTicks,
               std::string_view what);

// The close box of a shown top-level window, as the window manager delivers
// it (Alt+F4 arrives the same way): a close event on the window's native
// window, which the widget sees as a spontaneous close.
class QWidget;
void PressCloseBox(QWidget& window);

// Makes `folder` a folder this process cannot write into, as a program folder
// installed by the administrator is for its users, while it is in scope. Its
// files stay readable. Root may write anywhere, so a test run as root takes
// the identity of the user "nobody" meanwhile (the folders above `folder`
// must let group and others through). `writable()` tells whether that worked.
class WriteProtectedFolder {
  public:
    explicit WriteProtectedFolder(const QString& folder);
    ~WriteProtectedFolder();
    WriteProtectedFolder(const WriteProtectedFolder&) = delete;
    WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;
    bool writable() const;

  private:
    QString folder_;
    bool switchedUser_ = false;
};

// Limits the size of every file this process writes, so that a write fails
// as on a full disk, even for root; restored when it goes out of scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// A test of a wait: fresh program state, the manual clock at `start`
// (seconds), the default pointer; afterwards the pointer, the clock and Cancel
// are put back for the next test.
class ManualClockTest : public ::testing::Test {
  protected:
    explicit ManualClockTest(double start) : start_(start) {}
    void SetUp() override;
    void TearDown() override;

  private:
    double start_;
};
