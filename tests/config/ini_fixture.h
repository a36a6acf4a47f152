#pragma once
// A program folder in a temporary directory with a user data folder and a
// configuration file written by the test, and the messages InitINI showed.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "config/init_ini.h"
#include "config/settings.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "test_support.h"

class IniFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Log = LogState{};
        InitApplyLogFontHook = nullptr;
        ASSERT_TRUE(folder.isValid());
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.IniFileName = folder.filePath("TARNIVEX.INI");
        QDir(folder.path()).mkdir("UserData");
    }
    void TearDown() override { InitApplyLogFontHook = nullptr; }

    // Writes the file (CR LF line ends, as the shared installation does) and reads it.
    void Read(const QByteArray& lines) {
        QByteArray text = lines;
        text.replace("\n", "\r\n");
        WriteFile(Settings.IniFileName, text);
        Shell.ErrorFlag = false;
        Dialogs().shownMessages.clear();
        InitINI();
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const ShownMessage& m : Dialogs().shownMessages) texts << m.text;
        return texts;
    }

    QString Path() const { return Settings.IniFileName; }

    QTemporaryDir folder;
};
