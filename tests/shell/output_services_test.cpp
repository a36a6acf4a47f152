#include "shell/output_services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

class OutputServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder.isValid());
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
    IOGetFileName(2, "OUT", kept);  // cancelled
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_EQ(Dialogs().shownFileDialogs[0].title, "Open File To Input Quorra Data From");
    EXPECT_EQ(Dialogs().shownFileDialogs[0].options, 4100);
}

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

namespace {

// The words of a printed PDF file, as a person reads them.
QString PrintedText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(20000)) << "pdftotext did not run";
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

}  // namespace

TEST_F(OutputServicesTest, PrintingTheLogWritesItsLinesOrTheSelectionAndAnEmptyLogIsRefused) {
    QPlainTextEdit window;
    AttachLogWindow(&window);
    IOPrintLog();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "No text in log window to print");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IOPrintLog");
    EXPECT_TRUE(Dialogs().shownPrinterDialogs.isEmpty());

    const QStringList lines = {"Counting on spectrometer 3", "Beam current 30 nA",
                               "Stage at X 12.5"};
    window.setPlainText(lines.join('\n') + '\n');
    const struct {
        const char* name;
        bool selectLine2;
        QPrinter::PrintRange chosen;  // what the person leaves in the dialog
        bool printed;                 // OK or Cancel
        int options;
        QList<bool> linesPrinted;
    } cases[] = {
        {"no selection", false, QPrinter::AllPages, true, 264, {true, true, true}},
        {"the selection, as the dialog offers", true, QPrinter::Selection, true, 265,
         {false, true, false}},
        {"a selection, but All chosen", true, QPrinter::AllPages, true, 265, {true, true, true}},
        {"cancelled", true, QPrinter::Selection, false, 265, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextCursor cursor(window.document()->findBlockByNumber(1));
        if (c.selectLine2) cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        window.setTextCursor(cursor);
        const QString pdf = folder.filePath(QString("log%1.pdf").arg(++n));
        ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
        ProgramPrinter().setOutputFileName(pdf);
        ProgramPrinter().setPrintRange(c.chosen);
        Dialogs().resetScripted();
        Dialogs().printerAnswers.push_back(c.printed);
        IOPrintLog();
        EXPECT_EQ(Shell.ErrorFlag, !c.printed);
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
        ASSERT_EQ(Dialogs().shownPrinterDialogs.size(), 1);
        EXPECT_EQ(Dialogs().shownPrinterDialogs[0].options, c.options);
        EXPECT_FALSE(HourglassPointerShown());
        if (c.printed) {
            const QString printed = PrintedText(pdf);
            for (int line = 0; line < lines.size(); ++line)
                EXPECT_EQ(printed.contains(lines[line]), c.linesPrinted[line])
                    << lines[line].toStdString() << " in: " << printed.toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(pdf));
        }
    }
    ProgramPrinter().setPrintRange(QPrinter::AllPages);
    AttachLogWindow(nullptr);
}
