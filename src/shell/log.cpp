#include "shell/log.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <cstdio>
#include <utility>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/number_format.h"
#include "shell/output_services.h"

namespace {

QPlainTextEdit* logWindow = nullptr;
QAction* diskLogItem = nullptr;
QFile diskLog;

// The pending text passes 500 characters: flush at once instead of waiting for the timer.
constexpr int kFlushThreshold = 500;
// One cut of this many characters per flush keeps the window near its buffer size.
constexpr int kTrimBlock = 4000;

void setDiskLogCheck(bool on) {
    if (diskLogItem) diskLogItem->setChecked(on);
}

QTextCharFormat logFontFormat() {
    QTextCharFormat format;
    format.setFontFamilies({Log.LogWindowFontName});
    format.setFontPointSize(Log.LogWindowFontSize);
    format.setFontWeight(Log.LogWindowFontBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Log.LogWindowFontItalic);
    format.setFontUnderline(Log.LogWindowFontUnderline);
    format.setFontStrikeOut(Log.LogWindowFontStrikethru);
    return format;
}

void writeDiskLog(const QByteArray& bytes) {
    if (diskLog.write(bytes) != bytes.size()) throw RuntimeFailure(diskLog.errorString());
    // a crash or power loss must not take the last lines with it
    if (!diskLog.flush()) throw RuntimeFailure(diskLog.errorString());
}

// Qt's messages: held until the program runs (they go with a critical or
// fatal one, which may need them to be understood, or else nowhere), then
// written to the log. The handler may be called from any thread.
bool qtMessagesToLog = false;
QStringList heldQtMessages;
QMutex qtMessagesLock;
constexpr int kHeldQtMessages = 50;

// Two notes of Qt's own that mean nothing even to whoever debugs: the
// offscreen platform cannot pass size hints or raise a window, and a session
// without a runtime folder gets one.
bool PlatformNote(QtMsgType type, const QString& text) {
    return type == QtWarningMsg &&
           (text.startsWith(QLatin1String("This plugin does not support")) ||
            text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")));
}

// The line is written once the event it came in is done (it may come from
// inside a paint, a layout or the log window's own update, or from another
// thread), in debug mode only, and leaves ErrorFlag as the program had it.
void WriteQtMessageLater(const QString& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [text] {
            if (!Shell.DebugMode) return;
            const bool errorFlag = Shell.ErrorFlag;
            IOWriteLog("Qt: " + text);
            Shell.ErrorFlag = errorFlag;
        },
        Qt::QueuedConnection);
}

void RouteQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (PlatformNote(type, text)) return;
    const bool critical = type == QtCriticalMsg || type == QtFatalMsg;
    const QString line = qFormatLogMessage(type, context, text);
    QMutexLocker locker(&qtMessagesLock);
    if (!critical) {
        if (qtMessagesToLog) return WriteQtMessageLater(line);
        if (heldQtMessages.size() >= kHeldQtMessages) heldQtMessages.removeFirst();
        heldQtMessages << line;
        return;
    }
    for (const QString& held : std::exchange(heldQtMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(held));
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

}  // namespace

QtMessageHandler InstallQtMessageRouting() { return qInstallMessageHandler(RouteQtMessage); }

void RouteQtMessagesToLog(bool on) {
    QMutexLocker locker(&qtMessagesLock);
    qtMessagesToLog = on;
    const QStringList held = std::exchange(heldQtMessages, {});
    if (on)
        for (const QString& text : held) WriteQtMessageLater(text);
}

void AttachLogWindow(QPlainTextEdit* window) {
    logWindow = window;
    // an undo history would keep every line ever cut from the window
    if (window) window->document()->setUndoRedoEnabled(false);
}
void AttachDiskLogMenuItem(QAction* item) { diskLogItem = item; }
QPlainTextEdit* LogWindow() { return logWindow; }

void IOWriteLog(const QString& text) {
    RunProcedure("IOWriteLog", [&] {
        Log.PendingLogText += text;
        Log.PendingLogText += QStringLiteral("\r\n");
        if (Log.PendingLogText.size() > kFlushThreshold) IODumpLog();
    });
}

void IODumpLog() {
    RunProcedure("IODumpLog", [&] {
        if (Log.PendingLogText.isEmpty()) return;
        if (logWindow) {
            QTextDocument* document = logWindow->document();
            // the cut and the insertion stay two small edits: as one edit block the
            // window would lay out everything between the start and the end again
            QTextCursor edit(document);
            // characterCount() counts the closing paragraph separator too
            if (document->characterCount() - 1 > Log.LogWindowBufferSize) {
                edit.setPosition(0);
                edit.setPosition(std::min(kTrimBlock, document->characterCount() - 1),
                                 QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            }
            // the caret to the end first: should that fail, nothing is shown yet and the
            // text stays pending for the next flush
            IODumpLogFont();
            if (Shell.ErrorFlag) return;
            QString shown = Log.PendingLogText;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            edit.movePosition(QTextCursor::End);
            // one edit for all the lines: the window hears of one change, not one per line
            edit.beginEditBlock();
            edit.insertText(shown, logFontFormat());
            edit.endEditBlock();
            // the caret follows the end so the window scrolls with the text. The text is
            // shown now, so it leaves the pending buffer (and goes to the disk log) even
            // when this fails: kept pending, the next flush would show it twice
            IODumpLogFont();
        }
        if (Log.SaveToDiskLog && diskLog.isOpen()) {
            try {
                writeDiskLog(Log.PendingLogText.toUtf8());
            } catch (...) {
                // The window already shows the text: keeping it pending would show it
                // again, and a full disk would bring the same message on every tick.
                // The disk log goes off instead, with one message.
                Log.PendingLogText.clear();
                diskLog.close();
                Log.SaveToDiskLog = false;
                setDiskLogCheck(false);
                SetDefaultPointer();  // before the message, not after it
                throw;
            }
        }
        Log.PendingLogText.clear();
    });
}

void IODumpLogFont() {
    RunProcedure("IODumpLogFont", [&] {
        if (!logWindow) return;
        QTextCursor cursor = logWindow->textCursor();
        if (cursor.hasSelection() || !cursor.atEnd()) {
            cursor.movePosition(QTextCursor::End);
            logWindow->setTextCursor(cursor);
        } else {
            // already at the end: only keep the newest line in view (the bar's
            // range is in lines, so this costs nothing however long the log is)
            QScrollBar* bar = logWindow->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
        const QTextCharFormat format = logFontFormat();
        if (logWindow->currentCharFormat() != format) logWindow->setCurrentCharFormat(format);
    });
}

void ApplyLogFontNow(bool applyName) {
    if (!logWindow) return;
    QTextCharFormat format = logFontFormat();
    if (!applyName) format.clearProperty(QTextFormat::FontFamilies);
    QTextCursor cursor = logWindow->textCursor();
    cursor.movePosition(QTextCursor::End);
    logWindow->setTextCursor(cursor);
    logWindow->mergeCurrentCharFormat(format);
}

bool OpenDiskLogFile(const QString& path, bool append) {
    if (diskLog.isOpen()) diskLog.close();
    diskLog.setFileName(path);
    return diskLog.open(append ? (QIODevice::WriteOnly | QIODevice::Append)
                               : (QIODevice::WriteOnly | QIODevice::Truncate));
}

void IOOpenOUTFile() {
    RunProcedure("IOOpenOUTFile", [&] {
        QString name = Log.DiskLogFileName;
        IOGetFileName(0, "OUT", name);
        if (Shell.ErrorFlag) return;
        bool append = true;
        if (QFileInfo::exists(name)) {
            const int answer = IOMsgBox(
                "Output File: \r\n" + name +
                    "\r\n already exists, are you sure you want to "
                    "overwrite it (click No to append)?",
                MsgBox::Question + MsgBox::YesNoCancel + MsgBox::DefaultButton2, "IOOpenOUTFile");
            if (answer == MsgBox::Cancel) {
                Shell.ErrorFlag = true;
                return;
            }
            if (diskLog.isOpen()) diskLog.close();
            if (answer == MsgBox::Yes) {
                append = false;
                QFile::remove(name);
            }
        }
        if (!OpenDiskLogFile(name, append)) throw RuntimeFailure(diskLog.errorString());
        Log.DiskLogFileName = name;
        Log.SaveToDiskLog = true;
        setDiskLogCheck(true);
    });
}

void IOCloseOUTFile() {
    RunProcedure("IOCloseOUTFile", [&] {
        if (diskLog.isOpen()) diskLog.close();
        Log.SaveToDiskLog = false;
        setDiskLogCheck(false);
    });
}

qint64 IOViewLog() {
    return RunProcedure("IOViewLog", [&]() -> qint64 {
        if (Log.DiskLogFileName.isEmpty()) {
            ReportFailure("IOViewLog", "There is no current disk log file");
            return 0;
        }
        const QString copy = QDir(Settings.UserDataDirectory).filePath("temp.out");
        QString problem;
        const bool wasOpen = diskLog.isOpen();
        if (wasOpen) diskLog.close();
        // a disk log kept as temp.out itself would be deleted before its own copy: it is
        // shown as it is instead
        const QString logPath = QFileInfo(Log.DiskLogFileName).canonicalFilePath();
        const bool logIsTheCopy =
            !logPath.isEmpty() && logPath == QFileInfo(copy).canonicalFilePath();
        if (!logIsTheCopy) {
            QFile::remove(copy);
            if (!QFile::copy(Log.DiskLogFileName, copy))
                problem = "Could not copy " + Log.DiskLogFileName + " to " + copy;
        }
        if (wasOpen && !OpenDiskLogFile(diskLog.fileName(), true)) {
            // the lines that follow would be lost without a word: the disk log goes off
            const QString reason = diskLog.errorString();
            diskLog.close();
            Log.SaveToDiskLog = false;
            setDiskLogCheck(false);
            ReportRuntimeFailure("IOViewLog", "Could not reopen the disk log " +
                                                  diskLog.fileName() + ": " + reason +
                                                  "\r\nThe disk log is off.");
            return 0;
        }

        qint64 pid = 0;
        if (problem.isEmpty()) {
            // the viewer and the file are separate arguments: no shell sees the path
            QStringList viewer = QProcess::splitCommand(Settings.FileViewer);
            if (viewer.isEmpty() ||
                !QProcess::startDetached(viewer.takeFirst(),
                                         viewer << (logIsTheCopy ? Log.DiskLogFileName : copy),
                                         QString(), &pid))
                problem = "Could not start the file viewer";
        }
        if (!problem.isEmpty()) {
            ReportRuntimeFailure("IOViewLog",
                                 problem + "\r\nMake sure that the file viewer executable " +
                                     Settings.FileViewer + ", is correctly specified.");
            return 0;
        }
        return pid;
    });
}

void IOSendLog(int keyCode) {
    RunProcedure("IOSendLog", [&] {
        if (!Log.SaveToDiskLog || !diskLog.isOpen()) return;
        QByteArray bytes = QString(QChar(keyCode)).toUtf8();
        if (keyCode == 13) bytes += '\n';
        writeDiskLog(bytes);
    });
}

void LogInitStartupState() {
    if (Shell.DebugMode) {
        const QString path = Settings.ApplicationDirectory + Settings.ExecutableName + ".OUT";
        const bool opened = OpenDiskLogFile(path, false);
        Log.SaveToDiskLog = opened;
        setDiskLogCheck(opened);
        // a program folder the user may not write: the run goes on without the disk log
        if (!opened)
            IOMsgBox("Unable to create the debug mode disk log " + path + ": " +
                         diskLog.errorString() + "\r\nThe disk log is off.",
                     MsgBox::Exclamation, "InitData");
    } else {
        setDiskLogCheck(false);
    }
    Log.DiskLogFileName.clear();
}

void LogWriteWelcome() {
    if (Log.WelcomeWritten) return;
    Log.WelcomeWritten = true;
    if (Shell.DebugMode) IOWriteLog("");
    IOWriteLog("Welcome to " + Settings.ExecutableName +
               " (Quorra for Linux (" + QString::number(QSysInfo::WordSize) + " bit) v. " + NumberText(5.41f) + ")");
    IOWriteLog("");
    IOWriteLog("Press the F1 key in any window for context sensitive help");
    IOWriteLog("");
}
