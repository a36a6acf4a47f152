#pragma once
// The program's log: lines collect in a pending buffer and move into the log
// window in batches (one window update per log-timer tick or per 500 pending
// characters), optionally copied to a disk log file.

#include <QString>
#include <QtGlobal>
#include <cstdint>

class QPlainTextEdit;
class QAction;

struct LogState {
    QString PendingLogText;  // every line ends with CR LF
    int32_t LogWindowBufferSize = 512000;
    QString LogWindowFontName = "Courier New";
    int16_t LogWindowFontSize = 10;
    bool LogWindowFontBold = true;
    bool LogWindowFontItalic = false;
    bool LogWindowFontUnderline = false;
    bool LogWindowFontStrikethru = false;
    bool SaveToDiskLog = false;
    QString DiskLogFileName;
    bool WelcomeWritten = false;  // the welcome lines come once per run
};

inline LogState Log;

// The window the log flushes into and the menu item that shows whether the
// disk log is on (both owned by the main window; either may be null).
void AttachLogWindow(QPlainTextEdit* window);
void AttachDiskLogMenuItem(QAction* item);
QPlainTextEdit* LogWindow();

void IOWriteLog(const QString& text);
void IODumpLog();
void IODumpLogFont();
// Applies the configured log font to the caret at once; without `applyName`
// only its size and attributes (no screen font has exactly that name).
void ApplyLogFontNow(bool applyName);
void IOOpenOUTFile();
void IOCloseOUTFile();
// Returns the viewer's process id, 0 on failure.
qint64 IOViewLog();
void IOSendLog(int keyCode);

// Opens `path` as the disk log, from empty or for appending (no dialog).
bool OpenDiskLogFile(const QString& path, bool append);

// The log's part of the start-up: menu check marks and the debug-mode disk
// log named after the executable.
void LogInitStartupState();
// The welcome lines, written once per run.
void LogWriteWelcome();

// Qt's own messages (about the platform, its objects, files it cannot use)
// mean nothing to the user. The handler holds them until the program runs,
// then writes them, and those that follow, to the log in debug mode only, for
// whoever debugs. Critical and fatal ones always reach standard error, after
// the messages held before them (which may explain them). Returns the
// handler it replaces.
QtMessageHandler InstallQtMessageRouting();
// Qt's warnings and notes into the debug log from now on (on, the held ones
// first), or held again (off: the held ones are forgotten).
void RouteQtMessagesToLog(bool on);
