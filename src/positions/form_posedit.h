#pragma once
// The sample editor ("Edit Position Sample"): one position sample's name,
// fiducial set, conditions, setup numbers, setup file, magnification and beam
// centre, checked against fixed ranges and written back in one transaction.
// Row, type and number are shown but not editable. Modal.

#include <QDialog>
#include <array>

#include "positions/position_data.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FormPOSEDIT : public QDialog {
    Q_OBJECT
  public:
    explicit FormPOSEDIT(QWidget* parent = nullptr);

    QLabel* LabelSampleRow = nullptr;
    QLabel* LabelSampleType = nullptr;
    QLabel* LabelSampleNumber = nullptr;
    QLabel* LabelMultipleSetups = nullptr;
    QLineEdit* TextSampleName = nullptr;
    QComboBox* ComboFiducialSets = nullptr;
    QLineEdit* TextTakeOff = nullptr;
    QLineEdit* TextKiloVolts = nullptr;
    QLineEdit* TextBeamCurrent = nullptr;
    QLineEdit* TextBeamSize = nullptr;
    std::array<QRadioButton*, 2> OptionColumnConditionMethod{};
    QLineEdit* TextColumnConditionString = nullptr;
    QComboBox* ComboSetupNumber = nullptr;
    QLineEdit* TextFileSetupName = nullptr;
    QPushButton* CommandBrowse = nullptr;
    QLineEdit* TextFileSetupNumber = nullptr;
    QLineEdit* TextMagnification = nullptr;
    QLineEdit* TextBeamCenterX = nullptr;
    QLineEdit* TextBeamCenterY = nullptr;
    QLineEdit* TextBeamCenterZ = nullptr;
    QLineEdit* TextBeamCenterW = nullptr;
    QPushButton* CommandOK = nullptr;
    QPushButton* CommandCancel = nullptr;

    // the editor's copy of the sample (values the dialog does not edit are
    // written back as loaded)
    PositionSampleRecord Copy;

    void CommandOKClick();
    void CommandCancelClick();
    void CommandBrowseClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

void PositionEditLoad(const PositionSampleRecord& sample, FormPOSEDIT& form);
void PositionFiducialSets(QComboBox* combo);
void PositionEditGetSetupNumbers(const QString& file, FormPOSEDIT& form);
// Checks the dialog and writes the sample; ErrorFlag when a check failed or
// the write did (the dialog then stays open).
void PositionEditSave(FormPOSEDIT& form);
