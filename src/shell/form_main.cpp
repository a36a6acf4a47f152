/*
 * Runs the main window: a log pane, the menus, and three timers that dump the log, step moves and
 * charts, and read process flags. Startup is one pass through FormActivate, which calls the
 * injected init links in order and ends the program at the first one that leaves ErrorFlag set.
 * Only after that do the timers start. Closing goes through CloseProgram, which cancels work,
 * polls while a driver call is busy up to a grace period, stops the chart and the move, runs an
 * optional last step and exits. The flags closing_, ending_ and the tick guards keep these paths
 * from running twice.
 */
#include "shell/form_main.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLockFile>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <cmath>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/form_about.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/misc_window.h"
#include "shell/output_services.h"
#include "shell/window_places.h"

// The running copy is named by its process number: its window is on one of the
// desktops, and a copy that hangs can be ended by that number.
QString AlreadyRunningText(qint64 pid) {
    // With no known process number the text leaves out both the number and the kill hint. Process
    // 4242 gives "(process 4242)" and "kill 4242".
    if (pid <= 0)
        return "VELLOGRAPH is already running, click OK, then switch to its window (the "
               "Vellograph (Intensity Recording Utility) window, perhaps on another desktop)";
    return QStringLiteral(
               "VELLOGRAPH is already running (process %1), click OK, then switch to its window "
               "(the Vellograph (Intensity Recording Utility) window, perhaps on another "
               "desktop); if it no longer answers, end it with: kill %1")
        .arg(pid);
}
// This is the title of both lock file messages.
const char* const kAlreadyRunningTitle = "VELLOGRAPH";

class LogTextEdit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The key is first applied to the log text and then sent on. Return and Enter go as 13;
        // other characters go when printable or when they are backspace (8) or tab (9), and any
        // other control character is dropped. Typing "a" sends 97.
        QPlainTextEdit::keyPressEvent(e);
        const QString text = e->text();
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            IOSendLog(13);
        else
            for (const QChar c : text)
                if (c.unicode() >= 32 || c.unicode() == 8 || c.unicode() == 9)
                    IOSendLog(c.unicode());
    }
};

namespace {

int timerMilliseconds(float seconds) {
    // Rounds down: 0.25 s gives 250 ms, and anything under 1 ms gives 0, which makes a timer fire
    // whenever the event loop is idle.
    return static_cast<int>(std::floor(static_cast<double>(seconds) * 1000.0));
}

}  // namespace

FormMAIN::FormMAIN(MainWindowLinks links, QWidget* parent)
    : QMainWindow(parent), links_(std::move(links)) {
    setObjectName("FormMAIN");
    setWindowTitle("Vellograph (Intensity Recording Utility)");
    QFont dialogFont = font();
    dialogFont.setBold(true);
    setFont(dialogFont);

    TextLog = new LogTextEdit(this);
    TextLog->setObjectName("TextLog");
    TextLog->setFont(QFont());  // the log's own font comes with its text
    TextLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // the log is cut in blocks of characters, never by a block count
    TextLog->setMaximumBlockCount(0);
    setCentralWidget(TextLog);
    // The log module writes into this widget until the destructor detaches it.
    AttachLogWindow(TextLog);

    TimerLogWindow = new QTimer(this);
    TimerLogWindow->setObjectName("TimerLogWindow");
    TimerPositionCount = new QTimer(this);
    TimerPositionCount->setObjectName("TimerPositionCount");
    TimerProcess = new QTimer(this);
    TimerProcess->setObjectName("TimerProcess");
    connect(TimerLogWindow, &QTimer::timeout, this, &FormMAIN::TimerLogWindowTimer);
    connect(TimerPositionCount, &QTimer::timeout, this, &FormMAIN::TimerPositionCountTimer);
    connect(TimerProcess, &QTimer::timeout, this, &FormMAIN::TimerProcessTimer);

    buildMenus();
    AttachDiskLogMenuItem(menuSaveToDiskLog);
    // The starting size is 8250 by 3525 twips, converted to pixels.
    resize(TwipsToPixels(8250), TwipsToPixels(3525));
    // From here on, interactive dialogs are parented to this window.
    DialogService::instance().parentWindow = this;

    // F1 in any window of the program opens that window's help
    InstallHelpKey();
    // every window opens where it hides nothing, then where the user left it
    InstallWindowPlaces();
}

FormMAIN::~FormMAIN() {
    // The log window and the disk-log item are detached so the log module no longer reaches them
    // once they are deleted. The dialog parent is cleared only if it still points at this window.
    AttachLogWindow(nullptr);
    AttachDiskLogMenuItem(nullptr);
    if (DialogService::instance().parentWindow == this)
        DialogService::instance().parentWindow = nullptr;
    // The instance lock is released with the window.
    delete instanceLock_;
}

void FormMAIN::buildMenus() {
    // Each item's handler runs through RunEventHandler under the item's object name. An exception
    // is dropped, or is fatal in debug mode.
    auto addItem = [this](QMenu* menu, const QString& name, const QString& caption,
                          std::function<void()> action, bool checkable = false) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        item->setCheckable(checkable);
        connect(item, &QAction::triggered, this,
                [name, action] { RunEventHandler(name.toLatin1().constData(), action); });
        return item;
    };
    // The returned handler refers to the member of links_ itself. It calls whatever that member
    // holds when the item is clicked, and does nothing while the member is empty.
    auto call = [](const std::function<void()>& fn) {
        return [&fn] {
            if (fn) fn();
        };
    };

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("menuFile");
    addItem(file, "menuFaradayCupStagePosition", "&Faraday Cup Stage Position", [] {});
    file->addSeparator();
    addItem(file, "menuPrintLog", "&Print Log", [] { IOPrintLog(); });
    addItem(file, "menuPrintSetup", "Print &Setup", [] { IOPrintSetup(); });
    file->addSeparator();
    addItem(file, "menuExit", "E&xit", [this] { close(); });

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("menuEdit");
    addItem(edit, "menuCut", "Cu&t", [this] {
        // Line breaks in a selection come back as paragraph separators and are turned into
        // newlines for the clipboard.
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(
            TextLog->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
        // Cut removes the selected text from the log after copying it.
        TextLog->textCursor().removeSelectedText();
    });
    addItem(edit, "menuCopy", "&Copy", [this] {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(
            TextLog->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    });
    addItem(edit, "menuPaste", "&Paste",
            [this] { TextLog->textCursor().insertText(QApplication::clipboard()->text()); });
    edit->addSeparator();
    addItem(edit, "menuSelectAll", "&Select All", [this] {
        TextLog->setFocus();
        TextLog->selectAll();
    });
    addItem(edit, "menuClearAll", "Clear &All", [this] { TextLog->clear(); });

    QMenu* window = menuBar()->addMenu("&Window");
    window->setObjectName("menuWindow");
    addItem(window, "menuStripChart", "&Strip Chart", call(links_.ShowStripChart));
    addItem(window, "menuRateMeter", "&Rate Meter", call(links_.ShowRateMeter));
    window->addSeparator();
    addItem(window, "menuMove", "&Move", call(links_.ShowMoveWindow));

    QMenu* output = menuBar()->addMenu("&Output");
    output->setObjectName("menuOutput");
    addItem(output, "menuLogWindowFont", "&Log Window Font", [] { IOLogFont(); });
    // a checkable item inverts its own check mark before the handler runs
    menuDebugMode = addItem(
        output, "menuDebugMode", "&Debug Mode",
        [this] { Shell.DebugMode = menuDebugMode->isChecked(); }, true);
    menuExtendedFormat = addItem(
        output, "menuExtendedFormat", "&Extended Format",
        [this] { Shell.ExtendedFormat = menuExtendedFormat->isChecked(); }, true);
    menuSaveToDiskLog = addItem(
        output, "menuSaveToDiskLog", "&Save To Disk Log",
        [this] {
            // the item shows the log's state, not the click
            menuSaveToDiskLog->setChecked(Log.SaveToDiskLog);
            if (Log.SaveToDiskLog)
                IOCloseOUTFile();
            else
                IOOpenOUTFile();
        },
        true);
    addItem(output, "menuViewDiskLog", "&View Disk Log", [] { IOViewLog(); });
    output->addSeparator();
    menuAlwaysOnTop = addItem(
        output, "menuAlwaysOnTop", "&Always On Top",
        [this] {
            // The choice is stored in Settings and applied to this window at once.
            Settings.FaradayAlwaysOnTop = menuAlwaysOnTop->isChecked();
            MiscAlwaysOnTop(Settings.FaradayAlwaysOnTop, this);
        },
        true);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("menuHelp");
    addItem(help, "menuAbout", "&About VELLOGRAPH", [this] { showAbout(); });
    addItem(help, "menuHelpOn", "&Help On VELLOGRAPH", [this] { showHelp(); });
}

bool FormMAIN::FormLoad(const QString& lockFilePath) {
    // A second call replaces the earlier lock object.
    delete instanceLock_;
    instanceLock_ = new QLockFile(lockFilePath);
    instanceLock_->setStaleLockTime(0);
    // tryLock(0) does not wait, so a lock held elsewhere fails at once.
    if (!instanceLock_->tryLock(0)) {
        // only a lock held by a running copy means one is running; a lock that
        // cannot be made at all is named, so the user can mend its folder
        if (instanceLock_->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, application;
            // The process number comes from the lock file. It stays 0 when it cannot be read,
            // which gives the text without a number.
            instanceLock_->getLockInfo(&pid, &host, &application);
            IOMsgBox(AlreadyRunningText(pid), MsgBox::Exclamation, kAlreadyRunningTitle);
        } else {
            const QDir folder = QFileInfo(lockFilePath).absoluteDir();
            // Example: a missing folder "/tmp/run" gives "Unable to create the lock file …: the
            // folder /tmp/run does not exist".
            const QString reason =
                instanceLock_->error() == QLockFile::PermissionError ? "Permission denied"
                : !folder.exists() ? "the folder " + folder.path() + " does not exist"
                                   : "the file cannot be created";
            IOMsgBox("Unable to create the lock file " + lockFilePath + ": " + reason,
                     MsgBox::Exclamation, kAlreadyRunningTitle);
        }
        delete instanceLock_;
        instanceLock_ = nullptr;
        // False tells the caller to end, and no lock is held then.
        return false;
    }
    MiscCenterForm(this);
    // The help file name is set before the window's help context is.
    Settings.HelpFileName = UserGuidePath();
    SetHelpContext(this);
    MiscLoadIcon(this);
    return true;
}

bool FormMAIN::event(QEvent* e) {
    // Every activation calls FormActivate, but only the first one does anything.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

void FormMAIN::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // offscreen and non-interactive runs may never activate the window
    if (!alreadyActivated_) QTimer::singleShot(0, this, &FormMAIN::FormActivate);
}

void FormMAIN::endProgram(int exitCode) {
    // An installed EndProgram decides how the program ends; without one, the Qt event loop exits
    // with the code.
    if (links_.EndProgram)
        links_.EndProgram(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

bool FormMAIN::step(const std::function<void()>& fn) {
    if (closing_) return false;  // the program was asked to end meanwhile
    if (fn) fn();
    // The step may yield to the event loop. A close that arrives during it stops startup here
    // without ending the program a second time.
    if (closing_) return false;
    // An empty link runs nothing and passes unless ErrorFlag is already set.
    if (!Shell.ErrorFlag) return true;
    endProgram(1);
    return false;
}

void FormMAIN::FormActivate() {
    if (alreadyActivated_) return;
    alreadyActivated_ = true;

    // The window is shown with the hourglass pointer, and the yield lets pending window events run
    // before the init steps start.
    show();
    SetHourglassPointer();
    YieldToEventLoop();

    // Without this, a flag left set from earlier would end the program at the first step.
    Shell.ErrorFlag = false;
    if (!step(links_.InitFiles)) return;
    if (!step(links_.InitINI)) return;
    if (!step(links_.InitData)) return;
    // The check marks follow whatever values the earlier steps left in Shell.
    menuDebugMode->setChecked(Shell.DebugMode);
    menuExtendedFormat->setChecked(Shell.ExtendedFormat);
    if (!step(links_.RecalbLoadCrystalMotorPositions)) return;
    Shell.InterfaceReady = true;
    if (!step(links_.RealTimeInitInterface)) return;
    if (!step(links_.RealTimeSetDefaultState)) return;

    // Timers start only after every step has passed. Their intervals come from Settings in
    // seconds, and the position and process timers share RealTimeInterval.
    TimerLogWindow->setInterval(timerMilliseconds(Settings.LogWindowInterval));
    TimerLogWindow->start();
    Shell.InterfaceReady = true;
    TimerPositionCount->setInterval(timerMilliseconds(Settings.RealTimeInterval));
    TimerPositionCount->start();
    TimerProcess->setInterval(timerMilliseconds(Settings.RealTimeInterval));
    TimerProcess->start();

    // The chart form is brought up to date and then shown, for each of the two links that is set.
    if (links_.ChartUpdateForm) links_.ChartUpdateForm();
    if (links_.ShowChartWindow) links_.ShowChartWindow();
    startupFinished_ = true;
}

void FormMAIN::TimerLogWindowTimer() { IODumpLog(); }

void FormMAIN::TimerPositionCountTimer() {
    // a yield inside a step delivers the next tick; each step runs once per tick
    if (inRealTimeTick_ || ending_) return;
    // While the interface is not ready, the hardware is busy or automation is paused, ticks are
    // skipped, not queued.
    if (!Shell.InterfaceReady || Shell.HardwareBusy || Shell.AutomationPaused) return;
    inRealTimeTick_ = true;
    if (Shell.MoveInProgress && links_.MoveDoMove) {
        links_.MoveDoMove();
        // A failed move step stops the move so it is not tried again on the next tick; the chart
        // is handled the same way.
        if (Shell.ErrorFlag && links_.MoveStop) links_.MoveStop();
    }
    if (Shell.ChartAcquisitionRunning && links_.ChartDoChart) {
        links_.ChartDoChart();
        if (Shell.ErrorFlag && links_.ChartStopChart) links_.ChartStopChart();
    }
    inRealTimeTick_ = false;
}

void FormMAIN::TimerProcessTimer() {
    // The same guard as the position timer keeps a yield inside a flag read from starting a second
    // read.
    if (inProcessTick_ || ending_) return;
    if (!Shell.InterfaceReady || Shell.HardwareBusy || !links_.RealtimeProcessFlagsGet) return;
    inProcessTick_ = true;
    // Both Shell flags are the negation of what the link returns for the arguments given.
    Shell.BeamOnSample = !links_.RealtimeProcessFlagsGet(1, 1);
    Shell.ProcessAcquisitionActive = !links_.RealtimeProcessFlagsGet(2, 0);
    inProcessTick_ = false;
}

void FormMAIN::shutDown() {
    // Runs once. closing_ is also what step and closeEvent check.
    if (closing_) return;
    closing_ = true;
    // Window places are saved while the windows are still open, before the interface closes.
    RememberOpenWindowPlaces();
    if (links_.RealTimeCloseInterface) links_.RealTimeCloseInterface();
    TimerLogWindow->stop();
    TimerPositionCount->stop();
    TimerProcess->stop();
    // One last dump after the timers stop, since the log timer no longer calls it.
    IODumpLog();
}

void FormMAIN::closeEvent(QCloseEvent* e) {
    // the close box and File > Exit: the one way out; the window goes once
    // whatever ran has ended
    if (!closing_) CloseProgram(0);
    // If CloseProgram finished at once, shutDown has set closing_ and the window closes. If it is
    // still waiting on a driver call, this close is turned down and finishEnding closes the window
    // later.
    if (closing_)
        e->accept();
    else
        e->ignore();
}

void FormMAIN::CloseProgram(int exitCode, std::function<int(int)> lastStep) {
    // A request made while the program is already ending is ignored, together with its exit code
    // and last step.
    if (ending_) return;
    ending_ = true;
    endingExitCode_ = exitCode;
    endingLastStep_ = std::move(lastStep);
    // The grace period limits how long finishEnding waits for a busy driver call.
    endingDeadline_ = Clock::now() + kCloseGraceSeconds;
    Shell.CancelRequested = true;
    finishEnding();
}

void FormMAIN::finishEnding() {
    // a driver call waiting in a yield (or the tick around it) ends first:
    // Cancel ends its waits; the link it waits on is not freed under it
    if ((Shell.HardwareBusy || inRealTimeTick_) && Clock::now() < endingDeadline_) {
        Shell.CancelRequested = true;
        QTimer::singleShot(20, this, [this] { finishEnding(); });
        return;
    }
    // The chart and the move are stopped with Cancel set, so their waits end at once.
    if (Shell.ChartAcquisitionRunning && links_.ChartStopChart) {
        Shell.CancelRequested = true;
        links_.ChartStopChart();
    }
    if (Shell.MoveInProgress && links_.MoveStop) {
        Shell.CancelRequested = true;
        links_.MoveStop();
    }
    // the interface closes with its own bounded waits, not cancelled ones
    Shell.CancelRequested = false;
    // The last step receives the exit code, and its return value replaces it.
    if (endingLastStep_) endingExitCode_ = endingLastStep_(endingExitCode_);
    shutDown();
    // a close box that waited for the driver call was turned down: it goes now
    if (isVisible()) close();
    // the other windows go with the main window
    QCoreApplication::exit(endingExitCode_);
}

void FormMAIN::showAbout() {
    // Modal: the call returns when the box is closed, and the dialog is destroyed on return.
    FormABOUT about(this);
    about.exec();
}

// the guide from its start: its contents, then the main window's section
void FormMAIN::showHelp() { ShowHelp(); }
