#pragma once
// The automation status window: shows the progress of a running move or strip
// chart and lets the user pause, continue or cancel it.

#include <QDialog>

class QLabel;
class QPushButton;

class FormSTATUSAUTO : public QDialog {
    Q_OBJECT
  public:
    explicit FormSTATUSAUTO(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;  // Cancel
    QPushButton* Command2 = nullptr;  // Pause / Continue

    // Window activation: clears CancelRequested, shows Pause or Continue.
    void FormActivate();
    // The user closes the window: during a move or a chart, ask first.
    // Returns whether the window may close.
    bool QueryUnload();

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  public:
    void Command1Click();
    void Command2Click();

  private:
    bool shownNotYetActive_ = false;
};

// The one status window of the program (created on first use).
FormSTATUSAUTO& StatusAutoWindow();

// Shows what runs as phrases separated by ", " (" 1 Wait Move Motor,  2 Move
// Motor, "): the window breaks its lines between phrases only, never inside
// one, so that a motor's number stays on the line of its step.
void StatusAutoShowSteps(const QString& phrases);
