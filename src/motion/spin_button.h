#pragma once
// A pair of small arrow buttons that report up and down presses separately
// (holding one repeats it), as the move window's stage steps need.

#include <QWidget>

class QToolButton;

class SpinButton : public QWidget {
    Q_OBJECT
  public:
    explicit SpinButton(Qt::Orientation orientation, QWidget* parent = nullptr);

    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

    // Ends a running auto-repeat of either button.
    void stopRepeat();

  signals:
    void upClicked();
    void downClicked();
};
