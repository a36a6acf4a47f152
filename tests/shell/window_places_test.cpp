// Where the program's windows open: the first time beside each other, hiding
// nothing; then where the user left them; never off every screen.

#include "shell/window_places.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "test_support.h"

namespace {

double Overlap(const QRect& a, const QRect& b) {
    const QRect c = a.intersected(b);
    return c.isEmpty() ? 0.0 : double(c.width()) * c.height();
}

}  // namespace

// The main window, the chart, the move window and the stage map opened one
// after another on a laptop screen and on a large one: each lies on the
// screen, and none covers the main window or the window it was opened from.
TEST(WindowPlaces, FirstPlacementsHideNothingInUse) {
    const QSize mainSize(560, 280), chart(740, 620), move(760, 420), map(480, 430);
    for (const QRect& screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080),
                                QRect(1920, 0, 2560, 1440)}) {
        SCOPED_TRACE(screen.width());
        const QRect mainFrame(FirstPlace(mainSize, {}, screen), mainSize);
        EXPECT_TRUE(screen.contains(mainFrame));
        EXPECT_LT(mainFrame.left() - screen.left(), 40);  // at the top left
        EXPECT_LT(mainFrame.top() - screen.top(), 40);

        const QRect chartFrame(FirstPlace(chart, {mainFrame}, screen), chart);
        EXPECT_TRUE(screen.contains(chartFrame));
        EXPECT_EQ(Overlap(chartFrame, mainFrame), 0.0);

        const QRect moveFrame(FirstPlace(move, {mainFrame, chartFrame}, screen), move);
        EXPECT_TRUE(screen.contains(moveFrame));
        EXPECT_EQ(Overlap(moveFrame, mainFrame), 0.0);

        const QRect mapFrame(FirstPlace(map, {mainFrame, chartFrame, moveFrame}, screen), map);
        EXPECT_TRUE(screen.contains(mapFrame));
        EXPECT_EQ(Overlap(mapFrame, mainFrame), 0.0);
        EXPECT_EQ(Overlap(mapFrame, moveFrame), 0.0) << "the stage map covers the move window";
    }
}

// On a screen too small for both, the second window covers as little of the
// main window as it can and stays on the screen.
TEST(WindowPlaces, OnASmallScreenTheMainWindowIsCoveredLeast) {
    const QRect screen(0, 0, 800, 600);
    const QRect mainFrame(QPoint(16, 16), QSize(560, 280));
    const QSize chart(740, 620);  // taller than the screen
    const QRect chartFrame(FirstPlace(chart, {mainFrame}, screen), chart);
    EXPECT_GE(chartFrame.left(), screen.left());
    EXPECT_LE(chartFrame.right(), screen.right());
    EXPECT_LE(Overlap(chartFrame, mainFrame), Overlap(QRect(QPoint(16, 16), chart), mainFrame));
}

TEST(WindowPlaces, APlaceOffEveryScreenIsNotTaken) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        QRect frame;
        bool onAScreen;
    } cases[] = {
        {QRect(100, 100, 600, 400), true},
        {QRect(2000, 900, 600, 400), true},     // on the second screen, partly below it
        {QRect(3300, 100, 600, 400), false},    // right of both
        {QRect(100, -300, 600, 400), false},    // title bar above the top
        {QRect(-580, 100, 600, 400), false},    // only the right edge on the screen
        {QRect(-100, 100, 600, 400), true},     // the left part off, the title reachable
        {QRect(100, 1075, 600, 400), false},    // title bar below the bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.frame.x()).arg(c.frame.y()).toStdString());
        EXPECT_EQ(PlaceIsOnAScreen(c.frame, screens), c.onAScreen);
    }
}

// A window opens where it was left, with its size; a place that is on no
// screen any more gives way to a first placement.
TEST(WindowPlaces, AWindowOpensWhereItWasLeftButNeverOffTheScreens) {
    ResetProgramState();
    InstallWindowPlaces();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QWidget window;
        window.setObjectName("FormRATEMETER");
        window.resize(300, 200);
        window.show();
        EXPECT_TRUE(screen.contains(window.frameGeometry()));
        window.resize(320, 180);
        window.move(screen.topLeft() + QPoint(50, 60));
        window.hide();  // closing a window hides it
    }
    {
        QWidget window;
        window.setObjectName("FormRATEMETER");
        window.resize(300, 200);
        window.show();
        EXPECT_EQ(window.frameGeometry().topLeft(), screen.topLeft() + QPoint(50, 60));
        EXPECT_EQ(window.size(), QSize(320, 180));
    }
    OpenProgramSettings()->setValue("windows/FormRATEMETER/geometry",
                                    QRect(screen.right() + 5000, 40, 320, 180));
    QWidget window;
    window.setObjectName("FormRATEMETER");
    window.show();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.size(), QSize(320, 180));
    // a window that is not one of the program's is left alone
    QWidget other;
    other.resize(100, 100);
    other.move(7, 9);
    other.show();
    EXPECT_EQ(other.pos(), QPoint(7, 9));
}

// A window shown once where nothing else was open (the status window during
// the start-up) and not moved by the user is placed anew at its next show,
// beside what is open then, instead of over it.
TEST(WindowPlaces, AWindowTheUserDidNotMoveIsPlacedAnewAtItsNextShow) {
    ResetProgramState();
    InstallWindowPlaces();
    QWidget main;
    main.setObjectName("FormMAIN");
    main.resize(300, 150);
    main.show();
    QWidget status;
    status.setObjectName("FormSTATUSAUTO");
    status.resize(280, 60);
    status.show();
    status.hide();
    QWidget chart;
    chart.setObjectName("FormCHART");
    chart.resize(300, 250);
    chart.show();
    status.show();
    EXPECT_TRUE(status.frameGeometry().intersected(main.frameGeometry()).isEmpty());
    EXPECT_TRUE(status.frameGeometry().intersected(chart.frameGeometry()).isEmpty())
        << status.frameGeometry().x() << "," << status.frameGeometry().y();
    EXPECT_FALSE(OpenProgramSettings()->contains("windows/FormSTATUSAUTO/geometry"));
}
