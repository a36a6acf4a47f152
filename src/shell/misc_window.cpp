/*
 * Window helpers: centering on the screen's usable area, switching stay-on-top without moving or
 * activating the window, bringing a window forward, a painted program icon and selecting all of an
 * edit control's text. It also converts between twips and pixels by the primary screen's logical
 * DPI and chains the tab order. A null widget is ignored; with no GUI application object the icon
 * is empty and the DPI falls back to 96.
 */
#include "shell/misc_window.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>
#include <cmath>

namespace {

// A twip is 1/1440 inch.
constexpr double kTwipsPerInch = 1440.0;

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is a fraction of the side, so each pixmap size holds the same picture
    // scaled.
    const double s = size;

    // a dark screen with a faint grid
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 38, 74));
    painter.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.16, s * 0.16);
    painter.setPen(QPen(QColor(60, 90, 140), std::max(1.0, s / 32)));
    for (int i = 1; i < 4; ++i) {
        painter.drawLine(QPointF(s * i / 4, s * 0.12), QPointF(s * i / 4, s * 0.88));
        painter.drawLine(QPointF(s * 0.12, s * i / 4), QPointF(s * 0.88, s * i / 4));
    }

    // a counting trace with one x-ray peak
    QPainterPath trace;
    const int points = 48;
    for (int i = 0; i <= points; ++i) {
        const double x = 0.12 + 0.76 * i / points;
        // A Gaussian bump centred at 0.55 of the width with width 0.07, lifting the trace by up to
        // 0.58 of the side above the 0.72 baseline; y grows downward, so the subtraction raises
        // it.
        const double peak = std::exp(-std::pow((x - 0.55) / 0.07, 2));
        const double ripple = 0.025 * std::sin(i * 1.7);
        const double y = 0.80 - 0.08 - ripple - 0.58 * peak;
        const QPointF point(x * s, y * s);
        if (i == 0)
            trace.moveTo(point);
        else
            trace.lineTo(point);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 205, 60), std::max(1.2, s / 14), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(trace);
    return pixmap;
}

}  // namespace

void MiscCenterForm(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame including decorations is centred in the area left free by panels: an area of
    // 1920x1040 at (0,0) and an 800x600 frame give (560, 220).
    window->move(area.left() + (area.width() - frame.width()) / 2,
                 area.top() + (area.height() - frame.height()) / 2);
}

void MiscAlwaysOnTop(bool on, QWidget* window) {
    if (!window) return;
    // An uncreated window always gets the flag set, since its flags may not yet reflect a platform
    // window.
    if (window->testAttribute(Qt::WA_WState_Created) &&
        window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    // changing a window flag hides the window; show it again where it was
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) {
        window->setGeometry(geometry);
        // the re-show must not take the focus from where the user is; later
        // shows of the window activate it as usual
        const bool wasQuiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, wasQuiet);
    }
}

void MiscShowWindow(QWidget* window) {
    if (!window) return;
    window->show();
    // Only the minimized bit is cleared, so a maximized or full-screen window stays that way.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

QIcon ProgramIcon() {
    // Built once on the first call made with a GUI application, then shared by every window;
    // earlier calls get an empty icon.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QIcon();
    // never freed: a pixmap released after the application object is gone is not safe
    static const QIcon* icon = [] {
        auto* drawn = new QIcon;
        for (int size : {16, 24, 32, 48, 64}) drawn->addPixmap(DrawIcon(size));
        return drawn;
    }();
    return *icon;
}

void MiscLoadIcon(QWidget* window) {
    if (window) window->setWindowIcon(ProgramIcon());
}

void MiscSelectText(QWidget* control) {
    // Any other kind of control is left untouched.
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->selectAll();
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->selectAll();
    }
}

double LogicalDotsPerInch() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int TwipsToPixels(double twips) {
    // At 96 DPI, 15 twips make one pixel and 1440 twips make 96; lround rounds halves away from
    // zero.
    return static_cast<int>(std::lround(twips * LogicalDotsPerInch() / kTwipsPerInch));
}

double PixelsToTwips(int pixels) { return pixels * kTwipsPerInch / LogicalDotsPerInch(); }

void MiscTabOrder(const QList<QWidget*>& widgets) {
    // Each widget follows the one before it; fewer than two widgets change nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}
