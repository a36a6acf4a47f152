#include "shell/log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include "config/settings.h"
#include "shell/clock.h"
#include "test_support.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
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
        AttachLogWindow(nullptr);
    }
    QString shown() const { return window->toPlainText(); }

    QTemporaryDir folder;
    std::unique_ptr<QPlainTextEdit> window;
};

}  // namespace

TEST_F(LogTest, ShortLinesWaitForTheTimerLongOnesFlushAtOnce) {
    IOWriteLog("");
    IOWriteLog(QString(100, 'a'));
    EXPECT_EQ(Log.PendingLogText, "\r\n" + QString(100, 'a') + "\r\n");
    EXPECT_TRUE(shown().isEmpty());

    IOWriteLog(QString(600, 'b'));
    EXPECT_TRUE(Log.PendingLogText.isEmpty());
    EXPECT_EQ(shown(), "\n" + QString(100, 'a') + "\n" + QString(600, 'b') + "\n");
    EXPECT_FALSE(Shell.ErrorFlag);
}

TEST_F(LogTest, AFlushOverTheBufferSizeCutsTheFirst4000CharactersOnce) {
    Log.LogWindowBufferSize = 1000;
    window->setPlainText(QString(5000, 'x'));
    Log.PendingLogText = "new line\r\n";
    IODumpLog();
    EXPECT_EQ(shown(), QString(1000, 'x') + "new line\n");
    // under the size: nothing is cut
    Log.LogWindowBufferSize = 2000;
    Log.PendingLogText = "next\r\n";
    IODumpLog();
    EXPECT_EQ(shown(), QString(1000, 'x') + "new line\nnext\n");
}

TEST_F(LogTest, TheDiskLogGetsTheWindowsCharactersWithCrLfAndTypedKeys) {
    const QString path = folder.filePath("run.OUT");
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
    IOSendLog(13);
    IOCloseOUTFile();
    EXPECT_FALSE(Log.SaveToDiskLog);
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
    const Case cases[] = {
        {MsgBox::No, "old\r\nadded\r\n", true},
        {MsgBox::Yes, "added\r\n", true},
        {MsgBox::Cancel, "old\r\n", false},
    };
    for (const Case& c : cases) {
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
    LogInitStartupState();
    LogWriteWelcome();
    IODumpLog();
    EXPECT_TRUE(Log.SaveToDiskLog);
    EXPECT_TRUE(Log.DiskLogFileName.isEmpty());
    const QByteArray expected =
        "\r\nWelcome to VELLOGRAPH (Quorra for Windows 95/98/NT (32 bit) v.  5.41)\r\n\r\n"
        "Press the F1 key in any window for context sensitive help\r\n\r\n";
    EXPECT_EQ(ReadFile(folder.filePath("VELLOGRAPH.OUT")), expected);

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
        FileSizeLimit fullDisk(10);
        IOWriteLog("a line longer than the disk has room for");
        IODumpLog();
        EXPECT_TRUE(Shell.ErrorFlag);
        IOWriteLog("the next line");
        IODumpLog();
    }
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(Log.SaveToDiskLog);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IODumpLog");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_EQ(shown(), "a line longer than the disk has room for\nthe next line\n");
    EXPECT_FALSE(HourglassPointerShown());
}
