#pragma once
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

    // Ends the program as closing the window does (the interface closed, the
    // timers stopped, the disk log written out), with `exitCode`. Used when
    // the system asks the program to end.
    void CloseProgram(int exitCode);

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
    // runs one start-up step; false when it failed and the program ends
    bool step(const std::function<void()>& fn);

    MainWindowLinks links_;
    QLockFile* instanceLock_ = nullptr;
    bool alreadyActivated_ = false;
    bool startupFinished_ = false;
    bool inRealTimeTick_ = false;
    bool inProcessTick_ = false;
    bool closing_ = false;
};

// The single-instance warning: its text, naming the running copy's process
// number when the lock tells it, and its title.
QString AlreadyRunningText(qint64 pid);
extern const char* const kAlreadyRunningTitle;
