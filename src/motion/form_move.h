#pragma once
// The move window ("Move Motors and Crystals"): typed targets for every
// spectrometer and stage motor, the crystal of each tunable spectrometer, a
// spectrometer target computed from an element and x-ray line, Go for one
// combined move through the move engine, X/Y stage steps, jogs, the Faraday
// cup, a refresh of the positions, the emergency Free/Clear, and the buttons
// that open the stage map and the position window. It follows what the move
// engine announces (move_events.h): its controls wait while a move or an
// acquisition runs, and it shows the positions read at a move's end.

#include <QDialog>
#include <array>
#include <functional>

#include "motion/beam_button.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SpinButton;

class FormMOVE : public QDialog {
    Q_OBJECT
  public:
    explicit FormMOVE(QWidget* parent = nullptr);
    ~FormMOVE() override;

    static constexpr int kStageRows = 4;  // X, Y, Z, W
    static constexpr int kSpecColumns = 6;

    std::array<QLabel*, kStageRows> LabelStage{};
    std::array<QLineEdit*, kStageRows> TextStageTargetPos{};
    std::array<QLabel*, kSpecColumns> LabelSpec{};
    std::array<QLineEdit*, kSpecColumns> TextSpecTargetPos{};
    std::array<QComboBox*, kSpecColumns> ComboSpecCrystalPos{};
    std::array<QComboBox*, kSpecColumns> ComboElement{};
    std::array<QComboBox*, kSpecColumns> ComboXray{};
    QCheckBox* CheckSpectrometerBacklash = nullptr;
    QCheckBox* CheckStageBacklash = nullptr;
    SpinButton* SpinX = nullptr;
    SpinButton* SpinY = nullptr;
    SpinButton* SpinIncrement = nullptr;
    QLineEdit* TextIncrement = nullptr;
    QPushButton* CommandGo = nullptr;
    QPushButton* CommandBeamOnOff = nullptr;
    QPushButton* CommandUpdatePositions = nullptr;
    QPushButton* CommandFreeClear = nullptr;
    QPushButton* CommandPositions = nullptr;
    QPushButton* CommandStage = nullptr;
    QPushButton* CommandJogStage = nullptr;
    QPushButton* CommandJogSpectrometers = nullptr;
    QPushButton* CommandClose = nullptr;

    // The texts MoveUpdateForm last wrote into the target boxes (the motors'
    // positions): Go moves a motor only when its box no longer shows them.
    std::array<QString, kStageRows> StageTargetShown;
    std::array<QString, kSpecColumns> SpecTargetShown;

    // Activation: the enables, then (no move or chart running) the positions
    // read from the instrument into every control.
    void FormActivate();

    // the event handlers, callable by tests
    void CommandGoClick();
    void CommandBeamOnOffClick();
    void CommandUpdatePositionsClick();
    void CommandFreeClearClick();
    void CommandPositionsClick();
    void CommandStageClick();
    void CommandJogStageClick();
    void CommandJogSpectrometersClick();
    void CommandCloseClick();
    void SpinXUp();
    void SpinXDown();
    void SpinYUp();
    void SpinYDown();
    void SpinIncrementUp();
    void SpinIncrementDown();
    void ComboElementChange(int index);
    void ComboXrayChange(int index);
    void ComboSpecCrystalPosClick(int index);

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void reject() override;

  private:
    // the window's move controls follow MovesAllowed() (the engine's announcement)
    void followMovesAllowed();
    void stageStep(SpinButton* spin, int16_t motor, float delta);
    void showIncrement();
};

// The move window, made (and loaded) on first use.
FormMOVE& MoveWindow();
// The move window if it has been made, else null.
FormMOVE* MoveWindowIfCreated();
// Window > Move of the main window.
void ShowMoveWindow();

// What the move window reaches in windows built on it: they fill these in.
// A link left empty does nothing.
struct MoveWindowLinks {
    std::function<void()> ShowStageMap;
    // loads the position list and shows the position window
    std::function<void()> ShowPositionWindow;
};
inline MoveWindowLinks MoveLinks;

// Refreshes every control of the move window from the current state.
void MoveLoadMove(FormMOVE& form);
// Labels and target boxes from MotorLabels and MotorPositions.
void MoveUpdateForm(FormMOVE& form);
// An element chosen in column `index`: its default line goes into the line box.
void MoveElementUpdate(FormMOVE& form, int index);
// Element, line and crystal of column `index` give the spectrometer's target.
void MoveXrayUpdate(FormMOVE& form, int index);
// The window's targets and crystals into the move request.
void MoveGetMotorCrystalText(FormMOVE& form);
