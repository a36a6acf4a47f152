#pragma once
// The program started inside the test process on a program folder, as a
// person starts it, with a configuration home and an instance lock of its own
// beside the folder. What the person does runs once the event loop turns;
// then the windows it left open are closed, which ends the program. Messages
// a scenario wants to read back are recorded once it switches the dialogs to
// scripted mode; they are reset after the run.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <functional>

#include "app/command_line.h"
#include "app/startup_wiring.h"
#include "shell/dialogs.h"

// The top-level window `name` when it is shown.
inline QWidget* ShownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Runs the program on `folder` while `person` acts; returns its exit code.
inline int RunProgramInProcess(const QString& folder, const std::function<void()>& person) {
    const QDir beside = QFileInfo(folder).absoluteDir();
    qputenv("XDG_CONFIG_HOME", beside.filePath("config").toLocal8Bit());
    qputenv("VELLOGRAPH_LOCK_FILE", beside.filePath("vellograph.lock").toLocal8Bit());
    QTimer::singleShot(0, [&person] {
        person();
        for (const char* name : {"FormMOVE", "FormMAIN"})
            if (QWidget* w = ShownWindow(name)) w->close();
    });
    CommandLine commandLine;
    commandLine.programDirectory = folder;
    const int exitCode = RunProgram(commandLine);
    DialogService::instance().resetScripted();
    return exitCode;
}
