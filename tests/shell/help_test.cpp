// F1 and the Help menu open the user guide at the window's section.

#include "shell/help.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "config/settings.h"
#include "shell/form_main.h"
#include "test_support.h"
#include "url_catcher.h"

namespace {

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        HelpProblemReported = false;
        ASSERT_TRUE(folder.isValid());
        Settings.ApplicationDirectory = folder.path() + "/";
        guide = folder.filePath("guide/index.html");
    }
    void TearDown() override { HelpProblemReported = false; }

    bool writeGuide() {
        QDir().mkpath(folder.filePath("guide"));
        QFile file(guide);
        return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
    }

    QTemporaryDir folder;
    QString guide;
    UrlCatcher browser;
};

}  // namespace

// The guide comes with the program and names a section after every window.
TEST_F(HelpTest, TheGuideBesideTheProgramHasASectionForEveryWindow) {
    QFile file(UserGuidePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << UserGuidePath().toStdString();
    const QByteArray html = file.readAll();
    for (const char* window : {"FormMAIN", "FormCHART", "FormSTATUSAUTO", "FormRATEMETER",
                               "FormMOVE", "FormSTAGEMAP", "FormPOSITION", "FormPOSEDIT",
                               "FormMSGBOXPASSWORD", "FormABOUT"})
        EXPECT_TRUE(html.contains(QByteArray("id=\"") + window + "\"")) << window;
}

// F1 opens the section of the window it is pressed in, also in a modal dialog
// and in a control that is not the window itself; the Help menu opens the
// guide from its start.
TEST_F(HelpTest, F1OpensTheSectionOfTheWindowItIsPressedIn) {
    ASSERT_TRUE(writeGuide());
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(folder.filePath("lock")));
    Settings.HelpFileName = guide;
    main.show();
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toLocalFile(), guide);
    EXPECT_EQ(browser.urls[0].fragment(), "FormMAIN");

    main.findChild<QAction*>("menuHelpOn")->trigger();
    ASSERT_EQ(browser.urls.size(), 2);
    EXPECT_EQ(browser.urls[1], QUrl::fromLocalFile(guide));

    // a modal dialog of the program, which blocks the main window: F1 on a
    // text box in it
    QDialog dialog(&main);
    dialog.setObjectName("FormPOSEDIT");
    dialog.setModal(true);
    auto* text = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(text);
    dialog.show();
    ASSERT_TRUE(QApplication::activeModalWidget() == &dialog);
    QTest::keyClick(text, Qt::Key_F1);
    dialog.reject();
    ASSERT_EQ(browser.urls.size(), 3);
    EXPECT_EQ(browser.urls[2].fragment(), "FormPOSEDIT");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// A missing guide is said once; F1 goes on working, and opens the guide once
// it is there.
TEST_F(HelpTest, AfterTheMissingGuideMessageF1StillWorks) {
    FormMAIN main{MainWindowLinks{}};
    ASSERT_TRUE(main.FormLoad(folder.filePath("lock")));
    Settings.HelpFileName = guide;
    main.show();
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "The user guide index.html was not found in " + folder.filePath("guide"));
    EXPECT_TRUE(browser.urls.isEmpty());

    ASSERT_TRUE(writeGuide());
    QTest::keyClick(main.TextLog, Qt::Key_F1);
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].fragment(), "FormMAIN");
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);
}
