/*
 * Keeps each window's help topic as a Qt property, works out which section of the user guide
 * belongs to a window, and opens Settings.HelpFileName at that section through the desktop's URL
 * handler. F1 is caught by a single application-wide event filter rather than by per-window
 * shortcuts. The filter picks the window the key came from and calls ShowHelp, which reports a
 * missing guide or a failed open only once per run through HelpProblemReported.
 */
#include "shell/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

#include "config/settings.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"

void SetHelpContext(QWidget* window) {
    // With no lookup set, every window gets topic 1, the same default HelpContext returns for a
    // window without the property.
    const int topic = HelpContextLookup ? HelpContextLookup(window->objectName()) : 1;
    window->setProperty("helpContextId", topic);
}

int HelpContext(const QWidget* window) {
    const QVariant topic = window->property("helpContextId");
    return topic.isValid() ? topic.toInt() : 1;
}

QString UserGuidePath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/vellograph/guide/index.html"));
}

QString HelpSection(const QWidget* window) {
    // a window's own name, or that of the program's window it belongs to
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        const QWidget* top = w->window();
        if (top->objectName().startsWith(QLatin1String("Form"))) return top->objectName();
        w = top;
    }
    return QStringLiteral("FormMAIN");
}

QUrl HelpUrl(const QWidget* window) {
    QUrl url = QUrl::fromLocalFile(Settings.HelpFileName);
    if (window) url.setFragment(HelpSection(window));
    return url;
}

bool ShowHelp(const QWidget* window) {
    const QString& path = Settings.HelpFileName;
    QString problem;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        problem = "The user guide " + QFileInfo(path).fileName() + " was not found in " +
                  QFileInfo(path).absolutePath();
    } else if (!QDesktopServices::openUrl(HelpUrl(window))) {
        problem = "No browser could open the user guide " + path;
    }
    if (problem.isEmpty()) return true;
    // said once: every F1 after it would bring the same box
    if (!HelpProblemReported) {
        HelpProblemReported = true;
        IOMsgBox(problem, MsgBox::Exclamation, "Help");
    }
    return false;
}

namespace {

class HelpKeyFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain F1 is taken. Returning true stops the key there, so controls that would
        // keep F1 for themselves never see it.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        // the window the key was pressed in; a menu popup belongs to the active window
        QWidget* window = widget->window();
        if (window->windowType() == Qt::Popup && QApplication::activeWindow())
            window = QApplication::activeWindow();
        ShowHelp(window);
        return true;
    }
};

}  // namespace

void InstallHelpKey() {
    // The static pointer turns later calls into no-ops, and the application object owns the filter
    // as its Qt parent.
    static HelpKeyFilter* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new HelpKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}
