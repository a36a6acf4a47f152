#pragma once
// A pair of small arrow buttons that report up and down presses separately
// (holding one repeats it), as the move window's stage steps need. From the
// keyboard the pair takes the focus and its arrow keys press the buttons: Up
// or Right the up button, Down or Left the down button.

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

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  signals:
    void upClicked();
    void downClicked();
};
