#pragma once
#include <functional>
// The main window: hosts the log, the menus and the three timers that drive
// the real-time work, and runs the start-up sequence on its first activation.
//
// The communication links of the drivers (serial port, rlogin clients, the
// PGT and JEOL sockets) are owned by their drivers in src/interfaces/; their
// events are routed there, not through this window.

#include <QMainWindow>
#include <QString>

#include "shell/main_window_links.h"

class QAction;
class QPlainTextEdit;
class QTimer;
class QLockFile;

// The log area: every key typed into it also goes to the disk log.
class LogTextEdit;

class FormMAIN : public QMainWindow {
    Q_OBJECT
  public:
    explicit FormMAIN(MainWindowLinks links, QWidget* parent = nullptr);
    ~FormMAIN() override;

    // Load: refuses a second running copy (shows the warning and returns
    // false), centres the window and sets its help. `lockFilePath` is the
    // lock that marks a running copy.
    bool FormLoad(const QString& lockFilePath);

    // The start-up sequence; runs once, on the first activation.
    void FormActivate();
    bool StartupDone() const { return alreadyActivated_ && startupFinished_; }

    // Every way out (the close box, File > Exit, a signal, an unattended run
    // that is over) ends here, with `exitCode`: what runs is cancelled; an
    // operation inside a driver call (or a real-time tick) is let end, for
    // at most kCloseGraceSeconds; a running strip chart and move are stopped
    // as Stop does (the beam to its default state, process flag 2 back to 0,
    // the position files written); then the interface closes, the timers
    // stop, the disk log is written out and the event loop ends.
    // `lastStep`, when given, runs after the stops and before the close and
    // gives the exit code (an interrupted recording keeps its points).
    void CloseProgram(int exitCode, std::function<int(int exitCode)> lastStep = nullptr);
    // Whether the program has begun to end.
    bool Ending() const { return ending_; }

    static constexpr double kCloseGraceSeconds = 5.0;

    // The timer ticks, callable directly by tests.
    void TimerLogWindowTimer();
    void TimerPositionCountTimer();
    void TimerProcessTimer();

    QPlainTextEdit* TextLog = nullptr;
    QTimer* TimerLogWindow = nullptr;
    QTimer* TimerPositionCount = nullptr;
    QTimer* TimerProcess = nullptr;

    QAction* menuDebugMode = nullptr;
    QAction* menuExtendedFormat = nullptr;
    QAction* menuSaveToDiskLog = nullptr;
    QAction* menuAlwaysOnTop = nullptr;

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildMenus();
    void showAbout();
    void showHelp();
    void endProgram(int exitCode);
    void shutDown();
    // the rest of CloseProgram, tried again until the driver call is over
    void finishEnding();
    // runs one start-up step; false when it failed and the program ends
    bool step(const std::function<void()>& fn);

    MainWindowLinks links_;
    QLockFile* instanceLock_ = nullptr;
    bool alreadyActivated_ = false;
    bool startupFinished_ = false;
    bool inRealTimeTick_ = false;
    bool inProcessTick_ = false;
    bool closing_ = false;
    bool ending_ = false;
    double endingDeadline_ = 0.0;
    int endingExitCode_ = 0;
    std::function<int(int)> endingLastStep_;
};

// The single-instance warning: its text, naming the running copy's process
// number when the lock tells it, and its title.
QString AlreadyRunningText(qint64 pid);
extern const char* const kAlreadyRunningTitle;
