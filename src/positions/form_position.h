#pragma once
// The position window ("Position Database"): the samples of the position file
// listed by type, the stored stage positions of the selected sample in a grid
// with its conditions and setups; Go drives the stage to the selected
// position through the move engine, Update re-registers every position of the
// sample to where the stage now is, the spin button changes the order of
// unknowns and wavescans, Edit opens the sample editor, Re-Load re-reads the
// file and Stage opens the stage map. The move window's Positions button
// opens it.

#include <QDialog>
#include <array>

#include "positions/position_data.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class SpinButton;

class FormPOSITION : public QDialog {
    Q_OBJECT
  public:
    explicit FormPOSITION(QWidget* parent = nullptr);
    ~FormPOSITION() override;

    QRadioButton* OptionStandard = nullptr;
    QRadioButton* OptionUnknown = nullptr;
    QRadioButton* OptionWavescan = nullptr;
    QRadioButton* OptionAllSamples = nullptr;
    QListWidget* ListDigitize = nullptr;
    QTableWidget* GridDigitize = nullptr;
    SpinButton* SpinButtonOrder = nullptr;
    QLabel* LabelNumberofPositions = nullptr;
    QLabel* LabelConditions = nullptr;
    QLabel* LabelSetups = nullptr;
    QLabel* LabelFileSetups = nullptr;
    QLabel* LabelMultipleSetups = nullptr;
    QPushButton* CommandGo = nullptr;
    QPushButton* CommandUpdate = nullptr;
    QPushButton* CommandEdit = nullptr;
    QPushButton* CommandReLoad = nullptr;
    QPushButton* CommandStage = nullptr;
    QPushButton* CommandClose = nullptr;
    QLineEdit* TextSampleRow = nullptr;
    std::array<QLineEdit*, 4> TextBeamCenterXYZW{};

    // the sample on display and the position last gone to
    PositionSampleRecord Sample;
    PositionRecord Position;

    // the selected type: 1 standards, 2 unknowns, 3 wavescans, 0 all samples
    int16_t SelectedType() const;
    // the row (RowOrder) of the selected list entry, 0 when none is selected
    int16_t SelectedRow() const;

    // the event handlers, callable by tests
    void OptionClick(int16_t type);
    void ListDigitizeDoubleClick();
    void CommandGoClick();
    void CommandUpdateClick();
    void CommandEditClick();
    void CommandReLoadClick();
    void CommandStageClick();
    void CommandCloseClick();
    void SpinButtonOrderUp();
    void SpinButtonOrderDown();
    void FormActivate();

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    bool updatingOptions_ = false;
    bool loadingList_ = false;
    friend void PositionLoadList(int16_t type, FormPOSITION& form);
    friend void PositionUpdateOption(int16_t type, FormPOSITION& form);
};

// The position window, made on first use.
FormPOSITION& PositionWindow();
FormPOSITION* PositionWindowIfCreated();
// Loads the list and shows the window (the move window's Positions button).
void ShowPositionWindow();
// Fills in the move window's link to this window: Positions opens it.
void InstallPositionWindowLinks();

// The window's procedures.
void PositionLoad(FormPOSITION& form);
void PositionUpdateOption(int16_t type, FormPOSITION& form);
void PositionLoadType(int16_t type, FormPOSITION& form);
void PositionLoadList(int16_t type, FormPOSITION& form);
void PositionLoadNumberofPositions(int16_t type, FormPOSITION& form);
void PositionGetSampleData(int16_t row, FormPOSITION& form);
void PositionGotoPosition(int16_t row, FormPOSITION& form);
void PositionUpdatePositions(bool ask, FormPOSITION& form);
void PositionChangeOrder(int direction, FormPOSITION& form);

// The position file is a genuine Jet file: after a question, converts it once
// into our own format (the original is kept beside it). False when the file
// stays unusable (the user said No, or the conversion failed).
bool PositionConvertJetFile(const QString& path);
