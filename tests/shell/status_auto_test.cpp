#include "shell/status_auto.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "config/settings.h"
#include "test_support.h"

TEST(StatusAuto, PauseContinueAndCancelSetTheFlagsWithoutAsking) {
    ResetProgramState();
    FormSTATUSAUTO status;
    EXPECT_EQ(status.windowTitle(), "Automation Status");
    status.show();
    EXPECT_EQ(ReadCaption(status.Command2), "Pause");

    status.Command2->click();
    EXPECT_TRUE(Shell.AutomationPaused);
    EXPECT_EQ(ReadCaption(status.Command2), "Continue");
    status.Command2->click();
    EXPECT_FALSE(Shell.AutomationPaused);
    EXPECT_EQ(ReadCaption(status.Command2), "Pause");

    Shell.HardwareBusy = true;
    Shell.AutomationPaused = true;
    status.Command1->click();
    EXPECT_TRUE(Shell.CancelRequested);
    EXPECT_FALSE(Shell.HardwareBusy);
    EXPECT_FALSE(Shell.AutomationPaused);

    // activation clears a cancel and shows the state of the pause
    Shell.AutomationPaused = true;
    status.FormActivate();
    EXPECT_FALSE(Shell.CancelRequested);
    EXPECT_EQ(ReadCaption(status.Command2), "Continue");

    QTest::keyClick(&status, Qt::Key_Escape);
    EXPECT_TRUE(Shell.CancelRequested);
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// Only the user's close box (or Alt+F4) asks; the program hides the window itself.
TEST(StatusAuto, TheUserClosingItDuringAMoveIsAskedFirst) {
    ResetProgramState();
    FormSTATUSAUTO status;
    status.show();
    PressCloseBox(status);  // nothing running: no question
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());

    Shell.MoveInProgress = true;
    status.show();
    Dialogs().messageAnswers = {MsgBox::No};
    PressCloseBox(status);
    EXPECT_TRUE(status.isVisible());
    EXPECT_FALSE(Shell.CancelRequested);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Are you sure you want to cancel the current automation action?");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "StatusAuto");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, 32 + 4 + 256);

    Dialogs().messageAnswers = {MsgBox::Yes};
    PressCloseBox(status);
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(Shell.CancelRequested);

    // the move ending closes it without a question
    status.show();
    status.close();
    EXPECT_FALSE(status.isVisible());
    EXPECT_EQ(Dialogs().shownMessages.size(), 2);
}

// The window takes the focus when it appears, so Escape cancels at once,
// without a click into it first; StatusAlwaysOnTop keeps it above the rest.
TEST(StatusAuto, ShownItTakesTheFocusSoEscapeCancelsAtOnce) {
    for (const bool onTop : {false, true}) {
        ResetProgramState();
        Settings.StatusAlwaysOnTop = onTop;
        QWidget other;  // where the user was working
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

        FormSTATUSAUTO status;
        EXPECT_EQ(status.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        status.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&status)) << onTop;
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->window(), &status);
        EXPECT_FALSE(Shell.CancelRequested);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(Shell.CancelRequested) << onTop;
        EXPECT_TRUE(status.isVisible());
    }
}
