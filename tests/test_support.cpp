#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/shell_state.h"

void ResetProgramState() {
    Shell = ShellState{};
    Settings = ConfigSettings{};
    DialogService::instance().resetScripted();
    Clock::useSystem();
}

DialogService& Dialogs() { return DialogService::instance(); }

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
