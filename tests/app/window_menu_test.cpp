// The main window's Window menu in the program started on the demo folder:
// Window > Strip Chart and Window > Move bring their window before the user,
// whether it was minimised, behind another window or closed, and a window the
// user maximised stays so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <functional>

#include "menus.h"
#include "motion/form_move.h"
#include "program_in_process.h"
#include "program_runs.h"
#include "pump.h"
#include "test_support.h"

namespace {

QWidget* TopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name) return w;
    return nullptr;
}

struct PutAway {
    const char* how;
    std::function<void(QWidget& window, QWidget& other)> putAway;
    bool maximised;  // what the window was before it was put away
};

// What a person sees of the window after choosing its item.
struct Seen {
    QString how;
    bool shown = false, minimised = true, maximised = false, active = false;
};

// Puts `name` away each way, then chooses Window > `item`; `other` is a
// window to put in front of it.
void ChooseEachWay(const QString& name, const char* item, const std::function<QWidget*()>& other,
                   QList<Seen>& seen) {
    ASSERT_TRUE(PumpUntil(
        [] { return TopLevel("FormMAIN") && TopLevel("FormCHART") &&
                    TopLevel("FormCHART")->isVisible(); },
        30000));
    auto* main = qobject_cast<QMainWindow*>(TopLevel("FormMAIN"));
    ASSERT_TRUE(main);
    ChooseMenuItem(*main, "menuWindow", item);  // the window exists from now on
    QWidget* window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = TopLevel(name)) != nullptr; }, 3000));
    const QList<PutAway> cases = {
        {"minimised", [](QWidget& w, QWidget&) { w.showMinimized(); }, false},
        {"behind another window",
         [](QWidget&, QWidget& o) {
             o.show();
             o.raise();
             o.activateWindow();
             PumpUntil([&o] { return QApplication::activeWindow() == &o; }, 3000);
         },
         false},
        {"closed", [](QWidget& w, QWidget&) { w.close(); }, false},
        {"maximised, then minimised", [](QWidget& w, QWidget&) { w.showMinimized(); }, true},
    };
    for (const PutAway& c : cases) {
        // each case from the window as the person left it
        if (c.maximised)
            window->showMaximized();
        else
            window->showNormal();
        c.putAway(*window, *other());
        main->activateWindow();
        PumpUntil([&] { return QApplication::activeWindow() == main; }, 3000);
        ChooseMenuItem(*main, "menuWindow", item);
        PumpUntil([&] { return QApplication::activeWindow() == window; }, 3000);
        seen.append({c.how, window->isVisible(), window->isMinimized(), window->isMaximized(),
                     QApplication::activeWindow() == window});
    }
}

// Starts the program on a copy of the demo folder and does ChooseEachWay there;
// what the person saw each time.
QList<Seen> SeenInTheProgram(const QString& name, const char* item,
                             const std::function<QWidget*()>& other) {
    QTemporaryDir home;
    const QString folder = home.filePath("vellograph");
    QList<Seen> seen;
    EXPECT_TRUE(CopyDemoFolder(folder));
    EXPECT_EQ(RunProgramInProcess(folder, [&] { ChooseEachWay(name, item, other, seen); }), 0);
    return seen;
}

void ExpectBroughtBeforeTheUser(const QList<Seen>& seen) {
    ASSERT_EQ(seen.size(), 4);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.shown) << s.how.toStdString();
        EXPECT_FALSE(s.minimised) << s.how.toStdString();
        EXPECT_TRUE(s.active) << s.how.toStdString();
        EXPECT_EQ(s.maximised, s.how.startsWith("maximised")) << s.how.toStdString();
    }
}

}  // namespace

TEST(WindowMenu, StripChartBringsTheChartBeforeTheUser) {
    ExpectBroughtBeforeTheUser(
        SeenInTheProgram("FormCHART", "menuStripChart", [] { return &MoveWindow(); }));
}

TEST(WindowMenu, MoveBringsTheMoveWindowBeforeTheUser) {
    ExpectBroughtBeforeTheUser(
        SeenInTheProgram("FormMOVE", "menuMove", [] { return TopLevel("FormCHART"); }));
}
