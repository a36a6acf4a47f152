#include "shell/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "config/settings.h"

void SetHelpContext(QWidget* window) {
    const int topic = HelpContextLookup ? HelpContextLookup(window->objectName()) : 1;
    window->setProperty("helpContextId", topic);
}

int HelpContext(const QWidget* window) {
    const QVariant topic = window->property("helpContextId");
    return topic.isValid() ? topic.toInt() : 1;
}

bool ShowHelp() {
    // the old help viewer's topics have no counterpart on Linux: the file opens at its start
    if (Settings.HelpFileName.isEmpty() || !QFileInfo::exists(Settings.HelpFileName)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Settings.HelpFileName));
}
