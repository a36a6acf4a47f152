/*
 * Tests IOGetHelpContextID, which reads a window's help number from a help context file in the
 * program folder, using the section named after the executable. SetUp resets the shared program
 * state and points Settings at a new temporary folder, so each test writes only the file it needs
 * before looking numbers up. The shared dialog record then shows whether a lookup raised a
 * message.
 */
#include "config/help_context.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/settings.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

class HelpContextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder_.isValid());
        // The trailing slash is needed because WriteHelpContextFile joins the file name straight
        // onto this folder.
        Settings.ApplicationDirectory = folder_.path() + "/";
        Settings.ExecutableName = "VELLOGRAPH";
    }
    void WriteHelpContextFile(const QByteArray& text, const QString& name = "QUORRAHLP.INI") {
        WriteFile(Settings.ApplicationDirectory + name, text);
    }

    QTemporaryDir folder_;
};

TEST_F(HelpContextTest, WithoutTheFileEveryWindowGetsOne) {
    for (const char* window : {"FormMAIN", "FormABOUT", "", "FormMSGBOXPASSWORD"})
        EXPECT_EQ(IOGetHelpContextID(window), 1) << window;
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(HelpContextTest, WindowsTakeTheirKeyElseTheMainWindowsNumber) {
    // The [SIBLING] entry is never used, because only the section matching the executable name is
    // read, and here that name matches despite its different letter case.
    WriteHelpContextFile(
        "[SIBLING]\r\nFormABOUT=7\r\n"
        "[Vellograph]\r\nFormMAIN=100\r\nformabout=110\r\nFormCHART=abc\r\n"
        "FormMOVE= 140 \r\nFormSTAGEMAP=\r\n");
    struct Case {
        QString window;
        int context;
    };
    // Traced: FormCHART=abc gives 0, while the empty FormSTAGEMAP value and unlisted names fall
    // back to FormMAIN's 100, and the blanks around 140 are ignored.
    const Case cases[] = {
        {"FormMAIN", 100},  {"FormABOUT", 110},      // keys and sections in any letter case
        {"FORMABOUT", 110}, {"FormRATEMETER", 100},  // not listed: the main window's
        {"", 100},          {"FormCHART", 0},        // a value that is no number reads as 0
        {"FormMOVE", 140},  {"FormSTAGEMAP", 100},   // an empty value counts as missing
    };
    for (const Case& c : cases)
        EXPECT_EQ(IOGetHelpContextID(c.window), c.context) << qPrintable(c.window);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(HelpContextTest, TheSectionIsNamedAfterTheExecutable) {
    WriteHelpContextFile("[VELLOGRAPH]\nFormMAIN=100\n[OTHER]\nFormMAIN=200\nFormABOUT=210\n");
    Settings.ExecutableName = "OTHER";
    EXPECT_EQ(IOGetHelpContextID("FormABOUT"), 210);
    // An executable with no section in the file gets the default 1.
    Settings.ExecutableName = "THIRD";
    EXPECT_EQ(IOGetHelpContextID("FormABOUT"), 1);
}

TEST_F(HelpContextTest, WithoutAMainWindowKeyTheBaseIsOne) {
    WriteHelpContextFile("[VELLOGRAPH]\nFormABOUT=110\n");
    EXPECT_EQ(IOGetHelpContextID("FormABOUT"), 110);
    EXPECT_EQ(IOGetHelpContextID("FormCHART"), 1);
}

TEST_F(HelpContextTest, FileNameInAnotherLetterCaseIsFound) {
    WriteHelpContextFile("[VELLOGRAPH]\nFormMAIN=100\n", "quorrahlp.ini");
    EXPECT_EQ(IOGetHelpContextID("FormABOUT"), 100);
}

// 70000 does not fit in 16 bits, so the lookup keeps the main window's 100 and sets ErrorFlag,
// with one critical message naming the key.
TEST_F(HelpContextTest, NumberBeyondSixteenBitsIsReportedAndTheBaseKept) {
    WriteHelpContextFile("[VELLOGRAPH]\nFormMAIN=100\nFormABOUT=70000\n");
    EXPECT_EQ(IOGetHelpContextID("FormABOUT"), 100);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "IOGetHelpContextID");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_TRUE(Dialogs().shownMessages[0].text.contains("FormABOUT"))
        << qPrintable(Dialogs().shownMessages[0].text);

    // After the record is reset, a valid lookup leaves ErrorFlag false, so the flag reflects only
    // the latest call.
    Dialogs().resetScripted();
    EXPECT_EQ(IOGetHelpContextID("FormMAIN"), 100);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

}  // namespace
