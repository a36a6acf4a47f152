// The main window's Window menu in the program started on the demo folder:
// Window > Strip Chart brings the strip chart before the user, whether it
// was minimised, behind another window or closed.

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

struct ChartCase {
    const char* how;
    std::function<void(QWidget& chart)> putAway;
};

// What a person sees of the chart after choosing Window > Strip Chart.
struct Seen {
    QString how;
    bool shown = false, minimised = true, active = false;
};

void ChooseStripChartEachWay(QList<Seen>& seen) {
    ASSERT_TRUE(PumpUntil(
        [] { return TopLevel("FormMAIN") && TopLevel("FormCHART") &&
                    TopLevel("FormCHART")->isVisible(); },
        30000));
    auto* main = qobject_cast<QMainWindow*>(TopLevel("FormMAIN"));
    QWidget* chart = TopLevel("FormCHART");
    ASSERT_TRUE(main && chart);
    const QList<ChartCase> cases = {
        {"minimised", [](QWidget& w) { w.showMinimized(); }},
        {"behind the move window",
         [](QWidget&) {
             ShowMoveWindow();
             PumpUntil([] { return QApplication::activeWindow() == &MoveWindow(); }, 3000);
         }},
        {"closed", [](QWidget& w) { w.close(); }},
    };
    for (const ChartCase& c : cases) {
        chart->showNormal();  // each case from the chart as the start shows it
        c.putAway(*chart);
        main->activateWindow();
        PumpUntil([&] { return QApplication::activeWindow() == main; }, 3000);
        ChooseMenuItem(*main, "menuWindow", "menuStripChart");
        PumpUntil([&] { return QApplication::activeWindow() == chart; }, 3000);
        seen.append({c.how, chart->isVisible(), chart->isMinimized(),
                     QApplication::activeWindow() == chart});
    }
}

}  // namespace

TEST(WindowMenu, StripChartBringsTheChartBeforeTheUser) {
    QTemporaryDir home;
    const QString folder = home.filePath("vellograph");
    ASSERT_TRUE(CopyDemoFolder(folder));
    QList<Seen> seen;
    EXPECT_EQ(RunProgramInProcess(folder, [&] { ChooseStripChartEachWay(seen); }), 0);

    ASSERT_EQ(seen.size(), 3);
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.shown) << s.how.toStdString();
        EXPECT_FALSE(s.minimised) << s.how.toStdString();
        EXPECT_TRUE(s.active) << s.how.toStdString();
    }
}
