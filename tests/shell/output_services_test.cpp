/*
 * Tests the file-name dialogs and log printing through scripted dialogs. Each case queues answers
 * in Dialogs().fileAnswers, the helper records each dialog and message it would show, and the test
 * checks the name returned, Shell.ErrorFlag and those records. The fixture points the user data
 * folder at a temporary folder, so bare answers resolve inside it, and a database chosen elsewhere
 * moves where the next dialog opens.
 */
#include "shell/output_services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "config/settings.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

class OutputServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder.isValid());
        // The trailing slash is needed because the expected names are built with folder.filePath
        // on the chosen answer.
        Settings.UserDataDirectory = folder.path() + "/";
    }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(OutputServicesTest, TheFileDialogChecksTheExtensionAndReservedNames) {
    struct Case {
        int mode;
        QString type;
        QString chosen;
        bool fails;
        QString message;
        QString result;  // the name returned, when not the one chosen
    };
    // The extension must match the type without regard to case, and mode 2 may read a reserved
    // file. A name with no extension gets the type in upper case, while "run." counts as having a
    // wrong, empty extension. The reserved check runs after the extension is added, so "MOTORS" is
    // refused as MOTORS.DAT.
    const Case cases[] = {
        {0, "OUT", "run.OUT", false, "", ""},
        {0, "OUT", "run.txt", true, "Missing or wrong .OUT extension in data file name", ""},
        {0, "DAT", "MOTORS.DAT", true, "is a reserved filename, please select another filename",
         ""},
        {0, "dat", "motors.dat", false, "", ""},
        {2, "DAT", "MOTORS.DAT", false, "", ""},  // reading a reserved file is allowed
        // a name typed without an extension gets the default one
        {0, "OUT", "run", false, "", "run.OUT"},
        {1, "dat", "series", false, "", "series.DAT"},
        {2, "OUT", "old run", false, "", "old run.OUT"},
        {0, "DAT", "MOTORS", true, "is a reserved filename, please select another filename",
         "MOTORS.DAT"},
        {0, "OUT", "run.", true, "Missing or wrong .OUT extension in data file name", ""},
    };
    for (const Case& c : cases) {
        // The queues are cleared between cases so that each case sees only its own answer and
        // messages.
        Dialogs().resetScripted();
        Dialogs().fileAnswers.push_back(c.chosen);
        QString name;
        IOGetFileName(c.mode, c.type, name);
        EXPECT_EQ(Shell.ErrorFlag, c.fails) << c.chosen.toStdString();
        EXPECT_EQ(name, folder.filePath(c.result.isEmpty() ? c.chosen : c.result));
        if (c.fails) {
            ASSERT_EQ(Dialogs().shownMessages.size(), 1);
            EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(c.message));
        } else {
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
        }
    }
}

TEST_F(OutputServicesTest, TheDialogIsSetUpByModeAndTypeAndMode1DeletesTheOldFile) {
    // In mode 1 a chosen file that already exists is deleted.
    const QString old = WriteFile(folder.filePath("old.DAT"), "recorded before");
    Dialogs().fileAnswers.push_back(old);
    QString name;
    IOGetFileName(1, "DAT", name);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(QFile::exists(old));
    ASSERT_EQ(Dialogs().shownFileDialogs.size(), 1);
    const FileDialogRequest& shown = Dialogs().shownFileDialogs[0];
    EXPECT_EQ(shown.title, "Open File To Save ASCII Data To");
    EXPECT_EQ(shown.filter, "ASCII Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*|");
    EXPECT_EQ(shown.fileName, "untitled.dat");
    EXPECT_EQ(shown.options, 34822);
    EXPECT_EQ(shown.initialDirectory, Settings.UserDataDirectory);

    Dialogs().resetScripted();
    QString kept = "mine.OUT";
    // No answer is queued, so the dialog is cancelled; this sets the flag without showing any
    // message.
    IOGetFileName(2, "OUT", kept);  // cancelled
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_EQ(Dialogs().shownFileDialogs[0].title, "Open File To Input Quorra Data From");
    EXPECT_EQ(Dialogs().shownFileDialogs[0].options, 4100);
}

// The next file dialog opens in the folder of the database chosen here, not in the user data
// folder.
TEST_F(OutputServicesTest, ChoosingADatabaseElsewhereMovesTheNextDialogThere) {
    QTemporaryDir other;
    const QString database = WriteFile(other.filePath("POSITION2.MDB"), "");
    Dialogs().fileAnswers.push_back(database);
    QString name;
    IOGetMDBFileName(2, name);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(name, database);
    EXPECT_EQ(Dialogs().shownFileDialogs[0].fileName, "*.mdb");
    EXPECT_EQ(Dialogs().shownFileDialogs[0].title, "Open Old Quorra Database File");

    Dialogs().fileAnswers.push_back(QString("next.OUT"));
    QString next;
    IOGetFileName(0, "OUT", next);
    EXPECT_EQ(Dialogs().shownFileDialogs[1].initialDirectory, other.path());
}

TEST_F(OutputServicesTest, PrintingTheLogWritesItsLinesAndAnEmptyLogIsRefused) {
    QPlainTextEdit window;
    AttachLogWindow(&window);
    // An empty log is refused before any printer dialog is shown.
    IOPrintLog();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "No text in log window to print");
    EXPECT_TRUE(Dialogs().shownPrinterDialogs.isEmpty());

    window.setPlainText("Counting on spectrometer 3\nBeam current 30 nA\n");
    const QString pdf = folder.filePath("log.pdf");
    // The printer writes to a PDF file so that the printed lines can be read back.
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(pdf);
    Dialogs().resetScripted();
    IOPrintLog();
    // This detaches the window before it is destroyed at the end of the test.
    AttachLogWindow(nullptr);
    EXPECT_FALSE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 1);
    EXPECT_EQ(Dialogs().shownPrinterDialogs[0].options, 264);

    QProcess text;
    // An external text extractor reads the PDF, and the test waits for it for up to 20 seconds.
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Counting on spectrometer 3")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Beam current 30 nA"));
}
