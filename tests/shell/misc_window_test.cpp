/*
 * Tests the window helpers on real widgets: centring on the screen, the stay-on-top hint, the
 * shared program icon, selecting all text in editors, and converting between twips and pixels.
 * Each helper is checked for what the user sees, such as position, visibility, selection and icon
 * pixels, and the null or non-text cases must be ignored without error.
 */
#include "shell/misc_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <cmath>

TEST(MiscCenterForm, PlacesTheWindowInTheMiddleOfItsScreen) {
    QWidget window;
    window.resize(300, 200);
    window.move(0, 0);
    MiscCenterForm(&window);
    // The frame's centre is compared with the centre of the screen's available area, allowing one
    // pixel for rounding of odd sizes.
    const QRect area = window.screen()->availableGeometry();
    const QPoint middle = window.frameGeometry().center();
    EXPECT_LE(std::abs(middle.x() - area.center().x()), 1);
    EXPECT_LE(std::abs(middle.y() - area.center().y()), 1);
    MiscCenterForm(nullptr);  // no window, nothing to do
}

TEST(MiscAlwaysOnTop, SetsAndClearsTheHintKeepingAVisibleWindowShown) {
    QWidget window;
    window.setGeometry(120, 140, 320, 240);
    window.show();
    // In Qt, changing window flags hides a widget, so the helper must show it again at the same
    // geometry.
    const QRect before = window.geometry();

    MiscAlwaysOnTop(true, &window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // only the re-show is quiet: a later show still activates the window
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);

    MiscAlwaysOnTop(false, &window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
}

TEST(MiscAlwaysOnTop, AHiddenWindowStaysHidden) {
    QWidget window;
    MiscAlwaysOnTop(true, &window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isVisible());
}

TEST(MiscLoadIcon, EveryWindowGetsTheProgramIcon) {
    QWidget first, second;
    MiscLoadIcon(&first);
    MiscLoadIcon(&second);
    EXPECT_FALSE(first.windowIcon().isNull());
    // An equal cache key means both windows hold the same icon data rather than separately built
    // copies.
    EXPECT_EQ(first.windowIcon().cacheKey(), second.windowIcon().cacheKey());
    const QList<QSize> sizes = ProgramIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    // drawn, not empty: the middle of the small icon is not transparent
    const QImage small = ProgramIcon().pixmap(16, 16).toImage();
    // Pixel (8, 8) is the middle of the 16 by 16 image.
    EXPECT_GT(qAlpha(small.pixel(8, 8)), 0);
}

TEST(MiscSelectText, SelectsTheWholeTextOfATextBox) {
    QLineEdit line("20.5");
    MiscSelectText(&line);
    EXPECT_EQ(line.selectedText(), "20.5");
    EXPECT_EQ(line.selectionStart(), 0);

    QTextEdit rich("first line");
    MiscSelectText(&rich);
    EXPECT_EQ(rich.textCursor().selectedText(), "first line");

    QPlainTextEdit plain("plain text");
    MiscSelectText(&plain);
    EXPECT_EQ(plain.textCursor().selectedText(), "plain text");

    // A label is not a text box, and a null widget is allowed; neither may gain a selection.
    QLabel label("not a text box");
    MiscSelectText(&label);
    MiscSelectText(nullptr);
    EXPECT_FALSE(label.hasSelectedText());
}

TEST(Twips, AnInchIsFourteenHundredFortyTwips) {
    const double dpi = LogicalDotsPerInch();
    ASSERT_GT(dpi, 0);
    // An inch is 1440 twips, so 1440 twips is the screen's dots per inch in pixels. At 96 dots per
    // inch one pixel is 15 twips: 4800 / 15 = 320 and 240 × 15 = 3600.
    EXPECT_EQ(TwipsToPixels(1440), std::lround(dpi));
    EXPECT_EQ(TwipsToPixels(0), 0);
    EXPECT_EQ(TwipsToPixels(-1440), -std::lround(dpi));
    if (dpi == 96.0) {
        EXPECT_EQ(TwipsToPixels(15), 1);
        EXPECT_EQ(TwipsToPixels(4800), 320);
        EXPECT_EQ(PixelsToTwips(1), 15.0);
        EXPECT_EQ(PixelsToTwips(240), 3600.0);
    }
}
