#pragma once
#include <QDialog>

class QLabel;

// The About box: program, version and platform lines, acknowledgements,
// support contact and the warranty disclaimer.
class FormABOUT : public QDialog {
    Q_OBJECT
  public:
    explicit FormABOUT(QWidget* parent = nullptr);
    QLabel* LabelText = nullptr;

    // the lines shown, first line "Program VELLOGRAPH v.  5.41"
    static QStringList AboutLines();
};
