#pragma once
// A horizontal bar gauge, yellow on black, 0..100 within the current decade,
// with the red peak-hold dot sitting on its top edge and the full scale
// written at its right end.

#include <QWidget>

class RateGauge : public QWidget {
    Q_OBJECT
  public:
    explicit RateGauge(QWidget* parent = nullptr);

    void setValue(int value);  // 0..100
    int value() const { return value_; }
    void setFullScale(double counts);
    double fullScale() const { return fullScale_; }
    // the marker's left edge in the gauge's own pixels, 0..width()
    void setMarkerLeft(int left);
    int markerLeft() const { return markerLeft_; }
    void setMarkerVisible(bool visible);
    bool markerVisible() const { return markerVisible_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int value_ = 0;
    double fullScale_ = 100;
    int markerLeft_ = 0;
    bool markerVisible_ = true;
};
