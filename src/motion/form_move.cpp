/*
 * Builds the non-modal window that moves stage axes and spectrometers and changes crystals; it is
 * created once on demand and reused through MoveWindow. The constructor lays out the controls and
 * routes each one to a handler run through Handle. MoveLoadMove fills the crystal, element and
 * line lists, then MoveUpdateForm writes each motor's position into its target box and remembers
 * that text. MoveGetMotorCrystalText later compares the boxes with those texts to choose what Go
 * moves. Element and line picks pass through MoveElementUpdate to MoveXrayUpdate, which computes a
 * spectrometer target and marks one beyond the travel.
 */
#include "motion/form_move.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "motion/move_engine.h"
#include "motion/move_events.h"
#include "motion/spin_button.h"
#include "motion/xray_lines.h"
#include "motion/xray_positions.h"
#include "realtime/realtime.h"
#include "realtime/rotation_axis.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/misc_delay.h"
#include "shell/misc_text.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"

namespace {

// The one window that MoveWindow hands out. The destructor clears it, so MoveWindowIfCreated never
// returns a destroyed window.
FormMOVE* moveWindow = nullptr;

// One axis letter per stage row; the constructor reads entries 0..kStageRows-1.
constexpr const char* kStageAxisLetters[] = {"X", "Y", "Z", "W"};

QString IncrementText(float value) { return FormatFixed(value, 5); }

// Spectrometers are numbered after the fixed ones among the scalers: with 2 fixed spectrometers,
// spectrometer 1 is scaler 3.
int16_t SpectrometerScaler(int spectrometer) {
    return static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
}

// Callers treat 0 as meaning that no element has this symbol.
int ElementIndex(const QString& symbol) {
    return IPOS1(MaxElements, symbol, Tables.ElementSymbols);
}

// Shows `text` in a list box with the entry of that text (in any case) as
// the current one, so that the list opens there and Qt, finding the box's
// text already current when the box loses the focus, picks nothing.
void SelectInCombo(QComboBox* combo, const QString& text) {
    // MatchFixedString compares the trimmed text ignoring case, so a symbol typed in lower case
    // selects its listed entry. When no entry matches, the box shows the text as given and has no
    // current entry.
    const int index = combo->findText(text.trimmed(), Qt::MatchFixedString);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

// Marks a target box whose position the motor cannot reach (red, and a tip
// saying why), or clears the mark when `why` is empty.
void MarkTarget(QLineEdit* box, const QString& why) {
    if (why.isEmpty()) {
        // The tooltip is set only together with the red mark, so an empty tip means there is
        // nothing to undo and the palette is left alone.
        if (box->toolTip().isEmpty()) return;
        // A default palette restores the normal text colour.
        box->setPalette(QPalette());
        box->setToolTip(QString());
        return;
    }
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::red);
    box->setPalette(palette);
    box->setToolTip(why);
}

// The target box of a motor the window shows, its label and the text the
// window last wrote in the box: a column per spectrometer (up to six), a row
// per stage axis (X, Y, Z, W) for its motor. What is shown and what is read
// back go through this one mapping.
struct TargetBox {
    // The motor number is s for spectrometer column s, and the axis's own motor for a stage row.
    int16_t motor;
    QLabel* label;
    QLineEdit* box;
    // Points into the form's SpecTargetShown or StageTargetShown, so a write through it lasts
    // between calls.
    QString* shown;
};

std::vector<TargetBox> TargetBoxes(FormMOVE& form) {
    std::vector<TargetBox> boxes;
    // Only columns for spectrometers in use are listed, up to kSpecColumns. MoveUpdateForm and
    // MoveGetMotorCrystalText both walk this same list, so each box is read back as the motor it
    // was filled for.
    const int columns = std::min(SpectrometersInUse(), int(FormMOVE::kSpecColumns));
    for (int s = 1; s <= columns; ++s)
        boxes.push_back({static_cast<int16_t>(s), form.LabelSpec[s - 1],
                         form.TextSpecTargetPos[s - 1], &form.SpecTargetShown[s - 1]});
    for (int axis = 0; axis < StageMotorsInUse(); ++axis) {
        const int16_t motor = StageMotor(axis);
        // A stage row whose motor is not in use gets no entry, so its box is neither filled nor
        // read.
        if (MotorInUse(motor))
            boxes.push_back({motor, form.LabelStage[axis], form.TextStageTargetPos[axis],
                             &form.StageTargetShown[axis]});
    }
    return boxes;
}

// The move window's handlers run through the event-handler convention:
// a failure is passed over unless debug mode is on.
template <class Body>
void Handle(const char* name, Body&& body) {
    RunEventHandler(name, std::forward<Body>(body));
}

}  // namespace

FormMOVE::FormMOVE(QWidget* parent) : QDialog(parent) {
    setObjectName("FormMOVE");
    setWindowTitle("Move Motors and Crystals");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Non-modal: the window stays open beside the others instead of blocking them.
    setModal(false);

    // stage targets
    auto* stage = new QGroupBox("Stage", this);
    auto* stageGrid = new QGridLayout(stage);
    for (int i = 0; i < kStageRows; ++i) {
        const QString n = QString::number(i);
        LabelStage[i] = new QLabel(kStageAxisLetters[i], stage);
        LabelStage[i]->setObjectName("LabelStage_" + n);
        TextStageTargetPos[i] = new QLineEdit(stage);
        TextStageTargetPos[i]->setObjectName("TextStageTargetPos_" + n);
        TextStageTargetPos[i]->setAlignment(Qt::AlignRight);
        stageGrid->addWidget(LabelStage[i], i, 0);
        stageGrid->addWidget(TextStageTargetPos[i], i, 1);
    }

    // stage steps
    auto* steps = new QGroupBox("Stage Steps", this);
    auto* stepsGrid = new QGridLayout(steps);
    SpinX = new SpinButton(Qt::Horizontal, steps);
    SpinX->setObjectName("SpinX");
    SpinY = new SpinButton(Qt::Vertical, steps);
    SpinY->setObjectName("SpinY");
    SpinIncrement = new SpinButton(Qt::Vertical, steps);
    SpinIncrement->setObjectName("SpinIncrement");
    // Each spin's two buttons are named after it, giving every child its own object name.
    for (SpinButton* spin : {SpinX, SpinY, SpinIncrement}) {
        spin->UpButton->setObjectName(spin->objectName() + "Up");
        spin->DownButton->setObjectName(spin->objectName() + "Down");
    }
    TextIncrement = new QLineEdit(steps);
    TextIncrement->setObjectName("TextIncrement");
    TextIncrement->setAlignment(Qt::AlignRight);
    stepsGrid->addWidget(new QLabel("X", steps), 0, 0);
    stepsGrid->addWidget(SpinX, 0, 1);
    stepsGrid->addWidget(new QLabel("Y", steps), 1, 0);
    stepsGrid->addWidget(SpinY, 1, 1);
    stepsGrid->addWidget(new QLabel("Step", steps), 2, 0);
    auto* incrementRow = new QHBoxLayout;
    incrementRow->addWidget(TextIncrement);
    incrementRow->addWidget(SpinIncrement);
    stepsGrid->addLayout(incrementRow, 2, 1);

    // spectrometer columns
    auto* spectrometers = new QGroupBox("Spectrometers", this);
    auto* spectrometerGrid = new QGridLayout(spectrometers);
    spectrometerGrid->addWidget(new QLabel("Position", spectrometers), 1, 0);
    spectrometerGrid->addWidget(new QLabel("Crystal", spectrometers), 2, 0);
    spectrometerGrid->addWidget(new QLabel("Element", spectrometers), 3, 0);
    spectrometerGrid->addWidget(new QLabel("X-ray", spectrometers), 4, 0);
    for (int i = 0; i < kSpecColumns; ++i) {
        const QString n = QString::number(i);
        LabelSpec[i] = new QLabel(spectrometers);
        LabelSpec[i]->setObjectName("LabelSpec_" + n);
        LabelSpec[i]->setAlignment(Qt::AlignCenter);
        TextSpecTargetPos[i] = new QLineEdit(spectrometers);
        TextSpecTargetPos[i]->setObjectName("TextSpecTargetPos_" + n);
        TextSpecTargetPos[i]->setAlignment(Qt::AlignRight);
        ComboSpecCrystalPos[i] = new QComboBox(spectrometers);
        ComboSpecCrystalPos[i]->setObjectName("ComboSpecCrystalPos_" + n);
        ComboElement[i] = new QComboBox(spectrometers);
        ComboElement[i]->setObjectName("ComboElement_" + n);
        // Editable with NoInsert: typed text is matched against the list but never added to it.
        // The X-ray boxes below work the same way.
        ComboElement[i]->setEditable(true);
        ComboElement[i]->setInsertPolicy(QComboBox::NoInsert);
        ComboXray[i] = new QComboBox(spectrometers);
        ComboXray[i]->setObjectName("ComboXray_" + n);
        ComboXray[i]->setEditable(true);
        ComboXray[i]->setInsertPolicy(QComboBox::NoInsert);
        spectrometerGrid->addWidget(LabelSpec[i], 0, i + 1);
        spectrometerGrid->addWidget(TextSpecTargetPos[i], 1, i + 1);
        spectrometerGrid->addWidget(ComboSpecCrystalPos[i], 2, i + 1);
        spectrometerGrid->addWidget(ComboElement[i], 3, i + 1);
        spectrometerGrid->addWidget(ComboXray[i], 4, i + 1);
    }

    CheckSpectrometerBacklash = new QCheckBox("Spect&rometer Backlash", this);
    CheckSpectrometerBacklash->setObjectName("CheckSpectrometerBacklash");
    CheckStageBacklash = new QCheckBox("St&age Backlash", this);
    CheckStageBacklash->setObjectName("CheckStageBacklash");

    // With autoDefault off, a focused button never takes Enter, so Enter always presses CommandGo,
    // the only default button.
    auto button = [this](QPushButton*& control, const char* name, const QString& caption) {
        control = new QPushButton(caption, this);
        control->setObjectName(name);
        control->setAutoDefault(false);
    };
    // Alt and the underlined letter presses each
    button(CommandGo, "CommandGo", "&Go");
    button(CommandBeamOnOff, "CommandBeamOnOff", kInsertFaraday);
    button(CommandUpdatePositions, "CommandUpdatePositions", "&Update Positions");
    button(CommandFreeClear, "CommandFreeClear", "Fr&ee/Clear");
    button(CommandPositions, "CommandPositions", "&Positions");
    button(CommandStage, "CommandStage", "&Stage");
    button(CommandJogStage, "CommandJogStage", "&Jog Stage");
    button(CommandJogSpectrometers, "CommandJogSpectrometers", "Jog Spectr&ometers");
    button(CommandClose, "CommandClose", "&Close");
    CommandGo->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(stage);
    left->addWidget(steps);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(spectrometers);
    auto* checks = new QHBoxLayout;
    checks->addWidget(CheckSpectrometerBacklash);
    checks->addWidget(CheckStageBacklash);
    checks->addStretch();
    right->addLayout(checks);
    // height the stage column has beyond the spectrometers' goes below the
    // backlash boxes, never into the spectrometers' rows
    right->addStretch(1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(CommandGo, 0, 0);
    buttons->addWidget(CommandBeamOnOff, 0, 1);
    buttons->addWidget(CommandUpdatePositions, 0, 2);
    buttons->addWidget(CommandFreeClear, 0, 3);
    buttons->addWidget(CommandPositions, 1, 0);
    buttons->addWidget(CommandStage, 1, 1);
    buttons->addWidget(CommandJogStage, 1, 2);
    buttons->addWidget(CommandJogSpectrometers, 1, 3);
    buttons->addWidget(CommandClose, 1, 4);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    // Stretch 1 gives extra width to the spectrometer column rather than the stage column.
    top->addLayout(right, 1);

    // Tab: the stage column, then the spectrometers row by row, the backlash
    // boxes and the buttons row by row
    QList<QWidget*> order;
    for (QLineEdit* box : TextStageTargetPos) order << box;
    order << SpinX << SpinY << TextIncrement << SpinIncrement;
    for (QLineEdit* box : TextSpecTargetPos) order << box;
    for (QComboBox* box : ComboSpecCrystalPos) order << box;
    for (QComboBox* box : ComboElement) order << box;
    for (QComboBox* box : ComboXray) order << box;
    order << CheckSpectrometerBacklash << CheckStageBacklash << CommandGo << CommandBeamOnOff
          << CommandUpdatePositions << CommandFreeClear << CommandPositions << CommandStage
          << CommandJogStage << CommandJogSpectrometers << CommandClose;
    MiscTabOrder(order);

    // every text box selects its whole text when it gains the focus
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->installEventFilter(this);

    connect(CommandGo, &QPushButton::clicked, this, &FormMOVE::CommandGoClick);
    connect(CommandBeamOnOff, &QPushButton::clicked, this, &FormMOVE::CommandBeamOnOffClick);
    connect(CommandUpdatePositions, &QPushButton::clicked, this,
            &FormMOVE::CommandUpdatePositionsClick);
    connect(CommandFreeClear, &QPushButton::clicked, this, &FormMOVE::CommandFreeClearClick);
    connect(CommandPositions, &QPushButton::clicked, this, &FormMOVE::CommandPositionsClick);
    connect(CommandStage, &QPushButton::clicked, this, &FormMOVE::CommandStageClick);
    connect(CommandJogStage, &QPushButton::clicked, this, &FormMOVE::CommandJogStageClick);
    connect(CommandJogSpectrometers, &QPushButton::clicked, this,
            &FormMOVE::CommandJogSpectrometersClick);
    connect(CommandClose, &QPushButton::clicked, this, &FormMOVE::CommandCloseClick);
    connect(SpinX, &SpinButton::upClicked, this, &FormMOVE::SpinXUp);
    connect(SpinX, &SpinButton::downClicked, this, &FormMOVE::SpinXDown);
    connect(SpinY, &SpinButton::upClicked, this, &FormMOVE::SpinYUp);
    connect(SpinY, &SpinButton::downClicked, this, &FormMOVE::SpinYDown);
    connect(SpinIncrement, &SpinButton::upClicked, this, &FormMOVE::SpinIncrementUp);
    connect(SpinIncrement, &SpinButton::downClicked, this, &FormMOVE::SpinIncrementDown);
    // The backlash boxes write straight into Settings on each click, and MoveLoadMove sets them
    // back from Settings on every load.
    connect(CheckSpectrometerBacklash, &QCheckBox::clicked, this,
            [this] { Settings.SpecBacklashFlag = CheckSpectrometerBacklash->isChecked(); });
    connect(CheckStageBacklash, &QCheckBox::clicked, this,
            [this] { Settings.StageBacklashFlag = CheckStageBacklash->isChecked(); });
    for (int i = 0; i < kSpecColumns; ++i) {
        // typing changes the box, picking from the list clicks it: both count
        connect(ComboElement[i]->lineEdit(), &QLineEdit::textEdited, this,
                [this, i] { ComboElementChange(i); });
        // activated and textEdited are emitted only for the user. The programmatic selections in
        // MoveLoadMove and MoveElementUpdate therefore do not re-enter here; those functions call
        // the change handlers themselves.
        connect(ComboElement[i], &QComboBox::activated, this, [this, i] { ComboElementChange(i); });
        connect(ComboXray[i]->lineEdit(), &QLineEdit::textEdited, this,
                [this, i] { ComboXrayChange(i); });
        connect(ComboXray[i], &QComboBox::activated, this, [this, i] { ComboXrayChange(i); });
        connect(ComboSpecCrystalPos[i], &QComboBox::activated, this,
                [this, i] { ComboSpecCrystalPosClick(i); });
        // a typed target is the user's own: no mark from a computed one
        connect(TextSpecTargetPos[i], &QLineEdit::textEdited, this,
                [this, i] { MarkTarget(TextSpecTargetPos[i], QString()); });
    }

    // the window follows what the move engine announces
    MoveFollowBeamButton(CommandBeamOnOff);
    MoveEvents& events = MoveNotifier();
    connect(&events, &MoveEvents::movesAllowedChanged, this, &FormMOVE::followMovesAllowed);
    // Each position read that the engine announces reloads the window.
    connect(&events, &MoveEvents::positionsRead, this, [this] { MoveLoadMove(*this); });

    // load
    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
    const int16_t x = Settings.XMotor;
    // When no increment is set yet, it starts at one 2000th of the X motor's travel: limits -10000
    // and 10000 give 10. An X motor outside 1..MaxMotors leaves it at 0.
    if (Move.MoveIncrement == 0.0f && x >= 1 && x <= MaxMotors)
        Move.MoveIncrement =
            std::fabs(Tables.MotorHighLimits[x] - Tables.MotorLowLimits[x]) / 2000.0f;
    showIncrement();
}

FormMOVE::~FormMOVE() {
    // Only the instance that MoveWindow holds clears the pointer.
    if (moveWindow == this) moveWindow = nullptr;
}

void FormMOVE::showIncrement() { TextIncrement->setText(IncrementText(Move.MoveIncrement)); }

bool FormMOVE::event(QEvent* e) {
    // Activation is handled before the base class processes the event.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void FormMOVE::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // offscreen windows are never activated; showing counts as activation
    if (!e->spontaneous())
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) FormActivate();
        });
}

void FormMOVE::FormActivate() {
    Handle("FormMOVE_Activate", [this] {
        MoveSetEnables();
        // Enables are always refreshed. Positions are neither read nor loaded while an error is
        // pending, a move runs or a chart acquisition runs.
        if (Shell.ErrorFlag || Shell.MoveInProgress || Shell.ChartAcquisitionRunning) return;
        // the SESAME and TRACOR links are too slow to read on every activation
        if (Settings.InterfaceType != 3 && Settings.InterfaceType != 4) {
            RealTimeGetAllPositions();
            if (Shell.ErrorFlag) return;
        }
        MoveLoadMove(*this);
    });
}

void FormMOVE::keyPressEvent(QKeyEvent* e) {
    // Escape asks any waiting loop to stop, then works as the Close button
    if (e->key() == Qt::Key_Escape) Shell.CancelRequested = true;
    // The base handler turns Escape into reject, which this window overrides to hide itself.
    QDialog::keyPressEvent(e);
}

bool FormMOVE::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        auto* box = qobject_cast<QLineEdit*>(watched);
        // after the click that gave the focus has placed the cursor
        if (box) QTimer::singleShot(0, box, [box] { MiscSelectText(box); });
    }
    return QDialog::eventFilter(watched, e);
}

// Escape and reject hide the window instead of ending it, so the same instance comes back through
// MoveWindow.
void FormMOVE::reject() { CommandCloseClick(); }

void FormMOVE::CommandCloseClick() { hide(); }

void FormMOVE::CommandGoClick() {
    Handle("CommandGo_Click", [this] {
        // Targets are read from the boxes first, and a failure while reading stops before any move
        // starts.
        MoveGetMotorCrystalText(*this);
        if (Shell.ErrorFlag) return;
        MoveStartMove();
    });
}

void FormMOVE::CommandBeamOnOffClick() { Handle("CommandBeamOnOff_Click", MoveBeamOnOff); }

void FormMOVE::CommandUpdatePositionsClick() {
    Handle("CommandUpdatePositions_Click", [this] {
        RealTimeGetAllPositions();
        if (Shell.ErrorFlag) return;
        MoveLoadMove(*this);
    });
}

void FormMOVE::CommandFreeClearClick() {
    Handle("CommandFreeClear_Click", [] {
        const int answer = IOMsgBox(
            "Are you sure you want to clear the interface buffers and stop all motor motion?",
            MsgBox::Question + MsgBox::YesNo + MsgBox::DefaultButton2, "Move");
        // DefaultButton2 makes No the default; any answer other than No goes on.
        if (answer == MsgBox::No) return;
        const QString flags = Settings.ApplicationDirectory + "PROCESS.DAT";
        if (QFile::exists(flags)) QFile::remove(flags);
        // every waiting loop sees the cancel before the link is cleared
        for (int i = 0; i < 3; ++i) {
            Shell.CancelRequested = true;
            MiscDoEvents(1);
        }
        Shell.CancelRequested = false;
        // Clear, stop and free run in that order, and the first error stops the sequence.
        RealTimeStringClear();
        if (Shell.ErrorFlag) return;
        RealTimeStopAllMotors();
        if (Shell.ErrorFlag) return;
        RealTimeFreeAllMotors();
    });
}

void FormMOVE::CommandPositionsClick() {
    Handle("CommandPositions_Click", [] {
        // Nothing happens when no position window has been linked.
        if (MoveLinks.ShowPositionWindow) MoveLinks.ShowPositionWindow();
    });
}

void FormMOVE::CommandStageClick() {
    Handle("CommandStage_Click", [] {
        // Nothing happens when no stage map has been linked.
        if (MoveLinks.ShowStageMap) MoveLinks.ShowStageMap();
    });
}

void FormMOVE::CommandJogStageClick() {
    Handle("CommandJogStage_Click", [this] {
        RealTimeBacklashSpecStage(2);
        if (Shell.ErrorFlag) return;
        // The window reloads after the jog so the boxes show where the motors ended.
        MoveLoadMove(*this);
    });
}

void FormMOVE::CommandJogSpectrometersClick() {
    Handle("CommandJogSpectrometers_Click", [this] {
        RealTimeBacklashSpecStage(1);
        if (Shell.ErrorFlag) return;
        MoveLoadMove(*this);
    });
}

void FormMOVE::stageStep(SpinButton* spin, int16_t motor, float delta) {
    Handle("Spin_Click", [&] {
        spin->stopRepeat();
        // A value typed in the increment box becomes the stored increment before the step is
        // taken.
        Move.MoveIncrement = static_cast<float>(LeadingNumber(TextIncrement->text()));
        // The step is the sign times the increment: an increment of 10 with SpinXDown and no X
        // polarity moves X by -10.
        MoveMotorIncrement(true, motor, delta * Move.MoveIncrement);
        if (Shell.ErrorFlag) return;
        MoveLoadMove(*this);
    });
}

// Joystick polarity swaps which spin button moves the axis in the positive direction.
void FormMOVE::SpinXUp() { stageStep(SpinX, Settings.XMotor, Settings.JoyStickXPolarity ? -1 : 1); }
void FormMOVE::SpinXDown() {
    stageStep(SpinX, Settings.XMotor, Settings.JoyStickXPolarity ? 1 : -1);
}
void FormMOVE::SpinYUp() { stageStep(SpinY, Settings.YMotor, Settings.JoyStickYPolarity ? -1 : 1); }
void FormMOVE::SpinYDown() {
    stageStep(SpinY, Settings.YMotor, Settings.JoyStickYPolarity ? 1 : -1);
}

void FormMOVE::SpinIncrementUp() {
    // Steps are multiplicative: 10 goes to 11 going up, but 11 going down gives 9.9, not 10. A
    // zero increment stays zero.
    Move.MoveIncrement = Move.MoveIncrement + Move.MoveIncrement * 0.1f;
    showIncrement();
}

void FormMOVE::SpinIncrementDown() {
    Move.MoveIncrement = Move.MoveIncrement - Move.MoveIncrement * 0.1f;
    showIncrement();
}

void FormMOVE::ComboElementChange(int index) {
    Handle("ComboElement_Change", [this, index] { MoveElementUpdate(*this, index); });
}

void FormMOVE::ComboXrayChange(int index) {
    Handle("ComboXray_Change", [this, index] { MoveXrayUpdate(*this, index); });
}

void FormMOVE::ComboSpecCrystalPosClick(int index) {
    Handle("ComboSpecCrystalPos_Click", [this, index] {
        // The column index is the spectrometer number minus one. The conversion for the picked
        // crystal is set before the target is recomputed.
        RealTimeUpdateConversion(static_cast<int16_t>(index + 1),
                                 ComboSpecCrystalPos[index]->currentText());
        if (Shell.ErrorFlag) return;
        // the element and line shown give the target on the crystal picked
        MoveXrayUpdate(*this, index);
    });
}

FormMOVE& MoveWindow() {
    // Created on first use without a parent and kept until destroyed; closing only hides it.
    if (!moveWindow) moveWindow = new FormMOVE;
    return *moveWindow;
}

FormMOVE* MoveWindowIfCreated() { return moveWindow; }

void ShowMoveWindow() {
    FormMOVE& form = MoveWindow();
    MiscShowWindow(&form);
}

void MoveLoadMove(FormMOVE& form) {
    RunProcedure("MoveLoadMove", [&form] {
        // An error from MoveSetEnables stops the load before any control changes.
        MoveSetEnables();
        if (Shell.ErrorFlag) return;
        form.CommandGo->setDefault(true);

        const int stageMotors = StageMotorsInUse();
        const int spectrometers = SpectrometersInUse();
        for (int i = 0; i < FormMOVE::kStageRows; ++i)
            form.TextStageTargetPos[i]->setEnabled(i + 1 <= stageMotors);
        for (int i = 0; i < FormMOVE::kSpecColumns; ++i) {
            const bool present = i + 1 <= spectrometers;
            form.TextSpecTargetPos[i]->setEnabled(present);
            form.ComboSpecCrystalPos[i]->setEnabled(present);
            form.ComboElement[i]->setEnabled(present);
            form.ComboXray[i]->setEnabled(present);
        }
        form.CheckStageBacklash->setEnabled(stageMotors > 0);
        form.CheckSpectrometerBacklash->setEnabled(spectrometers > 0);

        const int columns = std::min(spectrometers, int(FormMOVE::kSpecColumns));
        for (int s = 1; s <= columns; ++s) {
            const int16_t scaler = SpectrometerScaler(s);
            // A column past the scaler tables stops the fill, and later columns keep their old
            // lists.
            if (scaler > MaxScalers) break;
            QComboBox* crystals = form.ComboSpecCrystalPos[s - 1];
            crystals->clear();
            // The table's count is clamped to 0..MaxCrystalsPerScaler before the names are
            // indexed.
            const int count =
                std::clamp(int(Tables.NumberOfCrystals[scaler]), 0, MaxCrystalsPerScaler);
            for (int c = 1; c <= count; ++c)
                crystals->addItem(Tables.ScalerCrystalNames[scaler][c]);
            if (crystals->count() > 0) {
                // The first crystal is shown unless MiscGetCrystalIndex finds the current one,
                // counted from 1 with 0 meaning not found. The conversion then follows whatever
                // the box shows.
                crystals->setCurrentIndex(0);
                const int16_t current = MiscGetCrystalIndex(scaler, RealTime.CurrentCrystals[s]);
                if (Shell.ErrorFlag) return;
                if (current > 0) crystals->setCurrentIndex(current - 1);
                RealTimeUpdateConversion(static_cast<int16_t>(s), crystals->currentText());
                if (Shell.ErrorFlag) return;
            }
        }

        for (int s = 1; s <= columns; ++s) {
            QComboBox* element = form.ComboElement[s - 1];
            // Lists are refilled only while a box is empty, so an element or line already chosen
            // survives each reload.
            if (element->currentText().isEmpty()) {
                element->clear();
                for (int z = 1; z <= MaxElements; ++z) element->addItem(Tables.ElementSymbols[z]);
                element->setCurrentIndex(-1);
                element->setEditText(QString());
            }
            QComboBox* line = form.ComboXray[s - 1];
            if (line->currentText().isEmpty()) {
                line->clear();
                for (int l = 1; l <= 3; ++l) line->addItem(Tables.XraySymbols[l]);
                line->setCurrentIndex(-1);
                line->setEditText(QString());
            }
        }

        // a crystal that names its typical element presets the element box
        for (int s = 1; s <= columns; ++s) {
            for (int row = 1; row <= MaxLibraryCrystals; ++row) {
                // Only a library crystal named like the spectrometer's current crystal counts, and
                // its description must be a known element symbol.
                if (!MiscTextMatches(Tables.CrystalNames[row], RealTime.CurrentCrystals[s]))
                    continue;
                const QString symbol = Tables.CrystalDescriptions[row].trimmed();
                QComboBox* element = form.ComboElement[s - 1];
                // Only an empty element box is preset, so the first matching row wins and a user's
                // pick is never overwritten.
                if (ElementIndex(symbol) > 0 && element->currentText().isEmpty()) {
                    SelectInCombo(element, symbol);
                    // Called directly because a programmatic selection emits neither activated nor
                    // textEdited; it carries the element on to its default line.
                    form.ComboElementChange(s - 1);
                }
            }
        }

        for (int s = 1; s <= columns; ++s) {
            const int16_t scaler = SpectrometerScaler(s);
            // Enabled only for scalers whose flip flag is positive, overriding the plain enable
            // above.
            if (scaler <= MaxScalers)
                form.ComboSpecCrystalPos[s - 1]->setEnabled(Tables.CrystalFlipFlags[scaler] > 0);
        }

        form.CheckSpectrometerBacklash->setChecked(Settings.SpecBacklashFlag);
        form.CheckStageBacklash->setChecked(Settings.StageBacklashFlag);

        // Every target box then shows its motor's position, replacing any target computed earlier
        // in this load. MoveBeamChanged follows so that the beam captions refresh too.
        MoveUpdateForm(form);
        MoveBeamChanged();
    });
}

void FormMOVE::followMovesAllowed() {
    // Busy whenever moves are not allowed; the listed controls follow that state.
    const bool busy = !MovesAllowed();
    for (QWidget* control : std::initializer_list<QWidget*>{
             CommandUpdatePositions, CommandJogStage, CommandJogSpectrometers, CommandGo,
             CommandStage, SpinX, SpinY})
        control->setEnabled(!busy);
    // no crystal is picked for a spectrometer while a move runs
    for (int s = 1; s <= std::min(SpectrometersInUse(), int(kSpecColumns)); ++s) {
        const int16_t scaler = SpectrometerScaler(s);
        // A crystal box is enabled only when the window is idle, the scaler exists and its flip
        // flag is positive.
        ComboSpecCrystalPos[s - 1]->setEnabled(!busy && scaler <= MaxScalers &&
                                               Tables.CrystalFlipFlags[scaler] > 0);
    }

    // These checks come last, so a missing stage bitmap or the absence of stage motors keeps its
    // controls disabled even while moves are allowed.
    if (Settings.StageBitMapCount <= 0) CommandStage->setEnabled(false);
    if (Settings.NumberOfStageMotors <= 0) {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 SpinX, SpinY, SpinIncrement, TextIncrement, CommandJogStage, CommandPositions})
            control->setEnabled(false);
    }
}

void MoveUpdateForm(FormMOVE& form) {
    RunProcedure("MoveUpdateForm", [&] {
        for (const TargetBox& target : TargetBoxes(form)) {
            target.label->setText(Tables.MotorLabels[target.motor]);
            const float position = RealTime.MotorPositions[target.motor];
            // the holder's index positions are whole numbers
            *target.shown = IsRotationMotor(target.motor)
                                ? QString::number(RotationWholePosition(position), 'f', 0)
                                : MiscAutoFormat(position);
            target.box->setText(*target.shown);
            // A box that shows the motor's actual position carries no out-of-travel mark.
            MarkTarget(target.box, QString());
        }
    });
}

void MoveElementUpdate(FormMOVE& form, int index) {
    RunProcedure("MoveElementUpdate", [&form, index] {
        if (index < 0 || index >= FormMOVE::kSpecColumns) return;
        const int element = ElementIndex(form.ComboElement[index]->currentText());
        // An unknown element leaves the line and target as they are.
        if (element == 0) return;
        QComboBox* line = form.ComboXray[index];
        line->setEditText(QString());
        SelectInCombo(line, Tables.DefaultXrayLines[element]);
        // Called directly, since the selection above emits no user signal; it recomputes the
        // target for the default line.
        form.ComboXrayChange(index);
    });
}

void MoveXrayUpdate(FormMOVE& form, int index) {
    RunProcedure("MoveXrayUpdate", [&form, index] {
        if (index < 0 || index >= FormMOVE::kSpecColumns) return;
        const int16_t spectrometer = static_cast<int16_t>(index + 1);
        // A column whose spectrometer is not in use computes nothing.
        if (!SpectrometerInUse(spectrometer)) return;
        const QString symbol = form.ComboElement[index]->currentText();
        const int element = ElementIndex(symbol);
        QString line = form.ComboXray[index]->currentText();
        const int lineIndex = IPOS1(3, line, Tables.XraySymbols);
        const QString crystal = form.ComboSpecCrystalPos[index]->currentText();
        const int crystalRow = IPOS1(MaxLibraryCrystals, crystal, Tables.CrystalNames);
        // An unknown element, line or crystal leaves the box and its mark untouched.
        if (element == 0 || lineIndex == 0 || crystalRow == 0) return;

        float keV = 0.0f, lambda = 0.0f;
        XrayGetKevLambda(Tables.ElementSymbols[element], line, keV, lambda);
        if (Shell.ErrorFlag) return;
        float twoD = 0.0f, k = 0.0f;
        QString description, lineSymbol;
        MiscGetCrystalParameters(crystal, twoD, k, description, lineSymbol);
        if (Shell.ErrorFlag) return;
        // The uncorrected position, from the crystal's 2d and k and the line's wavelength.
        float position = XrayCalculatePositions(0, spectrometer, 1, twoD, k, lambda);
        if (Shell.ErrorFlag) return;
        if (Settings.UseMultiplePeakCalibrationOffset) {
            // The line index 1..3, minus one, is passed as the line family, numbered from 0 as in
            // InitCoefficients.
            position = XrayCalculateActualPosition(static_cast<int16_t>(lineIndex - 1),
                                                   spectrometer, crystal, position);
            if (Shell.ErrorFlag) return;
        }
        const bool inBounds = MiscMotorInBounds(spectrometer, position);
        if (Shell.ErrorFlag) return;
        // A line the spectrometer cannot reach is shown where it would be,
        // marked: the box never keeps another element's target, and Go
        // refuses this one as beyond the travel.
        QLineEdit* box = form.TextSpecTargetPos[index];
        box->setText(NumberText(position).trimmed());
        MarkTarget(
            box, inBounds ? QString()
                          : Tables.ElementSymbols[element] + " " + Tables.XraySymbols[lineIndex] +
                                " on " + crystal + " is beyond the travel of " +
                                Tables.MotorLabels[spectrometer].trimmed() + " (" +
                                NumberText(Tables.MotorLowLimits[spectrometer]).trimmed() + " to " +
                                NumberText(Tables.MotorHighLimits[spectrometer]).trimmed() + ")");
    });
}

void MoveGetMotorCrystalText(FormMOVE& form) {
    RunProcedure("MoveGetMotorCrystalText", [&form] {
        const int spectrometers = SpectrometersInUse();
        // a motor whose box is untouched stays where it is: the box shows
        // its position rounded, which is no target of its own
        for (int motor = 1; motor <= MotorsInUse(); ++motor) {
            // Every motor in use starts unflagged, with its current position as target, so only
            // boxes that changed produce moves.
            Move.MoveMotorFlags[motor] = false;
            Move.MoveTargetPositions[motor] = RealTime.MotorPositions[motor];
        }
        for (const TargetBox& typed : TargetBoxes(form)) {
            // A box still showing the text the window wrote counts as untouched. A box showing
            // 12.35 for a motor at 12.3456 is skipped, even though 12.35 differs from the
            // position.
            if (typed.box->text() == *typed.shown) continue;
            const float target = NarrowToFloat(LeadingNumber(typed.box->text()));
            // A typed value within 0.00001 of the current position is not a move.
            if (MiscDifferenceIsSmall(target, RealTime.MotorPositions[typed.motor], 0.00001f))
                continue;
            Move.MoveTargetPositions[typed.motor] = target;
            Move.MoveMotorFlags[typed.motor] = true;
        }

        const int16_t w = Settings.WMotor;
        // A flagged target for a rotation W motor is rounded to a whole position, as its box shows
        // it.
        if (IsRotationMotor(w) && MotorInUse(w) && Move.MoveMotorFlags[w])
            Move.MoveTargetPositions[w] = RotationWholePosition(Move.MoveTargetPositions[w]);

        // A column with crystals supplies the requested crystal. A spectrometer beyond the
        // columns, or with an empty list, keeps its current crystal. A different crystal flags
        // motor s, the spectrometer's own motor number.
        for (int s = 1; s <= std::min(spectrometers, MaxScalers); ++s) {
            QString requested = RealTime.CurrentCrystals[s];
            if (s <= FormMOVE::kSpecColumns && form.ComboSpecCrystalPos[s - 1]->count() > 0)
                requested = form.ComboSpecCrystalPos[s - 1]->currentText();
            Move.MoveTargetCrystals[s] = requested;
            if (requested != RealTime.CurrentCrystals[s]) Move.MoveMotorFlags[s] = true;
        }
    });
}
