// A signal while a message box waits for a person: here the start-up's
// message that a DCX folder names no motion-controller library. The box takes
// its default answer, what the ending has to say goes to standard error
// instead of boxes of its own, and the program ends on the one signal. A box
// opened by the ending used to wait for ever, and every further SIGTERM was
// passed over as an ending already under way.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

#include "folder_maker.h"
#include "program_folder.h"
#include "program_in_process.h"
#include "pump.h"
#include "test_support.h"

TEST(SignalDuringAMessage, TheBoxIsAnsweredAndNoOtherBoxWaits) {
    QTemporaryDir home;
    const QString folder = home.filePath("dcx");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(1, folder, {}, error)) << error.toStdString();
    QString ini;
    const QString iniPath = ProgramFolderFile(folder, "TARNIVEX.INI");
    ASSERT_TRUE(ReadProgramFolderText(iniPath, ini, error)) << error.toStdString();
    SetConfigurationKey(ini, "Libraries", "MotionController", "");
    ASSERT_TRUE(WriteProgramFolderText(iniPath, ini, error)) << error.toStdString();

    // what a person at the screen would see: the first box, on which the
    // signal comes, and every box after it (answered here, as a person would
    // have to, so that the old fault ends the test instead of hanging it)
    QString firstBox;
    QStringList boxesAfterTheSignal;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (firstBox.isEmpty()) {
            firstBox = box->windowTitle() + ": " + box->text();
            ::raise(SIGTERM);
            return;
        }
        boxesAfterTheSignal << box->windowTitle() + ": " + box->text();
        if (box->defaultButton())
            box->defaultButton()->click();
        else
            box->reject();
    });
    watcher.start();
    // the start-up runs when the main window first activates
    RunProgramInProcess(folder, [&] {
        PumpUntil([&] { return !firstBox.isEmpty() && !QApplication::activeModalWidget(); },
                  30000);
    });
    watcher.stop();

    EXPECT_TRUE(firstBox.contains("MotionController")) << firstBox.toStdString();
    EXPECT_EQ(boxesAfterTheSignal.join("\n").toStdString(), "");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
