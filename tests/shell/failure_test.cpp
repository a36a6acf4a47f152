/*
 * Tests the failure convention. RunProcedure runs a body, returns its value and clears ErrorFlag
 * on success. On a RuntimeFailure it catches it, shows one critical message titled with the
 * procedure name and sets ErrorFlag. Callers check ErrorFlag after each call and stop, as
 * CallerOfTwo does. The same file checks how the dialog service picks default and scripted
 * answers.
 */
#include "shell/failure.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

int ParseOrFail(const QString& text) {
    return RunProcedure("ParseOrFail", [&] {
        bool ok = false;
        const int v = text.toInt(&ok);
        // Non-numeric text makes the body throw; the caller sees only ErrorFlag and the message,
        // never the exception.
        if (!ok) throw RuntimeFailure("Type mismatch");
        return v;
    });
}

void CallerOfTwo(QStringList& trail) {
    Shell.ErrorFlag = false;
    ParseOrFail("x");
    if (Shell.ErrorFlag) return;
    trail << "not reached";
}

}  // namespace

TEST(FailureConvention, RuntimeFailureShowsOneCriticalMessageTitledWithTheProcedure) {
    ResetProgramState();
    QStringList trail;
    CallerOfTwo(trail);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_TRUE(trail.isEmpty());
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "ParseOrFail");
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Type mismatch");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
}

TEST(FailureConvention, SuccessClearsAStaleErrorFlagAndReturnsTheValue) {
    ResetProgramState();
    // The flag is set beforehand to show that a successful run clears it.
    Shell.ErrorFlag = true;
    EXPECT_EQ(ParseOrFail("42"), 42);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST(FailureConvention, DetectedFailureUsesTheExclamationIcon) {
    ResetProgramState();
    Shell.MessageText = "Invalid motor number";
    // ReportMessageText takes its text from Shell.MessageText and its title from the argument.
    ReportMessageText("MiscMotorInBounds");
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscMotorInBounds");
}

TEST(DialogService, DefaultAnswersFollowTheDefaultButton) {
    struct Case {
        int buttons;
        int answer;
    };
    const Case cases[] = {
        {MsgBox::Exclamation, MsgBox::Ok},
        {MsgBox::Question + MsgBox::YesNo, MsgBox::Yes},
        {MsgBox::Question + MsgBox::YesNo + MsgBox::DefaultButton2, MsgBox::No},
        {MsgBox::Question + MsgBox::YesNoCancel + MsgBox::DefaultButton2, MsgBox::No},
        {MsgBox::Question + MsgBox::YesNoCancel, MsgBox::Yes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogService::defaultAnswer(c.buttons), c.answer) << c.buttons;
}

TEST(DialogService, ScriptedAnswersAreUsedInOrderThenDefaults) {
    ResetProgramState();
    // The one scripted answer, Cancel, serves the first box. The second finds the queue empty and
    // gets the default for its buttons, No. Both boxes are recorded.
    Dialogs().messageAnswers = {MsgBox::Cancel};
    EXPECT_EQ(IOMsgBox("q1", 35, "T"), MsgBox::Cancel);
    EXPECT_EQ(IOMsgBox("q2", 35 + 256, "T"), MsgBox::No);
    EXPECT_EQ(Dialogs().shownMessages.size(), 2);
}
