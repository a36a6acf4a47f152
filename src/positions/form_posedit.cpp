/*
 * Runs the Edit Position Sample dialog. PositionEditLoad copies a sample record into the boxes and
 * keeps the whole record in form.Copy; OK then calls PositionEditSave, which reads each box back
 * into a local copy of Copy, refuses the first value that is not a whole number or is out of
 * range, and writes the sample with PositionEditSample. Copy takes the new values, and the dialog
 * closes, only after a successful write; any refusal leaves the dialog open with the boxes as
 * typed. Browse picks a setup file and refills the setup-number list from it, and every line edit
 * selects its whole text when it gains focus.
 */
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
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"
#include "shell/output_services.h"

namespace {

// Runs a slot body under RunEventHandler with its handler name, so each button slot of the dialog
// goes through the same wrapper.
template <class Body>
void Handle(const char* name, Body&& body) {
    RunEventHandler(name, std::forward<Body>(body));
}

// Both ends of the range are accepted, so Kilovolts 1 and 50 pass while 50.01 does not; an
// infinity from WholeNumber is always outside.
bool Outside(double value, double low, double high) { return value < low || value > high; }

// The number a text holds as a whole, blanks around it aside; nullopt for a
// blank text, a word or a number followed by more ("12abc"). A number beyond
// the float range is an infinity, which every range check refuses.
std::optional<double> WholeNumber(const QString& text) {
    // The trimmed text is also compared with its Latin-1 round trip below: a character Latin-1
    // cannot hold does not survive it, so such a text is refused rather than read with a
    // substitute character.
    const QByteArray bytes = text.trimmed().toLatin1();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The whole trimmed view must be the number: for "12abc" the numeric prefix covers 2 of 5
    // characters, so the result is nullopt, while "  7.5 " trims to "7.5", which is all prefix.
    if (view.empty() || NumberPrefixLength(view) != view.size() ||
        text.trimmed() != QString::fromLatin1(bytes))
        return std::nullopt;
    try {
        return NumberFromText(view);
    } catch (const RuntimeFailure&) {
        // A leading '-' gives minus infinity and anything else plus infinity; the RuntimeFailure
        // is absorbed here, so callers only ever get a value to range-check.
        return view.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
}

// The number typed in a box; a box that holds no number is refused, naming
// the field ("Kilovolts: \"12abc\" is not a number"), instead of being read
// as its leading digits or as 0.
std::optional<double> Value(const QString& text, const QString& field) {
    const std::optional<double> value = WholeNumber(text);
    if (value) return value;
    // The blank test trims, but the message quotes the text exactly as typed, so "   " is reported
    // as blank and " 4x" as " 4x".
    ReportFailure("PositionEditSave", text.trimmed().isEmpty()
                                          ? field + " is blank"
                                          : field + ": \"" + text + "\" is not a number");
    return std::nullopt;
}
// Overload for a box: reads its current text, with `field` being the label the user sees.
std::optional<double> Value(const QLineEdit* box, const QString& field) {
    return Value(box->text(), field);
}

}  // namespace

// Builds every widget first, then lays out four group boxes in a two-by-two grid with OK and
// Cancel below; the values are filled in afterwards by PositionEditLoad.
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
        // Every line edit sends its events through eventFilter, which selects the text when focus
        // arrives.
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
    // Editable so a setup number that is not in the list can be typed; NoInsert keeps Enter from
    // adding the typed text as an item, so the list holds only what the setup file supplied.
    ComboSetupNumber->setEditable(true);
    ComboSetupNumber->setInsertPolicy(QComboBox::NoInsert);
    // The combo's own line edit gets the same select-on-focus filter as the text boxes.
    ComboSetupNumber->lineEdit()->installEventFilter(this);
    text(TextFileSetupName, "TextFileSetupName");
    CommandBrowse = new QPushButton("&Browse", this);
    CommandBrowse->setObjectName("CommandBrowse");
    // Browse and Cancel are not auto-default, so Enter in any box presses OK, the default button,
    // and runs the checks, never the file picker.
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
    // Sized to its contents before centring, so the centring uses the final size.
    adjustSize();
    MiscCenterForm(this);
}

bool FormPOSEDIT::eventFilter(QObject* watched, QEvent* e) {
    // Focus arriving in any line edit, the setup combo's editor included, selects its whole text
    // so typing replaces the old value; the event is not consumed.
    if (e->type() == QEvent::FocusIn) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // after the click that gave the focus has placed the cursor
        if (box) QTimer::singleShot(0, box, [box] { MiscSelectText(box); });
    }
    return QDialog::eventFilter(watched, e);
}

void FormPOSEDIT::CommandOKClick() {
    Handle("CommandOK_Click", [&] {
        // Shell.ErrorFlag after the save decides between staying open (a refused value or a failed
        // write) and accept(), which closes the dialog as accepted.
        PositionEditSave(*this);
        if (Shell.ErrorFlag) return;
        accept();
    });
}

void FormPOSEDIT::CommandCancelClick() { reject(); }

void FormPOSEDIT::CommandBrowseClick() {
    Handle("CommandBrowse_Click", [&] {
        QString file = TextFileSetupName->text();
        // IOGetMDBFileName starts from the name in the box and works on `file`; when it ends with
        // ErrorFlag set, the box and the setup list stay as they were.
        IOGetMDBFileName(2, file);
        if (Shell.ErrorFlag) return;
        TextFileSetupName->setText(file);
        // The chosen file's setup numbers replace the combo's list, while the number shown in its
        // edit text is kept.
        PositionEditGetSetupNumbers(file, *this);
    });
}

void PositionEditLoad(const PositionSampleRecord& sample, FormPOSEDIT& form) {
    RunProcedure("PositionEditLoad", [&] {
        // Copy keeps the whole record, so fields without a box, the multiple setups among them, go
        // back unchanged when Save starts from it.
        form.Copy = sample;
        form.LabelSampleRow->setText(NumberText(sample.row));
        form.LabelSampleType->setText(NumberText(sample.type));
        form.LabelSampleNumber->setText(NumberText(sample.number));

        // The fiducial list is read from the position file; on failure the rest of the load is
        // skipped and the boxes stay unfilled.
        PositionFiducialSets(form.ComboFiducialSets);
        if (Shell.ErrorFlag) return;
        // a set the file no longer lists is shown as such, not taken for none:
        // OK then names it as missing
        const int set = sample.fiducialSet;
        if (form.ComboFiducialSets->findData(set) < 0)
            form.ComboFiducialSets->addItem(
                "Fid " + QString::number(set) + " (not in the position file)", set);
        // findData now always succeeds, either from the file's list or from the item just added,
        // so the combo is never left without a current item here.
        form.ComboFiducialSets->setCurrentIndex(form.ComboFiducialSets->findData(set));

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
        // Any method other than 1 is shown as the AnalyticalConditions option; Save writes back
        // only 0 or 1, so a stored 2 becomes 0 after OK.
        const int method = sample.columnConditionMethod == 1 ? 1 : 0;
        form.OptionColumnConditionMethod[method]->setChecked(true);
        form.TextColumnConditionString->setText(sample.columnConditionString);
        form.ComboSetupNumber->setEditText(NumberText(sample.setupNumber));
        form.TextFileSetupName->setText(sample.fileSetupName);
        form.TextFileSetupNumber->setText(QString::number(sample.fileSetupNumber));

        // The numbers are joined with commas, e.g. setups 3 and 7 give "3, 7"; they are shown
        // only, since the dialog has no box for them.
        if (sample.multipleSetups.empty()) {
            form.LabelMultipleSetups->setText(" Multiple Setups = NONE");
        } else {
            QStringList numbers;
            for (int16_t setup : sample.multipleSetups) numbers << NumberText(setup);
            form.LabelMultipleSetups->setText(numbers.join(", "));
        }

        // Take-off is never editable, and the other three follow whether the instrument has the
        // control. Save skips any disabled box and keeps its stored value, so this enabling
        // decides which values get checked.
        form.TextTakeOff->setEnabled(false);
        form.TextKiloVolts->setEnabled(Settings.OperatingVoltagePresent);
        form.TextBeamCurrent->setEnabled(Settings.BeamCurrentPresent);
        form.TextBeamSize->setEnabled(Settings.BeamSizePresent);
        // Centred again now that the texts are in place.
        MiscCenterForm(&form);
    });
}

void PositionFiducialSets(QComboBox* combo) {
    RunProcedure("PositionFiducialSets", [&] {
        // With no position file name it reports a failure and leaves the combo as it was;
        // otherwise the combo is refilled, each item carrying its set number as item data for
        // findData and Save.
        if (Settings.PositionDatabaseFile.isEmpty()) {
            ReportFailure("PositionFiducialSets", "Position data file name is blank");
            return;
        }
        combo->clear();
        for (const auto& [text, set] : PositionReadFiducialSets())
            combo->addItem(text, static_cast<int>(set));
    });
}

void PositionEditGetSetupNumbers(const QString& name, FormPOSEDIT& form) {
    const QString file = PositionSetupFilePath(name);
    const std::vector<std::pair<QString, int16_t>> entries = PositionReadSetupNumbers(file);
    // The list is read before any check, but an error, an empty path or a path that is not a
    // regular file returns with the combo untouched, so a bad choice does not wipe the current
    // list.
    if (Shell.ErrorFlag || file.isEmpty() || !QFileInfo(file).isFile()) return;
    // The number at the start of the current text is kept, so refilling the list does not lose the
    // user's choice.
    const double remembered = LeadingNumber(form.ComboSetupNumber->currentText());
    form.ComboSetupNumber->clear();
    for (const auto& [text, setup] : entries)
        form.ComboSetupNumber->addItem(text, static_cast<int>(setup));
    // No item is made current, and the remembered number is put back as edit text. Save then finds
    // no current item and reads the typed text, e.g. a remembered 3 is shown as "3" and saved as
    // 3.
    form.ComboSetupNumber->setCurrentIndex(-1);
    form.ComboSetupNumber->setEditText(NumberText(remembered));
}

void PositionEditSave(FormPOSEDIT& form) {
    RunProcedure("PositionEditSave", [&] {
        auto refuse = [](const QString& text) { ReportFailure("PositionEditSave", text); };
        // All work is done on a local copy, and form.Copy is replaced only after the write
        // succeeds, so every early return leaves it as loaded.
        PositionSampleRecord copy = form.Copy;
        // Row, type and number come back from their labels, which the dialog never lets the user
        // change.
        copy.row = RoundToInt16(LeadingNumber(form.LabelSampleRow->text()));
        copy.type = RoundToInt16(LeadingNumber(form.LabelSampleType->text()));
        copy.number = RoundToInt16(LeadingNumber(form.LabelSampleNumber->text()));
        copy.name = form.TextSampleName->text().trimmed();

        const int fid = form.ComboFiducialSets->currentIndex();
        // No current item (index -1) means set 0. A non-zero set, including the "not in the
        // position file" item added by the load, must pass PositionCheckSet.
        copy.fiducialSet =
            fid < 0 ? int16_t{0}
                    : static_cast<int16_t>(form.ComboFiducialSets->itemData(fid).toInt());
        if (copy.fiducialSet != 0) {
            PositionCheckSet(copy.fiducialSet);
            if (Shell.ErrorFlag) return;
        }

        // A box the dialog keeps disabled (take-off always; kilovolts, beam
        // current and beam size without the instrument's control) is not the
        // user's to correct: its stored value is written back unchecked.
        const auto condition = [&](QLineEdit* box, const QString& field, float& stored,
                                   double low, double high, const QString& outOfRange) {
            // Returns true when the box is disabled or its value was stored, and false after
            // reporting. `stored` changes only once the value is a number within [low, high],
            // narrowed to float.
            if (!box->isEnabled()) return true;
            const std::optional<double> value = Value(box, field);
            if (!value) return false;
            if (Outside(*value, low, high)) {
                refuse(outOfRange);
                return false;
            }
            stored = NarrowToFloat(*value);
            return true;
        };
        // Checked in this order, stopping at the first refusal: kilovolts 1 to 50, take-off 1 to
        // 90, beam current 0.01 to 1000, beam size 0 to 500, ends included. The kilovolt and
        // take-off messages quote the text as typed, e.g. "60 kilovolts is out of range!".
        if (!condition(form.TextKiloVolts, "Kilovolts", copy.kiloVolts, 1, 50,
                       form.TextKiloVolts->text() + " kilovolts is out of range!"))
            return;
        if (!condition(form.TextTakeOff, "Take Off", copy.takeOff, 1, 90,
                       form.TextTakeOff->text() + " takeoff is out of range!"))
            return;
        if (!condition(form.TextBeamCurrent, "Beam Current", copy.beamCurrent, 0.01, 1000,
                       "Beam current is out of range!"))
            return;
        if (!condition(form.TextBeamSize, "Beam Size", copy.beamSize, 0, 500,
                       "Beam size is out of range!"))
            return;

        // A string is required only when the string method is chosen, but the text is stored
        // either way, so switching to AnalyticalConditions keeps the string.
        const bool useString = form.OptionColumnConditionMethod[1]->isChecked();
        if (useString && form.TextColumnConditionString->text().trimmed().isEmpty())
            return refuse("Column condition string is blank");
        copy.columnConditionMethod = useString ? 1 : 0;
        copy.columnConditionString = form.TextColumnConditionString->text();

        QComboBox* setup = form.ComboSetupNumber;
        const int chosen = setup->currentIndex();
        double setupNumber = 0;
        // An item counts as chosen only while the edit text still equals its text; once the user
        // has typed over it, the text is read as a number instead.
        if (chosen >= 0 && setup->currentText() == setup->itemText(chosen)) {
            setupNumber = setup->itemData(chosen).toInt();
        } else {
            const std::optional<double> typed = Value(setup->currentText(), "Sample Setup Number");
            if (!typed) return;
            setupNumber = RoundHalfToEven(*typed);
        }
        // Both bounds are checked on the double before the int16_t cast, so 40000 is refused
        // instead of wrapping to a negative setup number, while 0 and 32767 are accepted.
        if (setupNumber < 0) return refuse("Setup number is invalid for this run");
        if (setupNumber > 32767) return refuse("Setup number is invalid for this run");
        copy.setupNumber = static_cast<int16_t>(setupNumber);

        // A blank file setup name is accepted with no check; a non-blank one must name a regular
        // file.
        copy.fileSetupName = form.TextFileSetupName->text().trimmed();
        // the file the name stands for, as the setup list reads it; a folder is no file
        if (!copy.fileSetupName.isEmpty() &&
            !QFileInfo(PositionSetupFilePath(copy.fileSetupName)).isFile())
            return refuse("File setup name does not exist");
        const std::optional<double> fileSetupNumber =
            Value(form.TextFileSetupNumber, "File Setup Number");
        if (!fileSetupNumber) return;
        // The range is checked before rounding, so 2000.4 is refused while 1999.6 passes and is
        // then rounded into an int16_t.
        if (Outside(*fileSetupNumber, 0, 2000)) return refuse("File setup number is out of range");
        copy.fileSetupNumber = RoundToInt16(RoundHalfToEven(*fileSetupNumber));

        const std::optional<double> magnification = Value(form.TextMagnification, "Magnification");
        if (!magnification) return;
        // Magnification 10 to 10000, ends included, is stored as a float.
        if (Outside(*magnification, 10, 10000)) return refuse("Magnification is out of range!");
        copy.magnification = NarrowToFloat(*magnification);

        // One entry per axis in beamCenter order. X and Y are always checked, Z only with more
        // than two stage motors and W only with more than three.
        const struct {
            QLineEdit* box;
            const char* axis;
            int16_t motor;
            bool used;
        } centres[] = {
            {form.TextBeamCenterX, "X", Settings.XMotor, true},
            {form.TextBeamCenterY, "Y", Settings.YMotor, true},
            {form.TextBeamCenterZ, "Z", Settings.ZMotor, Settings.NumberOfStageMotors > 2},
            {form.TextBeamCenterW, "W", Settings.WMotor, Settings.NumberOfStageMotors > 3},
        };
        for (int axis = 0; axis < 4; ++axis) {
            const auto& centre = centres[axis];
            if (!centre.used) continue;  // no such motor: the stored value stays
            const QString name = QStringLiteral("Beam Center ") + centre.axis;
            const std::optional<double> value = Value(centre.box, name);
            if (!value) return;
            // A value beyond the float range cannot be converted, so it is marked as not fitting
            // and refused as out of range instead of being cast.
            const bool fits = std::fabs(*value) <= std::numeric_limits<float>::max();
            const float position = fits ? static_cast<float>(*value) : 0.0f;
            const bool inBounds = fits && MiscMotorInBounds(centre.motor, position);
            // MiscMotorInBounds can itself end in ErrorFlag, which stops the save before its
            // answer is used.
            if (Shell.ErrorFlag) return;
            if (!inBounds) return refuse(name + " position is out of range!");
            // Axes are stored one by one as they pass, but since `copy` is local, a later refusal
            // still discards the axes already stored.
            copy.beamCenter[axis] = position;
        }

        // The sample is written under its row, and only a successful write lets form.Copy take the
        // edited values.
        PositionEditSample(copy.row, copy);
        if (Shell.ErrorFlag) return;
        form.Copy = copy;
    });
}
