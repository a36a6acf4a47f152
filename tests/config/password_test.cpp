/*
 * Tests `PasswordLoad`, which shows a password window, trims the answer and stores it in the
 * caller's string and in `Password.EnteredPassword`; Cancel leaves both and sets `Shell.ErrorFlag`
 * without a message. Most cases use the scripted dialog service, which records each window request
 * and returns preset answers. `PasswordWindowTest` instead runs the real Qt window, polling with a
 * timer for the window to appear while `PasswordLoad` blocks, then types and presses keys as a
 * user would. Each test expects the hourglass pointer to be back after the call.
 */
#include "config/password.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

// The window's prompt is compared character for character, blanks included.
const QString kPrompt =
    "A password is required to make the TCP/IP instrument connection. Please enter it in the "
    "field below. Note that this password will not be saved. However, if you prefer to not enter "
    "the passwrod each time, it may be specified in the TARNIVEX.INI file. See the [hardware] "
    "section for more  information.";

class PasswordTest : public ::testing::Test {
  protected:
    // The application directory is the temporary folder, so the help file written by a test and
    // every file the code writes land there. The hourglass is set first because each test checks
    // that the call restores it.
    void SetUp() override {
        ResetProgramState();
        Password = PasswordState{};
        ASSERT_TRUE(folder_.isValid());
        Settings.ApplicationDirectory = folder_.path() + "/";
        // the start-up shows the hourglass while it opens the interface
        SetHourglassPointer();
    }
    // The pointer and the scripted answers and records are reset so the next test starts clean.
    void TearDown() override {
        SetDefaultPointer();
        DialogService::instance().resetScripted();
    }

    QTemporaryDir folder_;
};

TEST_F(PasswordTest, AnswersOfTheWindow) {
    struct Case {
        const char* what;
        std::optional<QString> typed;  // nullopt: Cancel
        QString text;                  // the caller's text afterwards
        bool errorFlag;
    };
    // Only spaces are trimmed, since tabs survive, and an empty or all-blank entry is still an
    // accepted answer with no error.
    const Case cases[] = {
        {"typed", QString("s3cret"), "s3cret", false},
        {"surrounding blanks dropped", QString("  s3 cret  "), "s3 cret", false},
        {"empty field accepted", QString(""), "", false},
        {"blanks only", QString("    "), "", false},
        {"tabs are part of it", QString("\tpw\t"), "\tpw\t", false},
        {"cancelled", std::nullopt, "unchanged", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs().resetScripted();
        // Each entry answers one window in order; nullopt stands for Cancel.
        Dialogs().passwordAnswers = {c.typed};
        Shell.ErrorFlag = false;
        QString text = "unchanged";
        PasswordLoad(text);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(Shell.ErrorFlag, c.errorFlag);
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty());  // Cancel too ends silently
        EXPECT_EQ(Dialogs().shownPasswordDialogs.size(), 1);
        EXPECT_TRUE(HourglassPointerShown());
    }
}

TEST_F(PasswordTest, CancelKeepsThePasswordAcceptedBefore) {
    // The first window is answered with " first " and the second is cancelled, so the later call
    // must leave the stored "first" alone.
    Dialogs().passwordAnswers = {QString(" first "), std::nullopt};
    QString text;
    PasswordLoad(text);
    EXPECT_EQ(Password.EnteredPassword, "first");
    QString again = "kept";
    PasswordLoad(again);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(again, "kept");
    EXPECT_EQ(Password.EnteredPassword, "first");
}

TEST_F(PasswordTest, WindowIsShownAsDesignedWithItsHelpContext) {
    // The help file maps each window name to a context id, so the window is expected to carry 130.
    WriteFile(Settings.ApplicationDirectory + "QUORRAHLP.INI",
              "[VELLOGRAPH]\r\nFormMAIN=100\r\nFormMSGBOXPASSWORD=130\r\n");
    Dialogs().passwordAnswers = {QString("pw")};
    QString text;
    PasswordLoad(text);
    ASSERT_EQ(Dialogs().shownPasswordDialogs.size(), 1);
    const PasswordDialogRequest& shown = Dialogs().shownPasswordDialogs[0];
    EXPECT_EQ(shown.windowName, "FormMSGBOXPASSWORD");
    EXPECT_EQ(shown.caption, "Password Required");
    EXPECT_EQ(shown.prompt, kPrompt);
    // These are the design size in twips.
    EXPECT_EQ(shown.widthTwips, 4680);
    EXPECT_EQ(shown.heightTwips, 1890);
    EXPECT_EQ(shown.helpContextId, 130);
}

TEST_F(PasswordTest, NonInteractiveRunCancels) {
    // No user can answer in this mode, so the call ends as if cancelled.
    Dialogs().mode = DialogMode::NonInteractive;
    QString text = "unchanged";
    PasswordLoad(text);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(text, "unchanged");
}

// Debug mode must not put the typed password into a message or into any file under the application
// directory, which is searched recursively for its Latin-1 bytes.
TEST_F(PasswordTest, PasswordGoesToNoFileAndNoMessageInDebugMode) {
    Shell.DebugMode = true;
    const QString secret = "Zq7-unique-password";
    Dialogs().passwordAnswers = {" " + secret + " "};
    QString text;
    PasswordLoad(text);
    ASSERT_EQ(text, secret);
    for (const ShownMessage& message : Dialogs().shownMessages)
        EXPECT_FALSE(message.text.contains(secret));
    QDirIterator files(folder_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) EXPECT_FALSE(ReadFile(files.next()).contains(secret.toLatin1()));
}

// The real window, driven as a user would: the test finds it by name once it
// is on the screen, checks it, types and presses a button.
class PasswordWindowTest : public PasswordTest {
  protected:
    // Runs `user` on the password window once it is shown; any dialog still
    // open afterwards is rejected so that a failing check cannot hang the test.
    void WhenShown(std::function<void(QDialog&)> user) {
        // The timer is parented to the application, not to the test, and it polls every 10 ms.
        // After 500 empty polls, about 5 seconds, it deletes itself, so a window that never opens
        // does not leave it running.
        auto* poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [this, poll, user] {
            QDialog* dialog = ShownDialog();
            if (!dialog) {
                if (++polls_ > 500) poll->deleteLater();
                return;
            }
            poll->stop();
            poll->deleteLater();
            // The pointer is sampled while the window is up. The member starts as true, so a
            // window that never appeared fails the check that expects false.
            pointerDuringDialog_ = HourglassPointerShown();
            user(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        poll->start();
    }

    // The active modal widget is tried first; failing that, any visible top-level dialog is taken.
    static QDialog* ShownDialog() {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return modal;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    int polls_ = 0;
    bool pointerDuringDialog_ = true;
};

TEST_F(PasswordWindowTest, OkTakesTheTypedTextTrimmed) {
    Dialogs().mode = DialogMode::Interactive;
    WhenShown([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "FormMSGBOXPASSWORD");
        EXPECT_EQ(dialog.windowTitle(), "Password Required");
        // No help file is written in this test, and the window carries context 1.
        EXPECT_EQ(dialog.property("helpContextId").toInt(), 1);
        auto* label = dialog.findChild<QLabel*>("Label1");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), kPrompt);
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
        auto* entry = dialog.findChild<QLineEdit*>("TextPassword");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
        auto* ok = dialog.findChild<QPushButton*>("Command1");
        auto* cancel = dialog.findChild<QPushButton*>("Command2");
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(ReadCaption(ok), "OK");
        EXPECT_EQ(ReadCaption(cancel), "Cancel");
        // the design size of 4680 x 1890 twips is the least it has
        const double pixelsPerTwip = dialog.logicalDpiX() / 1440.0;
        EXPECT_GE(dialog.width(), static_cast<int>(4680 * pixelsPerTwip));
        EXPECT_GE(dialog.height(), static_cast<int>(1890 * pixelsPerTwip));
        entry->setText("  typed in  ");
        ok->click();
    });
    QString text;
    PasswordLoad(text);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(text, "typed in");
    EXPECT_FALSE(pointerDuringDialog_);
    EXPECT_TRUE(HourglassPointerShown());
}

// Cancel, Escape and the close box (Alt+F4 alike) all end the window the same way.
TEST_F(PasswordWindowTest, EveryWayOutButOkCancelsWithoutAMessage) {
    const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
        {"Cancel", [](QDialog& d) { d.findChild<QPushButton*>("Command2")->click(); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](QDialog& d) { PressCloseBox(d); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        Dialogs().resetScripted();
        Dialogs().mode = DialogMode::Interactive;
        // The poll budget is a member, so it starts again for each way out.
        polls_ = 0;
        bool closed = false;
        // The init-capture copies the function out of the structured binding so the lambda holds
        // its own copy.
        WhenShown([&, leave = leave](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("TextPassword")->setText("not taken");
            leave(dialog);
            // This is read right after the action and before the cleanup reject in `WhenShown`, so
            // it proves that this way itself closed the window.
            closed = !dialog.isVisible();
        });
        QString text = "unchanged";
        PasswordLoad(text);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(text, "unchanged");
        // The text typed before leaving is never stored.
        EXPECT_TRUE(Password.EnteredPassword.isEmpty());
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    }
}

}  // namespace
