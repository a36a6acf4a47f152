#include "shell/status_auto.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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

// Nine motors' steps fill several lines: each line begins with a motor's
// number and holds its step whole ("5 Wait Move Crystal Flip,"), as a person
// reads the window; no line begins with the end of a step's name.
TEST(StatusAuto, StepsWrapBetweenPhrasesOnly) {
    ResetProgramState();
    FormSTATUSAUTO& status = StatusAutoWindow();
    status.show();
    QString phrases;
    for (int motor = 1; motor <= 9; ++motor)
        phrases += " " + QString::number(motor) +
                   (motor % 2 ? " Wait Move Crystal Flip, " : " Start On Count, ");
    StatusAutoShowSteps(phrases);
    EXPECT_EQ(ReadLabel(status.Label1), phrases);

    // the lines the label breaks its text into, at its width and font
    QLabel* label = status.Label1;
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    document.setPlainText(label->text());
    document.setTextWidth(label->contentsRect().width() - 2 * label->margin());
    document.size();  // lays the text out
    QTextLayout* layout = document.firstBlock().layout();
    ASSERT_GT(layout->lineCount(), 1) << "nine steps take more than one line";
    const QRegularExpression whole(R"(^\d (Wait Move Crystal Flip|Start On Count)(, \d (Wait Move Crystal Flip|Start On Count))*,?$)");
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QString text = label->text().mid(line.textStart(), line.textLength());
        text.replace(QChar(0x00A0), u' ');
        text = text.simplified();
        EXPECT_TRUE(whole.match(text).hasMatch()) << "line " << i << ": " << qPrintable(text);
    }
    status.hide();
}
