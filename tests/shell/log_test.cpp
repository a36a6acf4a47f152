/*
 * Tests the program log. Lines written with IOWriteLog collect in Log.PendingLogText with CR LF
 * ends, and IODumpLog flushes them to the attached window and to an optional disk log; a long line
 * flushes at once. The fixture closes any open disk log, resets the global Log state, attaches a
 * fresh window and points the program and user data folders at a temporary folder. Dialogs()
 * supplies scripted answers to file and message prompts and records what was shown. The tests
 * cover buffer trimming, choosing to append or overwrite, full disks, viewing the log, debug-mode
 * start-up, and routing Qt's own messages into the log.
 */
#include "shell/log.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "config/settings.h"
#include "shell/clock.h"
#include "test_support.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // A disk log left open by an earlier test would take this test's lines, so it is closed
        // before Log is reset.
        IOCloseOUTFile();
        Log = LogState{};
        window = std::make_unique<QPlainTextEdit>();
        AttachLogWindow(window.get());
        ASSERT_TRUE(folder.isValid());
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.UserDataDirectory = folder.path() + "/";
    }
    void TearDown() override {
        IOCloseOUTFile();
        // The log is detached here, before the fixture's window is destroyed, so it holds no
        // pointer to that window.
        AttachLogWindow(nullptr);
    }
    // The window shows LF line ends, while pending text and the disk log hold CR LF.
    QString shown() const { return window->toPlainText(); }

    QTemporaryDir folder;
    std::unique_ptr<QPlainTextEdit> window;
};

}  // namespace

TEST_F(LogTest, ShortLinesWaitForTheTimerLongOnesFlushAtOnce) {
    // An empty line still adds a line end, so the pending text starts with CR LF. The
    // 100-character line also stays pending, and nothing is shown yet.
    IOWriteLog("");
    IOWriteLog(QString(100, 'a'));
    EXPECT_EQ(Log.PendingLogText, "\r\n" + QString(100, 'a') + "\r\n");
    EXPECT_TRUE(shown().isEmpty());

    // The 600-character line is long enough to flush at once, and it takes the earlier pending
    // text with it.
    IOWriteLog(QString(600, 'b'));
    EXPECT_TRUE(Log.PendingLogText.isEmpty());
    EXPECT_EQ(shown(), "\n" + QString(100, 'a') + "\n" + QString(600, 'b') + "\n");
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(LogTest, AFlushOverTheBufferSizeCutsTheFirst4000CharactersOnce) {
    Log.LogWindowBufferSize = 1000;
    // With 5000 characters against a size of 1000, one flush cuts the first 4000 and leaves 1000
    // before appending. The cut is made once, not repeated.
    window->setPlainText(QString(5000, 'x'));
    Log.PendingLogText = "new line\r\n";
    IODumpLog();
    EXPECT_EQ(shown(), QString(1000, 'x') + "new line\n");
    // under the size: nothing is cut
    Log.LogWindowBufferSize = 2000;
    Log.PendingLogText = "next\r\n";
    // 1000 + 9 characters is under the new size of 2000, so this flush only appends.
    IODumpLog();
    EXPECT_EQ(shown(), QString(1000, 'x') + "new line\nnext\n");
}

TEST_F(LogTest, TheDiskLogGetsTheWindowsCharactersWithCrLfAndTypedKeys) {
    const QString path = folder.filePath("run.OUT");
    // The scripted answer is the path the file dialog returns.
    Dialogs().fileAnswers.push_back(path);
    IOOpenOUTFile();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Log.SaveToDiskLog);
    EXPECT_EQ(Log.DiskLogFileName, path);

    IOWriteLog("first");
    IOWriteLog("second");
    IODumpLog();
    IOSendLog('o');
    IOSendLog('k');
    // Typed keys go straight to the disk log and never to the window, and key 13 ends the line as
    // CR LF.
    IOSendLog(13);
    IOCloseOUTFile();
    EXPECT_FALSE(Log.SaveToDiskLog);
    // Closing turns saving off but keeps the file name.
    EXPECT_EQ(Log.DiskLogFileName, path);
    EXPECT_EQ(ReadFile(path), QByteArray("first\r\nsecond\r\nok\r\n"));
    EXPECT_EQ(shown(), "first\nsecond\n");
}

TEST_F(LogTest, AnExistingDiskLogIsAppendedOverwrittenOrLeftByTheAnswer) {
    const QString path = folder.filePath("old.OUT");
    struct Case {
        int answer;
        QByteArray expected;
        bool on;
    };
    // No appends after the old contents, and Yes overwrites them. Cancel leaves the file as it
    // was, turns the disk log off and sets ErrorFlag.
    const Case cases[] = {
        {MsgBox::No, "old\r\nadded\r\n", true},
        {MsgBox::Yes, "added\r\n", true},
        {MsgBox::Cancel, "old\r\n", false},
    };
    for (const Case& c : cases) {
        // The file is rewritten and the scripted dialogs are reset for each case, so each case
        // starts from one old line and one answer.
        WriteFile(path, "old\r\n");
        Dialogs().resetScripted();
        Dialogs().fileAnswers.push_back(path);
        Dialogs().messageAnswers.push_back(c.answer);
        IOOpenOUTFile();
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "IOOpenOUTFile");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, 32 + 3 + 256);
        EXPECT_EQ(Dialogs().shownMessages[0].text,
                  "Output File: \r\n" + path +
                      "\r\n already exists, are you sure you want to overwrite it (click No "
                      "to append)?");
        EXPECT_EQ(Shell.ErrorFlag, !c.on);
        EXPECT_EQ(Log.SaveToDiskLog, c.on);
        IOWriteLog("added");
        IODumpLog();
        IOCloseOUTFile();
        EXPECT_EQ(ReadFile(path), c.expected) << c.answer;
    }
}

TEST_F(LogTest, ACancelledFileDialogSetsErrorFlagWithoutAMessage) {
    // A nullopt answer is a cancelled file dialog.
    Dialogs().fileAnswers.push_back(std::nullopt);
    IOOpenOUTFile();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(Log.SaveToDiskLog);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    ASSERT_EQ(Dialogs().shownFileDialogs.size(), 1);
    EXPECT_EQ(Dialogs().shownFileDialogs[0].title, "Open File To Output Quorra Data To");
    EXPECT_EQ(Dialogs().shownFileDialogs[0].fileName, "untitled.out");
}

TEST_F(LogTest, DebugStartUpWritesTheDiskLogButViewingSaysThereIsNone) {
    Shell.DebugMode = true;
    Settings.ExecutableName = "VELLOGRAPH";
    WriteFile(folder.filePath("VELLOGRAPH.OUT"), "stale contents");
    // In debug mode, start-up writes a disk log named after the executable in the program folder
    // and replaces its stale contents, yet records no file name.
    LogInitStartupState();
    LogWriteWelcome();
    IODumpLog();
    EXPECT_TRUE(Log.SaveToDiskLog);
    EXPECT_TRUE(Log.DiskLogFileName.isEmpty());
    const QByteArray expected =
        "\r\nWelcome to VELLOGRAPH (Quorra for Linux (64 bit) v.  5.41)\r\n\r\n"
        "Press the F1 key in any window for context sensitive help\r\n\r\n";
    EXPECT_EQ(ReadFile(folder.filePath("VELLOGRAPH.OUT")), expected);

    // With no recorded file name, viewing reports that there is no disk log and returns 0.
    EXPECT_EQ(IOViewLog(), 0);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "There is no current disk log file");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IOViewLog");
}

TEST_F(LogTest, AMissingFileViewerIsReportedAndTheDiskLogGoesOn) {
    const QString path = folder.filePath("view.OUT");
    Dialogs().fileAnswers.push_back(path);
    IOOpenOUTFile();
    IOWriteLog("before");
    IODumpLog();
    // Viewing copies the disk log to temp.out in the user data folder before launching the viewer,
    // so the copy exists even when the launch fails.
    Settings.FileViewer = folder.filePath("no-such-viewer");
    EXPECT_EQ(IOViewLog(), 0);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_TRUE(Dialogs().shownMessages[0].text.endsWith(
        "\r\nMake sure that the file viewer executable " + Settings.FileViewer +
        ", is correctly specified."));
    // the copy was made and the disk log still takes lines
    EXPECT_EQ(ReadFile(folder.filePath("temp.out")), QByteArray("before\r\n"));
    IOWriteLog("after");
    IODumpLog();
    IOCloseOUTFile();
    EXPECT_EQ(ReadFile(path), QByteArray("before\r\nafter\r\n"));
}

TEST_F(LogTest, TheWindowScrollsWithTheTextAndTypingGoesOnInTheLogFont) {
    window->resize(400, 200);
    window->show();
    for (int i = 0; i < 300; ++i) IOWriteLog("line " + QString::number(i));
    IODumpLog();
    QScrollBar* bar = window->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(window->textCursor().atEnd());
    EXPECT_EQ(window->currentCharFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(window->currentCharFormat().fontPointSize(), 10);

    // the caret moved away by the user comes back to the end with the next flush
    QTextCursor start = window->textCursor();
    start.setPosition(3);
    window->setTextCursor(start);
    IOWriteLog("after");
    IODumpLog();
    EXPECT_TRUE(window->textCursor().atEnd());
    EXPECT_TRUE(shown().endsWith("after\n"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(LogTest, AFullDiskTurnsTheDiskLogOffWithOneMessageAndTheWindowGoesOn) {
    const QString path = folder.filePath("full.OUT");
    Dialogs().fileAnswers.push_back(path);
    IOOpenOUTFile();
    ASSERT_TRUE(Log.SaveToDiskLog);
    {
        // While fullDisk is in scope, files are capped at 10 bytes, so the first disk write fails.
        // The second flush must not bring a second message.
        FileSizeLimit fullDisk(10);
        IOWriteLog("a line longer than the disk has room for");
        IODumpLog();
        EXPECT_TRUE(Shell.ErrorFlag);
        IOWriteLog("the next line");
        IODumpLog();
    }
    // After the block ErrorFlag reads false again, the disk log stays off, the window holds both
    // lines and the hourglass pointer is not left showing.
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(Log.SaveToDiskLog);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IODumpLog");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_EQ(shown(), "a line longer than the disk has room for\nthe next line\n");
    EXPECT_FALSE(HourglassPointerShown());
}

// A disk log chosen as temp.out in the user data folder is the viewer's copy
// itself: it is shown as it is, never deleted to make room for its own copy.
TEST_F(LogTest, ViewingADiskLogThatIsTheViewersCopyKeepsIt) {
    const QString path = folder.filePath("temp.out");
    Dialogs().fileAnswers.push_back(path);
    IOOpenOUTFile();
    IOWriteLog("first line");
    IODumpLog();
    // "true" exits at once with success, so the launch succeeds without showing anything.
    Settings.FileViewer = "true";
    // A nonzero return means the viewer was started.
    EXPECT_NE(IOViewLog(), 0);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    IOWriteLog("second line");
    IODumpLog();
    IOCloseOUTFile();
    EXPECT_EQ(ReadFile(path), QByteArray("first line\r\nsecond line\r\n"));
}

// The disk log cannot be opened again after the copy (here its name became a
// folder): the lines that follow would be lost without a word, so it goes off
// with one message.
TEST_F(LogTest, ADiskLogThatCannotBeReopenedGoesOffWithAMessage) {
    QAction item(nullptr);
    item.setCheckable(true);
    // The checkable action is attached as the disk log menu item, so the test can see whether it
    // is ticked.
    AttachDiskLogMenuItem(&item);
    const QString path = folder.filePath("run.OUT");
    Dialogs().fileAnswers.push_back(path);
    IOOpenOUTFile();
    ASSERT_TRUE(item.isChecked());
    IOWriteLog("kept");
    IODumpLog();
    ASSERT_TRUE(QFile::remove(path));
    // Replacing the file with a folder of the same name lets the copy for the viewer succeed but
    // makes reopening the log fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir("run.OUT"));

    Settings.FileViewer = "true";
    EXPECT_EQ(IOViewLog(), 0);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IOViewLog");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith("Could not reopen the disk log " + path))
        << Dialogs().shownMessages[0].text.toStdString();
    EXPECT_TRUE(Dialogs().shownMessages[0].text.endsWith("The disk log is off."));
    EXPECT_FALSE(Log.SaveToDiskLog);
    EXPECT_FALSE(item.isChecked());

    // the log window goes on, with no further message
    IOWriteLog("only in the window");
    IODumpLog();
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(shown().endsWith("only in the window\n"));
    // The action is detached before it goes out of scope.
    AttachDiskLogMenuItem(nullptr);
}

// Debug mode with a program folder where the disk log cannot be made: said
// once, the menu item unticked, and the run goes on without it.
TEST_F(LogTest, ADebugModeDiskLogThatCannotBeCreatedIsSaidOnceAndUnticked) {
    QAction item(nullptr);
    item.setCheckable(true);
    AttachDiskLogMenuItem(&item);
    Shell.DebugMode = true;
    Settings.ExecutableName = "VELLOGRAPH";
    ASSERT_TRUE(QDir(folder.path()).mkdir("VELLOGRAPH.OUT"));  // not creatable, even for root
    // A debug disk log that cannot be created shows one exclamation message but leaves ErrorFlag
    // clear.
    LogInitStartupState();
    EXPECT_FALSE(Shell.ErrorFlag) << "the program starts all the same";
    EXPECT_FALSE(Log.SaveToDiskLog);
    EXPECT_FALSE(item.isChecked());
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith(
        "Unable to create the debug mode disk log " + folder.filePath("VELLOGRAPH.OUT") + ": "));

    LogWriteWelcome();
    IODumpLog();
    // A long line flushes at once, and it must not bring another message now that the disk log is
    // off.
    IOWriteLog(QString(600, 'x'));
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(shown().contains("Welcome to VELLOGRAPH"));
    AttachDiskLogMenuItem(nullptr);
}

namespace {

// What `body` writes to standard error (a scratch file meanwhile), with the
// events it posted delivered.
std::string StandardErrorOf(const std::function<void()>& body) {
    // memfd_create gives an anonymous in-memory file, so nothing is left on disk.
    const int scratch = memfd_create("terminal", 0);
    if (scratch < 0) return "<no scratch file>";
    // Flushing before the redirect keeps earlier buffered output out of the scratch file.
    std::fflush(stderr);
    // The terminal descriptor is duplicated so that it can be restored once the body has run.
    const int terminal = dup(STDERR_FILENO);
    dup2(scratch, STDERR_FILENO);
    body();
    // Messages that wait for an event to end are delivered only when posted events are processed,
    // so this happens before stderr is restored.
    QCoreApplication::processEvents();
    std::fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    // After the writes the file offset is at the end, so lseek gives the size, and pread then
    // reads from the start.
    std::string written(static_cast<size_t>(lseek(scratch, 0, SEEK_END)), '\0');
    pread(scratch, written.data(), written.size(), 0);
    close(scratch);
    return written;
}

// Qt's own complaint about a connection to an object that does not exist.
void ConnectToNothing() {
    // Connecting from a null sender makes Qt print a warning under its connect category and make
    // no connection.
    QObject::connect(static_cast<QTimer*>(nullptr), &QTimer::timeout, qApp, [] {});
}

}  // namespace

// Once the program runs, what Qt says goes to the log in debug mode and
// nowhere else; before, it is held, and reaches the terminal only with a
// critical message it may explain. The line waits for the event it came in
// to end and leaves ErrorFlag be.
TEST_F(LogTest, QtsOwnWarningsGoToTheDebugLogOnceTheProgramRuns) {
    // The previous handler is kept so that it can be restored at the end for the tests that
    // follow.
    const QtMessageHandler previous = InstallQtMessageRouting();
    const QString connectLine =
        "qt.core.qobject.connect: QObject::connect(QTimer, QApplication): invalid nullptr "
        "parameter";
    // Each case gives whether routing and debug mode are on, what is emitted, and what must reach
    // the pending log text and the terminal. A routed warning in debug mode goes to the log with a
    // "Qt: " prefix, and outside debug mode it goes nowhere. A warning held before routing reaches
    // the log once routing starts, or reaches the terminal ahead of a later critical message. The
    // offscreen raise() note is dropped.
    const struct {
        const char* what;
        bool routed, debugMode;
        std::function<void()> say;
        QString inLog, onTerminal;
    } cases[] = {
        {"a warning in debug mode", true, true, ConnectToNothing, "Qt: " + connectLine + "\r\n",
         ""},
        {"a warning outside debug mode", true, false, ConnectToNothing, "", ""},
        {"a warning from another thread", true, true,
         [] {
             // The warning is raised on a worker thread, and it must still reach the log.
             std::unique_ptr<QThread> thread(QThread::create(ConnectToNothing));
             thread->start();
             thread->wait();
         },
         "Qt: " + connectLine + "\r\n", ""},
        {"a warning before the program runs, held for it", false, true,
         [] {
             ConnectToNothing();
             RouteQtMessagesToLog(true);
         },
         "Qt: " + connectLine + "\r\n", ""},
        {"a warning before the program runs, then a critical message", false, true,
         [] {
             ConnectToNothing();
             qCritical("the display is gone");
         },
         "", connectLine + "\nthe display is gone\n"},
        {"a critical message while it runs", true, true, [] { qCritical("the display is gone"); },
         "", "the display is gone\n"},
        {"the offscreen platform's note", true, true,
         [] { qWarning("This plugin does not support raise()"); }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log.PendingLogText.clear();
        Shell.DebugMode = c.debugMode;
        // ErrorFlag is set beforehand to check that routing a message neither sets nor clears it.
        Shell.ErrorFlag = true;  // a failure the program is handling meanwhile
        RouteQtMessagesToLog(c.routed);
        const std::string terminal = StandardErrorOf(c.say);
        // Routing is switched off right after each case, so no case leaves routing on for the
        // next.
        RouteQtMessagesToLog(false);
        EXPECT_EQ(Log.PendingLogText.toStdString(), c.inLog.toStdString());
        EXPECT_EQ(terminal, c.onTerminal.toStdString());
        EXPECT_TRUE(Shell.ErrorFlag);
    }
    Shell.DebugMode = false;
    Shell.ErrorFlag = false;
    // Debug mode, the error flag and Qt's message handler are restored for the tests that follow.
    qInstallMessageHandler(previous);
}
