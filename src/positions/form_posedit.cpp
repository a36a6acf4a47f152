#include "positions/form_posedit.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/settings.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/misc_lookup.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"
#include "shell/output_services.h"

namespace {

template <class Body>
void Handle(const char* name, Body&& body) {
    RunEventHandler(name, std::forward<Body>(body));
}

double Value(const QLineEdit* box) { return LeadingNumber(box->text()); }

bool Outside(double value, double low, double high) { return value < low || value > high; }

}  // namespace

FormPOSEDIT::FormPOSEDIT(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPOSEDIT");
    setWindowTitle("Edit Position Sample");
    setModal(true);

    auto label = [&](QLabel*& l, const char* name) {
        l = new QLabel(this);
        l->setObjectName(name);
    };
    auto text = [&](QLineEdit*& t, const char* name) {
        t = new QLineEdit(this);
        t->setObjectName(name);
        t->installEventFilter(this);
    };
    label(LabelSampleRow, "LabelSampleRow");
    label(LabelSampleType, "LabelSampleType");
    label(LabelSampleNumber, "LabelSampleNumber");
    label(LabelMultipleSetups, "LabelMultipleSetups");
    text(TextSampleName, "TextSampleName");
    ComboFiducialSets = new QComboBox(this);
    ComboFiducialSets->setObjectName("ComboFiducialSets");
    text(TextTakeOff, "TextTakeOff");
    text(TextKiloVolts, "TextKiloVolts");
    text(TextBeamCurrent, "TextBeamCurrent");
    text(TextBeamSize, "TextBeamSize");
    OptionColumnConditionMethod[0] = new QRadioButton("Use &AnalyticalConditions", this);
    OptionColumnConditionMethod[0]->setObjectName("OptionColumnConditionMethod_0");
    OptionColumnConditionMethod[1] = new QRadioButton("Use Column Condition &String", this);
    OptionColumnConditionMethod[1]->setObjectName("OptionColumnConditionMethod_1");
    text(TextColumnConditionString, "TextColumnConditionString");
    ComboSetupNumber = new QComboBox(this);
    ComboSetupNumber->setObjectName("ComboSetupNumber");
    ComboSetupNumber->setEditable(true);
    ComboSetupNumber->setInsertPolicy(QComboBox::NoInsert);
    ComboSetupNumber->lineEdit()->installEventFilter(this);
    text(TextFileSetupName, "TextFileSetupName");
    CommandBrowse = new QPushButton("&Browse", this);
    CommandBrowse->setObjectName("CommandBrowse");
    CommandBrowse->setAutoDefault(false);
    text(TextFileSetupNumber, "TextFileSetupNumber");
    text(TextMagnification, "TextMagnification");
    text(TextBeamCenterX, "TextBeamCenterX");
    text(TextBeamCenterY, "TextBeamCenterY");
    text(TextBeamCenterZ, "TextBeamCenterZ");
    text(TextBeamCenterW, "TextBeamCenterW");
    CommandOK = new QPushButton("&OK", this);
    CommandOK->setObjectName("CommandOK");
    CommandOK->setDefault(true);
    CommandCancel = new QPushButton("&Cancel", this);
    CommandCancel->setObjectName("CommandCancel");
    CommandCancel->setAutoDefault(false);

    auto* sample = new QGroupBox("Sample", this);
    auto* sampleForm = new QFormLayout(sample);
    auto* identity = new QHBoxLayout;
    identity->addWidget(new QLabel("Row:", this));
    identity->addWidget(LabelSampleRow);
    identity->addWidget(new QLabel("Type:", this));
    identity->addWidget(LabelSampleType);
    identity->addWidget(new QLabel("Number:", this));
    identity->addWidget(LabelSampleNumber);
    identity->addStretch(1);
    sampleForm->addRow(identity);
    sampleForm->addRow("Sample Name", TextSampleName);
    sampleForm->addRow("Fiducial Set", ComboFiducialSets);

    auto* conditions = new QGroupBox("Conditions", this);
    auto* conditionsForm = new QFormLayout(conditions);
    conditionsForm->addRow("Take Off", TextTakeOff);
    conditionsForm->addRow("Kilovolts", TextKiloVolts);
    conditionsForm->addRow("Beam Current", TextBeamCurrent);
    conditionsForm->addRow("Beam Size", TextBeamSize);
    conditionsForm->addRow(OptionColumnConditionMethod[0]);
    conditionsForm->addRow(OptionColumnConditionMethod[1]);
    conditionsForm->addRow("Column Condition String", TextColumnConditionString);

    auto* setups = new QGroupBox("Setups", this);
    auto* setupsForm = new QFormLayout(setups);
    setupsForm->addRow("Sample Setup Number", ComboSetupNumber);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(TextFileSetupName, 1);
    fileRow->addWidget(CommandBrowse);
    setupsForm->addRow("File Setup Name", fileRow);
    setupsForm->addRow("File Setup Number", TextFileSetupNumber);
    setupsForm->addRow("Multiple Setups", LabelMultipleSetups);

    auto* stage = new QGroupBox("Magnification and Beam Center", this);
    auto* stageForm = new QFormLayout(stage);
    stageForm->addRow("Magnification", TextMagnification);
    stageForm->addRow("Beam Center X", TextBeamCenterX);
    stageForm->addRow("Beam Center Y", TextBeamCenterY);
    stageForm->addRow("Beam Center Z", TextBeamCenterZ);
    stageForm->addRow("Beam Center W", TextBeamCenterW);

    auto* grid = new QGridLayout;
    grid->addWidget(sample, 0, 0);
    grid->addWidget(conditions, 1, 0);
    grid->addWidget(setups, 0, 1);
    grid->addWidget(stage, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CommandOK);
    buttons->addWidget(CommandCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(CommandOK, &QPushButton::clicked, this, &FormPOSEDIT::CommandOKClick);
    connect(CommandCancel, &QPushButton::clicked, this, &FormPOSEDIT::CommandCancelClick);
    connect(CommandBrowse, &QPushButton::clicked, this, &FormPOSEDIT::CommandBrowseClick);

    MiscLoadIcon(this);
    SetHelpContext(this);
    adjustSize();
    MiscCenterForm(this);
}

bool FormPOSEDIT::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // after the click that gave the focus has placed the cursor
        if (box) QTimer::singleShot(0, box, [box] { MiscSelectText(box); });
    }
    return QDialog::eventFilter(watched, e);
}

void FormPOSEDIT::CommandOKClick() {
    Handle("CommandOK_Click", [&] {
        PositionEditSave(*this);
        if (Shell.ErrorFlag) return;
        accept();
    });
}

void FormPOSEDIT::CommandCancelClick() { reject(); }

void FormPOSEDIT::CommandBrowseClick() {
    Handle("CommandBrowse_Click", [&] {
        QString file = TextFileSetupName->text();
        IOGetMDBFileName(2, file);
        if (Shell.ErrorFlag) return;
        TextFileSetupName->setText(file);
        PositionEditGetSetupNumbers(file, *this);
    });
}

void PositionEditLoad(const PositionSampleRecord& sample, FormPOSEDIT& form) {
    RunProcedure("PositionEditLoad", [&] {
        form.Copy = sample;
        form.LabelSampleRow->setText(NumberText(sample.row));
        form.LabelSampleType->setText(NumberText(sample.type));
        form.LabelSampleNumber->setText(NumberText(sample.number));

        PositionFiducialSets(form.ComboFiducialSets);
        if (Shell.ErrorFlag) return;
        form.ComboFiducialSets->setCurrentIndex(
            form.ComboFiducialSets->findData(static_cast<int>(sample.fiducialSet)));

        form.TextSampleName->setText(sample.name);
        form.TextTakeOff->setText(NumberText(sample.takeOff));
        form.TextKiloVolts->setText(NumberText(sample.kiloVolts));
        form.TextBeamCurrent->setText(NumberText(sample.beamCurrent));
        form.TextBeamSize->setText(NumberText(sample.beamSize));
        form.TextMagnification->setText(NumberText(sample.magnification));
        form.TextBeamCenterX->setText(NumberText(sample.beamCenter[0]));
        form.TextBeamCenterY->setText(NumberText(sample.beamCenter[1]));
        form.TextBeamCenterZ->setText(NumberText(sample.beamCenter[2]));
        form.TextBeamCenterW->setText(NumberText(sample.beamCenter[3]));
        const int method = sample.columnConditionMethod == 1 ? 1 : 0;
        form.OptionColumnConditionMethod[method]->setChecked(true);
        form.TextColumnConditionString->setText(sample.columnConditionString);
        form.ComboSetupNumber->setEditText(NumberText(sample.setupNumber));
        form.TextFileSetupName->setText(sample.fileSetupName);
        form.TextFileSetupNumber->setText(QString::number(sample.fileSetupNumber));

        if (sample.multipleSetups.empty()) {
            form.LabelMultipleSetups->setText(" Multiple Setups = NONE");
        } else {
            QStringList numbers;
            for (int16_t setup : sample.multipleSetups) numbers << NumberText(setup);
            form.LabelMultipleSetups->setText(numbers.join(", "));
        }

        form.TextTakeOff->setEnabled(false);
        form.TextKiloVolts->setEnabled(Settings.OperatingVoltagePresent);
        form.TextBeamCurrent->setEnabled(Settings.BeamCurrentPresent);
        form.TextBeamSize->setEnabled(Settings.BeamSizePresent);
        MiscCenterForm(&form);
    });
}

void PositionFiducialSets(QComboBox* combo) {
    RunProcedure("PositionFiducialSets", [&] {
        if (Settings.PositionDatabaseFile.isEmpty()) {
            ReportFailure("PositionFiducialSets", "Position data file name is blank");
            return;
        }
        combo->clear();
        for (const auto& [text, set] : PositionReadFiducialSets())
            combo->addItem(text, static_cast<int>(set));
    });
}

void PositionEditGetSetupNumbers(const QString& file, FormPOSEDIT& form) {
    const std::vector<std::pair<QString, int16_t>> entries = PositionReadSetupNumbers(file);
    if (Shell.ErrorFlag || file.trimmed().isEmpty() || !QFileInfo::exists(file)) return;
    const double remembered = LeadingNumber(form.ComboSetupNumber->currentText());
    form.ComboSetupNumber->clear();
    for (const auto& [text, setup] : entries)
        form.ComboSetupNumber->addItem(text, static_cast<int>(setup));
    form.ComboSetupNumber->setCurrentIndex(-1);
    form.ComboSetupNumber->setEditText(NumberText(remembered));
}

void PositionEditSave(FormPOSEDIT& form) {
    RunProcedure("PositionEditSave", [&] {
        auto refuse = [](const QString& text) { ReportFailure("PositionEditSave", text); };
        PositionSampleRecord copy = form.Copy;
        copy.row = RoundToInt16(LeadingNumber(form.LabelSampleRow->text()));
        copy.type = RoundToInt16(LeadingNumber(form.LabelSampleType->text()));
        copy.number = RoundToInt16(LeadingNumber(form.LabelSampleNumber->text()));
        copy.name = form.TextSampleName->text().trimmed();

        const int fid = form.ComboFiducialSets->currentIndex();
        copy.fiducialSet =
            fid < 0 ? int16_t{0}
                    : static_cast<int16_t>(form.ComboFiducialSets->itemData(fid).toInt());
        if (copy.fiducialSet != 0) {
            PositionCheckSet(copy.fiducialSet);
            if (Shell.ErrorFlag) return;
        }

        const double kiloVolts = Value(form.TextKiloVolts);
        if (Outside(kiloVolts, 1, 50))
            return refuse(form.TextKiloVolts->text() + " kilovolts is out of range!");
        const double takeOff = Value(form.TextTakeOff);
        if (Outside(takeOff, 1, 90))
            return refuse(form.TextTakeOff->text() + " takeoff is out of range!");
        const double beamCurrent = Value(form.TextBeamCurrent);
        if (Outside(beamCurrent, 0.01, 1000)) return refuse("Beam current is out of range!");
        const double beamSize = Value(form.TextBeamSize);
        if (Outside(beamSize, 0, 500)) return refuse("Beam size is out of range!");
        copy.kiloVolts = NarrowToFloat(kiloVolts);
        copy.takeOff = NarrowToFloat(takeOff);
        copy.beamCurrent = NarrowToFloat(beamCurrent);
        copy.beamSize = NarrowToFloat(beamSize);

        const bool useString = form.OptionColumnConditionMethod[1]->isChecked();
        if (useString && form.TextColumnConditionString->text().trimmed().isEmpty())
            return refuse("Column condition string is blank");
        copy.columnConditionMethod = useString ? 1 : 0;
        copy.columnConditionString = form.TextColumnConditionString->text();

        QComboBox* setup = form.ComboSetupNumber;
        const int chosen = setup->currentIndex();
        double setupNumber = 0;
        if (chosen >= 0 && setup->currentText() == setup->itemText(chosen))
            setupNumber = setup->itemData(chosen).toInt();
        else
            setupNumber = RoundHalfToEven(LeadingNumber(setup->currentText()));
        if (setupNumber < 0) return refuse("Setup number is invalid for this run");
        if (setupNumber > 32767) return refuse("Setup number is invalid for this run");
        copy.setupNumber = static_cast<int16_t>(setupNumber);

        copy.fileSetupName = form.TextFileSetupName->text().trimmed();
        // a name without a folder is the program folder's (as the demo's SETUP.MDB)
        const QString setupFile = QFileInfo(copy.fileSetupName).isRelative()
                                      ? Settings.ApplicationDirectory + copy.fileSetupName
                                      : copy.fileSetupName;
        if (!copy.fileSetupName.isEmpty() && !QFileInfo::exists(setupFile))
            return refuse("File setup name does not exist");
        const double fileSetupNumber = Value(form.TextFileSetupNumber);
        if (Outside(fileSetupNumber, 0, 2000)) return refuse("File setup number is out of range");
        copy.fileSetupNumber = RoundToInt16(RoundHalfToEven(fileSetupNumber));

        const double magnification = Value(form.TextMagnification);
        if (Outside(magnification, 10, 10000)) return refuse("Magnification is out of range!");
        copy.magnification = NarrowToFloat(magnification);

        const float x = NarrowToFloat(Value(form.TextBeamCenterX));
        if (!MiscMotorInBounds(Settings.XMotor, x))
            return refuse("Beam Center X position is out of range!");
        const float y = NarrowToFloat(Value(form.TextBeamCenterY));
        if (!MiscMotorInBounds(Settings.YMotor, y))
            return refuse("Beam Center Y position is out of range!");
        copy.beamCenter[0] = x;
        copy.beamCenter[1] = y;
        if (Settings.NumberOfStageMotors > 2) {
            const float z = NarrowToFloat(Value(form.TextBeamCenterZ));
            if (!MiscMotorInBounds(Settings.ZMotor, z))
                return refuse("Beam Center Z position is out of range!");
            copy.beamCenter[2] = z;
        }
        if (Settings.NumberOfStageMotors > 3) {
            const float w = NarrowToFloat(Value(form.TextBeamCenterW));
            if (!MiscMotorInBounds(Settings.WMotor, w))
                return refuse("Beam Center W position is out of range!");
            copy.beamCenter[3] = w;
        }

        PositionEditSample(copy.row, copy);
        if (Shell.ErrorFlag) return;
        form.Copy = copy;
    });
}
