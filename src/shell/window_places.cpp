#include "shell/window_places.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

constexpr int kGap = 8;            // pixels between windows placed side by side
constexpr int kTitleReach = 40;    // how much of the title bar must be on a screen
constexpr double kMainWeight = 1000.0;  // covering the main window is worst of all
constexpr double kLastWeight = 100.0;   // then the window opened last (the one worked in)
const char* const kPlacedProperty = "vellographPlaced";
const char* const kPlacedAtProperty = "vellographPlacedAt";

// The program's windows in the order they were last shown.
QList<QPointer<QWidget>>& ShownOrder() {
    static QList<QPointer<QWidget>> order;
    return order;
}

QRect PlaceOf(const QWidget* window) {
    return QRect(window->frameGeometry().topLeft(), window->size());
}

bool IsProgramWindow(const QWidget* w) {
    return w && w->isWindow() && w->objectName().startsWith(QLatin1String("Form")) &&
           w->windowModality() == Qt::NonModal && w->windowType() != Qt::Popup;
}

QString Key(const QWidget* window) { return "windows/" + window->objectName(); }

// The room a window's title bar and borders take, learnt from a window that
// is shown (none under a bare X server or offscreen).
QMargins FrameMargins() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QRect frame = w->frameGeometry(), inner = w->geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    }
    return {};
}

QList<QRect> OpenProgramWindows(const QWidget* except) {
    QList<QRect> frames;
    const QWidget* main = nullptr;
    QList<const QWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !IsProgramWindow(w)) continue;
        if (w->objectName() == QLatin1String("FormMAIN"))
            main = w;
        else
            open.append(w);
    }
    // the main window first: it counts most; the others in the order they were
    // shown, so the last is the one the user works in
    std::stable_sort(open.begin(), open.end(), [](const QWidget* a, const QWidget* b) {
        const auto rank = [](const QWidget* w) {
            for (qsizetype i = 0; i < ShownOrder().size(); ++i)
                if (ShownOrder()[i] == w) return i;
            return qsizetype(-1);
        };
        return rank(a) < rank(b);
    });
    if (main) frames.append(main->frameGeometry());
    for (const QWidget* w : open) frames.append(w->frameGeometry());
    return frames;
}

QList<QRect> ScreenAreas() {
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    return areas;
}

double Overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0.0 : double(common.width()) * common.height();
}

// `frame` moved onto `screen` as far as it fits.
QRect OntoScreen(QRect frame, const QRect& screen) {
    if (frame.right() > screen.right()) frame.moveRight(screen.right());
    if (frame.bottom() > screen.bottom()) frame.moveBottom(screen.bottom());
    if (frame.left() < screen.left()) frame.moveLeft(screen.left());
    if (frame.top() < screen.top()) frame.moveTop(screen.top());
    return frame;
}

class WindowPlaces : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!IsProgramWindow(window)) return false;
        if (event->type() == QEvent::Show) {
            // every show: where the user left it, else beside what is open now
            // (a window that showed during the start-up is not kept where it was then)
            window->setProperty(kPlacedProperty, true);
            PlaceWindow(window);
            window->setProperty(kPlacedAtProperty, PlaceOf(window));
            ShownOrder().removeAll(window);
            ShownOrder().append(window);
        } else if (event->type() == QEvent::Hide && window->property(kPlacedProperty).toBool()) {
            RememberWindowPlace(window);
        }
        return false;
    }
};

}  // namespace

QString ProgramSettingsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vellograph/vellograph.conf"));
}

std::unique_ptr<QSettings> OpenProgramSettings() {
    return std::make_unique<QSettings>(ProgramSettingsPath(), QSettings::IniFormat);
}

QPoint FirstPlace(const QSize& size, const QList<QRect>& open, const QRect& screen) {
    const QPoint topLeft = screen.topLeft() + QPoint(kGap * 2, kGap * 2);
    if (open.isEmpty()) return OntoScreen(QRect(topLeft, size), screen).topLeft();
    // beside every open window, the last opened first, then the corners of the screen
    QList<QPoint> candidates;
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
        const QRect& r = open[i];
        candidates << QPoint(r.right() + 1 + kGap, r.top())
                   << QPoint(r.left(), r.bottom() + 1 + kGap)
                   << QPoint(r.left() - size.width() - kGap, r.top())
                   << QPoint(r.left(), r.top() - size.height() - kGap)
                   << QPoint(r.right() + 1 + kGap, r.bottom() - size.height() + 1)
                   << QPoint(r.right() - size.width() + 1, r.bottom() + 1 + kGap);
    }
    candidates << topLeft << QPoint(screen.right() - size.width(), screen.top())
               << QPoint(screen.left(), screen.bottom() - size.height())
               << QPoint(screen.right() - size.width(), screen.bottom() - size.height());
    QPoint best = topLeft;
    double bestScore = std::numeric_limits<double>::max();
    for (const QPoint& candidate : candidates) {
        const QRect frame = OntoScreen(QRect(candidate, size), screen);
        double score = 0.0;
        for (qsizetype i = 0; i < open.size(); ++i)
            score += Overlap(frame, open[i]) *
                     (i == 0 ? kMainWeight : i == open.size() - 1 ? kLastWeight : 1.0);
        if (score < bestScore) {
            bestScore = score;
            best = frame.topLeft();
        }
    }
    return best;
}

bool PlaceIsOnAScreen(const QRect& frame, const QList<QRect>& screens) {
    // the strip of the title bar: enough of it on one screen to take hold of
    const QRect title(frame.topLeft(), QSize(frame.width(), kTitleReach));
    for (const QRect& screen : screens) {
        const QRect reach = title.intersected(screen);
        if (reach.width() >= std::min(frame.width(), kTitleReach * 2) && reach.height() >= 8)
            return true;
    }
    return false;
}

void PlaceWindow(QWidget* window) {
    if (!window) return;
    const auto settings = OpenProgramSettings();
    const QRect kept = settings->value(Key(window) + "/geometry").toRect();
    const QList<QRect> screens = ScreenAreas();
    if (kept.isValid() && PlaceIsOnAScreen(kept, screens)) {
        window->resize(kept.size());
        window->move(kept.topLeft());
        return;
    }
    if (kept.isValid()) window->resize(kept.size());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QMargins margins = FrameMargins();
    const QSize frame = window->size().grownBy(margins);
    window->move(FirstPlace(frame, OpenProgramWindows(window), screen->availableGeometry()));
}

void RememberWindowPlace(const QWidget* window) {
    if (!window || window->isMaximized() || window->isMinimized()) return;
    // the frame's top left, where move() puts it back, and the inner size; a
    // window still where it was placed keeps no place, so that it is placed
    // beside what is open at its next show
    const QRect place = PlaceOf(window);
    const QVariant placedAt = window->property(kPlacedAtProperty);
    const auto settings = OpenProgramSettings();
    if (placedAt.isValid() && placedAt.toRect() == place &&
        !settings->contains(Key(window) + "/geometry"))
        return;
    settings->setValue(Key(window) + "/geometry", place);
}

void RememberOpenWindowPlaces() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && IsProgramWindow(w) && w->property(kPlacedProperty).toBool())
            RememberWindowPlace(w);
}

void InstallWindowPlaces() {
    static WindowPlaces* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new WindowPlaces(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}
