#include "shell/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include "config/settings.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"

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
    const QString& path = Settings.HelpFileName;
    QString problem;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        problem = "The help file " + QFileInfo(path).fileName() + " was not found in " +
                  QFileInfo(path).absolutePath();
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        problem = "No viewer could open the help file " + path;
    }
    if (problem.isEmpty()) return true;
    // said once: every F1 after it would bring the same box
    if (!HelpProblemReported) {
        HelpProblemReported = true;
        IOMsgBox(problem, MsgBox::Exclamation, "Help");
    }
    return false;
}
