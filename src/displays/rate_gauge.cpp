/*
 * Paints a horizontal bar gauge: a black bar with a yellow fill in proportion to a value of
 * 0..100, the full-scale text at its right end, and an optional red dot on its top edge. Each
 * setter stores its value and asks for a repaint only when the value changes, so a timer can call
 * them every tick at little cost. All sizes are given in twips and turned into pixels by
 * TwipsToPixels.
 */
#include "displays/rate_gauge.h"

#include <QPainter>
#include <algorithm>

#include "shell/misc_window.h"

namespace {
// the marker is a dot of 80 x 80 twips centred on the gauge's top edge
int markerSize() { return std::max(6, TwipsToPixels(80)); }
}  // namespace

RateGauge::RateGauge(QWidget* parent) : QWidget(parent) {
    // The height leaves half a dot above the bar, so the dot, centred on the bar's top edge, is
    // never cut off.
    setMinimumSize(TwipsToPixels(3000), TwipsToPixels(240) + markerSize() / 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RateGauge::sizeHint() const { return {TwipsToPixels(5000), minimumHeight()}; }

void RateGauge::setValue(int value) {
    // Clamping comes before the comparison, so 150 and 100 count as the same value and cause no
    // second repaint.
    value = std::clamp(value, 0, 100);
    if (value == value_) return;
    value_ = value;
    update();
}

void RateGauge::setFullScale(double counts) {
    if (counts == fullScale_) return;
    fullScale_ = counts;
    update();
}

void RateGauge::setMarkerLeft(int left) {
    if (left == markerLeft_) return;
    markerLeft_ = left;
    update();
}

void RateGauge::setMarkerVisible(bool visible) {
    if (visible == markerVisible_) return;
    markerVisible_ = visible;
    update();
}

void RateGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int dot = markerSize();
    const QRect bar(0, dot / 2, width() - 1, height() - dot / 2 - 1);
    p.fillRect(bar, Qt::black);
    // Integer arithmetic truncates: a bar 300 pixels wide at value 37 fills 300 * 37 / 100 = 111
    // pixels.
    const int filled = bar.width() * value_ / 100;
    p.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), QColor(255, 220, 0));
    p.setPen(QColor(150, 150, 150));
    p.drawRect(bar);
    QFont small = font();
    // One and a half points smaller than the widget font, but never below 6 points.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    p.setFont(small);
    // the full scale reads dark over the bar and light over the black
    const QString scale = QString::number(fullScale_, 'g', 6) + " cps";
    const QRect textRect = bar.adjusted(0, 0, -4, 0);
    p.save();
    // The text is drawn twice under two clips that together cover the whole bar: black over the
    // yellow part, light grey over the black part. The second clip starts at the fill's edge and
    // reaches one pixel past the bar's right edge.
    p.setClipRect(QRect(bar.left(), bar.top(), filled, bar.height()));
    p.setPen(Qt::black);
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, scale);
    p.setClipRect(QRect(bar.left() + filled, bar.top(), bar.width() - filled + 1, bar.height()));
    p.setPen(QColor(200, 200, 200));
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, scale);
    p.restore();
    if (markerVisible_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        // Pins the dot inside the widget: a left edge beyond width() - dot is drawn at the right
        // end.
        const int x = std::clamp(markerLeft_, 0, width() - dot);
        p.drawEllipse(QRect(x, 0, dot, dot));
    }
}
