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
#include <QMouseEvent>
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
#include "motion/form_stagemap.h"
#include "motion/move_state.h"
#include "shell/shell_state.h"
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
    // the step waits for the move a step before it started to end first
    bool afterMove = false;
};

// Runs `then` once no move runs or ends any more (looked at every 200 ms).
void WhenMoveEnded(std::function<void()> then) {
    if (!Shell.MoveInProgress && !Move.MoveEnding) return then();
    QTimer::singleShot(200, [then] { WhenMoveEnded(then); });
}

void RunSteps(QList<Step> steps) {
    if (steps.isEmpty()) return;
    const Step step = steps.takeFirst();
    auto later = [step, steps] {
        QTimer::singleShot(step.afterMs, [step, steps] {
            step.run();
            RunSteps(steps);
        });
    };
    if (step.afterMove) return WhenMoveEnded(later);
    later();
}

// A click on the stage map's picture at a fraction of its width and height,
// which moves the stage there.
void ClickStageMap(double across, double down) {
    auto* map = qobject_cast<FormSTAGEMAP*>(Window("FormSTAGEMAP"));
    if (!map) {
        std::fprintf(stderr, "screenshots: the stage map is not open\n");
        ++failures;
        return;
    }
    const QRect area = map->PictureArea();
    const QPointF at(area.x() + across * area.width(), area.y() + down * area.height());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, map->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(map, &event);
    }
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
        {1500, [] { Click("FormMOVE", "CommandStage"); }},
        // a few moves on the map, so that the pictures show where markers were
        {2500, [] { ClickStageMap(0.2, 0.3); }},
        {500, [] { ClickStageMap(0.75, 0.7); }, true},
        {500, [] { ClickStageMap(0.5, 0.45); }, true},
        // the marker is drawn every second
        {1500, [] {
             Shoot("FormMOVE");
             Shoot("FormSTAGEMAP");
             ShootScreen("move-and-stage-map");
         }, true},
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
