// Screenshots of every window of the program, for the docs: the program starts
// on a copy of the demo folder as a user's first start does, then opens each
// window the way a person does (menus, buttons) and saves what the screen
// shows. scripts/screenshots runs it under a virtual X server at scale 1 and 2.
//
//   vellograph-screenshots OUTPUT-FOLDER

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "app/command_line.h"
#include "app/program_folder.h"
#include "app/startup_wiring.h"
#include "config/password.h"
#include "shell/dialogs.h"

namespace {

QString output;
int failures = 0;

QWidget* Window(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

void Save(const QPixmap& picture, const QString& name) {
    const QString path = QDir(output).filePath(name + ".png");
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "screenshots: could not save %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// The window as it stands on the screen (frame included where a window
// manager draws one), or the widget itself.
void Shoot(const QString& name) {
    QWidget* w = Window(name);
    if (!w) {
        std::fprintf(stderr, "screenshots: no window %s is open\n", qPrintable(name));
        ++failures;
        return;
    }
    Save(w->grab(), name);
}

void ShootScreen(const QString& name) {
    Save(QGuiApplication::primaryScreen()->grabWindow(0), name);
}

void Trigger(const QString& window, const QString& action) {
    if (QWidget* w = Window(window))
        if (auto* a = w->findChild<QAction*>(action)) return a->trigger();
    std::fprintf(stderr, "screenshots: no %s in %s\n", qPrintable(action), qPrintable(window));
    ++failures;
}

void Click(const QString& window, const QString& button) {
    if (QWidget* w = Window(window))
        if (auto* b = w->findChild<QAbstractButton*>(button)) return b->click();
    std::fprintf(stderr, "screenshots: no %s in %s\n", qPrintable(button), qPrintable(window));
    ++failures;
}

// The steps, one after another with time between them for the windows to
// draw and the strip chart to record; a modal dialog's step runs in its loop.
struct Step {
    int afterMs;
    std::function<void()> run;
};

void RunSteps(QList<Step> steps) {
    if (steps.isEmpty()) return;
    const Step step = steps.takeFirst();
    QTimer::singleShot(step.afterMs, [step, steps] {
        step.run();
        RunSteps(steps);
    });
}

void CloseWindow(const QString& name) {
    if (QWidget* w = Window(name)) w->close();
}

void CloseModal(const QString& name) {
    if (auto* dialog = qobject_cast<QDialog*>(Window(name))) dialog->reject();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("vellograph");
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellograph-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    // absolute: the program makes its folder's parent the current folder at start
    output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(output);
    QTemporaryDir home;
    // a first start: a fresh program folder and nothing remembered
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("VELLOGRAPH_LOCK_FILE", home.filePath("vellograph.lock").toLocal8Bit());
    const QString folder = home.filePath("vellograph");
    QString error;
    const QString demo = BundledDemoFolder(QCoreApplication::applicationDirPath());
    if (demo.isEmpty() || !PrepareProgramFolder(folder, demo, error)) {
        std::fprintf(stderr, "screenshots: no demo folder to start on %s\n", qPrintable(error));
        return 1;
    }

    RunSteps({
        {4000, [] { ShootScreen("first-start"); Shoot("FormMAIN"); }},
        {0, [] { Click("FormCHART", "CommandStart"); }},
        {5000, [] { Shoot("FormSTATUSAUTO"); Shoot("FormCHART"); ShootScreen("recording"); }},
        {0, [] { Click("FormCHART", "CommandStop"); }},
        {500, [] { Trigger("FormMAIN", "menuRateMeter"); }},
        {3000, [] { Shoot("FormRATEMETER"); }},
        {0, [] { CloseWindow("FormRATEMETER"); }},
        {500, [] { Trigger("FormMAIN", "menuMove"); }},
        {1500, [] { Shoot("FormMOVE"); Click("FormMOVE", "CommandStage"); }},
        {2500, [] { Shoot("FormSTAGEMAP"); ShootScreen("move-and-stage-map"); }},
        {0, [] { CloseWindow("FormSTAGEMAP"); Click("FormMOVE", "CommandPositions"); }},
        {2000, [] { Shoot("FormPOSITION"); }},
        // the editor is modal: its steps run inside its own loop
        {0, [] {
             QTimer::singleShot(1500, [] { Shoot("FormPOSEDIT"); CloseModal("FormPOSEDIT"); });
             Click("FormPOSITION", "CommandEdit");
         }},
        // the password window a TCP instrument's start asks with, a password typed
        {500, [] {
             QTimer::singleShot(1000, [] {
                 if (QWidget* w = Window("FormMSGBOXPASSWORD"))
                     if (auto* entry = w->findChild<QLineEdit*>("TextPassword"))
                         entry->insert("probe-pw");
                 QTimer::singleShot(300, [] {
                     Shoot("FormMSGBOXPASSWORD");
                     CloseModal("FormMSGBOXPASSWORD");
                 });
             });
             DialogService::instance().passwordDialog(FormMSGBOXPASSWORD());
         }},
        {500, [] {
             QTimer::singleShot(1000, [] { Shoot("FormABOUT"); CloseModal("FormABOUT"); });
             Trigger("FormMAIN", "menuAbout");
         }},
        {500, [] { CloseWindow("FormMAIN"); }},
    });

    CommandLine commandLine;
    commandLine.programDirectory = folder;
    const int exitCode = RunProgram(commandLine);
    return failures > 0 ? 1 : exitCode;
}
