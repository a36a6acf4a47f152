#include "shell/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "config/settings.h"
#include "shell/log.h"
#include "test_support.h"

namespace {

// Plays the person at the screen: types `typed` into the first file dialog
// and presses Enter; a message box that shows up is noted and closed, so a
// test fails instead of waiting for someone forever.
class Person {
  public:
    explicit Person(QString typed) : typed_(std::move(typed)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    QStringList messages;

  private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !typed_.isEmpty()) {
            auto* entry = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!entry || !entry->isVisible()) return;
            entry->setFocus();
            entry->selectAll();  // over the name the dialog suggests
            QTest::keyClicks(entry, typed_);
            typed_.clear();
            QTest::keyClick(entry, Qt::Key_Return);
        }
    }
    QString typed_;
    QTimer timer_;
};

}  // namespace

// The old common dialog added the default extension to a name typed without
// one; "run" in Save To Disk Log is run.OUT, not the extension warning.
TEST(DialogService, ANameTypedWithoutAnExtensionGetsTheDefaultOne) {
    ResetProgramState();
    Log = LogState{};
    QTemporaryDir folder;
    Settings.UserDataDirectory = folder.path();
    Dialogs().mode = DialogMode::Interactive;
    {
        Person person("run");
        IOOpenOUTFile();
        EXPECT_EQ(person.messages, QStringList());
    }
    Dialogs().mode = DialogMode::Scripted;
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Log.SaveToDiskLog);
    EXPECT_EQ(Log.DiskLogFileName, QFileInfo(folder.filePath("run.OUT")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("run.OUT")));
    IOCloseOUTFile();
}

// Only the tests' scripted mode keeps a record of what was shown: a week-long
// run with a person or a script in front would keep every message otherwise.
TEST(DialogService, OnlyScriptedModeRecordsWhatWasShown) {
    ResetProgramState();
    DialogService& service = Dialogs();
    service.mode = DialogMode::NonInteractive;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.messageBox(
                      "text", MsgBox::Question + MsgBox::YesNo + MsgBox::DefaultButton2, "Title"),
                  MsgBox::No);
    FileDialogRequest request;
    request.defaultExtension = "OUT";
    EXPECT_FALSE(service.fileDialog(request));
    EXPECT_FALSE(service.passwordDialog(PasswordDialogRequest{}));
    EXPECT_TRUE(service.shownMessages.isEmpty());
    EXPECT_TRUE(service.shownFileDialogs.isEmpty());
    EXPECT_TRUE(service.shownPasswordDialogs.isEmpty());

    service.mode = DialogMode::Scripted;
    service.messageBox("text", MsgBox::Information, "Title");
    ASSERT_EQ(service.shownMessages.size(), 1);
    EXPECT_EQ(service.shownMessages[0].answer, MsgBox::Ok);
}
