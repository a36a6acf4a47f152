/*
 * Runs the non-modal Position Database window: a list of position samples of one type, the stored
 * positions of the selected sample in a grid, and buttons that drive the stage to a position,
 * shift all of a sample's positions to the current stage, edit the sample, reload, show the stage
 * map or move a sample up or down in order. One window is created on first use and is hidden
 * rather than closed. Each load first runs PreparePositionFile, which creates a missing file or
 * converts a Jet one after checks and a question. The flags updatingOptions_ and loadingList_
 * silence the option and selection handlers while code itself changes those widgets.
 */
#include "positions/form_position.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/settings.h"
#include "motion/form_move.h"
#include "motion/move_engine.h"
#include "motion/move_events.h"
#include "motion/spin_button.h"
#include "positions/database_file.h"
#include "positions/form_posedit.h"
#include "positions/jet_convert.h"
#include "positions/position_schema.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/log.h"
#include "shell/misc_delay.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"

namespace {

// The single window, set by the constructor and cleared by the destructor, so PositionWindow
// creates a new one only when none exists.
FormPOSITION* positionWindow = nullptr;

// Seven columns: PositionGetSampleData fills them in this order, PositionUpdatePositions reads X
// to W as columns 1 to 4, and Go takes the position's order number from column 0.
const QStringList kGridHeader = {"Row", "X", "Y", "Z", "W", "Grain #", "Focus"};

template <class Body>
void Handle(const char* name, Body&& body) {
    RunEventHandler(name, std::forward<Body>(body));
}

// Empties the four text labels under the grid and leaves the count label to the callers.
void ClearLabels(FormPOSITION& form) {
    form.LabelConditions->clear();
    form.LabelSetups->clear();
    form.LabelFileSetups->clear();
    form.LabelMultipleSetups->clear();
}

// The grid with its header row only.
void ResetGrid(FormPOSITION& form) {
    // The selection is cleared before the rows go, while the columns and header labels stay.
    form.GridDigitize->clearSelection();
    form.GridDigitize->setRowCount(0);
}

// The first selected row of the grid (from 0), -1 when none is selected.
int FirstSelectedGridRow(const FormPOSITION& form) {
    int first = -1;
    // With whole-row selection every cell of a row is selected, and the smallest row wins, e.g.
    // rows 4 and 2 selected give 2.
    for (const QTableWidgetItem* item : form.GridDigitize->selectedItems())
        if (first < 0 || item->row() < first) first = item->row();
    return first;
}

// Text for the label under the grid, e.g. setups 3 and 7 give "Multiple Setups = 3, 7".
QString MultipleSetupsText(const std::vector<int16_t>& setups) {
    if (setups.empty()) return " Multiple Setups = NONE";
    QStringList numbers;
    for (int16_t setup : setups) numbers << NumberText(setup);
    return "Multiple Setups = " + numbers.join(", ");
}

// The file is usable: created when missing (with its information box), a
// genuine Jet file converted after the question, then brought up to date.
// Whether the Jet position file at `path` has every table and field a file
// of `version` must have; the refusal names what it lacks.
bool JetPositionFileComplete(const QString& path, float version) {
    return RunProcedure("PositionUpdateMDBFile", [&] {
        // Reads the whole Jet file under the hourglass and checks it against what `version`
        // requires; a non-empty list of missing items is reported through PositionSchemaRefusal
        // and gives false.
        Hourglass hourglass;
        const QStringList missing = JetPositionSchemaMissing(JetReadDatabaseFile(path), version);
        if (missing.isEmpty()) return true;
        ReportFailure("PositionUpdateMDBFile", PositionSchemaRefusal(path, missing));
        return false;
    });
}

bool PreparePositionFile() {
    // `path` refers into Settings, so a name chosen by FileInfoGetMDBFileName when it was blank is
    // kept there for every later load.
    QString& path = Settings.PositionDatabaseFile;
    if (path.isEmpty()) FileInfoGetMDBFileName(5, path);
    // This runs before the file's kind is read, so the kind below is taken from the file as
    // JetFinishCutShortConversion leaves it.
    JetFinishCutShortConversion(path);
    if (Shell.ErrorFlag) return false;
    const DatabaseFileKind kind = DatabaseFileKindOf(path);
    // A missing file is created and a Jet file is checked and then converted only if the user
    // agrees; every other kind goes straight to PositionUpdateMDBFile.
    if (kind == DatabaseFileKind::Missing) {
        PositionOpenNewFile();
        if (Shell.ErrorFlag) return false;
    } else if (kind == DatabaseFileKind::Jet) {
        // a file that is no position file, or of a version this program does
        // not take, is refused before anything is converted or renamed
        const float version = FileInfoGetVersion(path, "POSITION");
        if (Shell.ErrorFlag) return false;
        // nor is one without a table or field its version must have, which
        // the converted file would be refused for
        if (!JetPositionFileComplete(path, version)) return false;
        // A declined conversion returns false without ErrorFlag; PositionLoad and PositionLoadType
        // set the flag themselves.
        if (!PositionConvertJetFile(path)) return false;
    }
    PositionUpdateMDBFile();
    return !Shell.ErrorFlag;
}

}  // namespace

FormPOSITION::FormPOSITION(QWidget* parent) : QDialog(parent) {
    // The window registers itself before any widget exists, so PositionWindow returns it. It is a
    // top-level window with minimize and close buttons and is not modal, so the rest of the
    // program stays usable while it is open.
    positionWindow = this;
    setObjectName("FormPOSITION");
    setWindowTitle("Position Database");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    auto* types = new QGroupBox("Sample Type", this);
    auto* typeRow = new QHBoxLayout(types);
    auto option = [&](QRadioButton*& button, const char* name, const char* caption) {
        button = new QRadioButton(caption, types);
        button->setObjectName(name);
        typeRow->addWidget(button);
    };
    // Alt and the underlined letter picks each, or presses each button below
    option(OptionStandard, "OptionStandard", "&Standards");
    option(OptionUnknown, "OptionUnknown", "&Unknowns");
    option(OptionWavescan, "OptionWavescan", "&Wavescans");
    option(OptionAllSamples, "OptionAllSamples", "&All Samples");

    ListDigitize = new QListWidget(this);
    ListDigitize->setObjectName("ListDigitize");
    // Items stay sorted by their text, and each carries its sample's row number as Qt::UserRole
    // data, which SelectedRow and PositionChangeOrder read.
    ListDigitize->setSortingEnabled(true);
    ListDigitize->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    ListDigitize->setFont(fixed);
    ListDigitize->setMinimumWidth(TwipsToPixels(4200));

    SpinButtonOrder = new SpinButton(Qt::Vertical, this);
    SpinButtonOrder->setObjectName("SpinButtonOrder");
    SpinButtonOrder->UpButton->setObjectName("SpinButtonOrderUp");
    SpinButtonOrder->DownButton->setObjectName("SpinButtonOrderDown");
    SpinButtonOrder->setToolTip("Change the order of unknowns and wavescans");

    GridDigitize = new QTableWidget(0, kGridHeader.size(), this);
    GridDigitize->setObjectName("GridDigitize");
    GridDigitize->setHorizontalHeaderLabels(kGridHeader);
    GridDigitize->verticalHeader()->setVisible(false);
    // A read-only grid selected by whole rows; Go and Update act on the selected row.
    GridDigitize->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDigitize->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the buttons; the arrow keys move in it
    GridDigitize->setTabKeyNavigation(false);
    GridDigitize->setMinimumWidth(TwipsToPixels(6600));
    // every column gets an equal share of the grid's width
    GridDigitize->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    LabelNumberofPositions = new QLabel(this);
    LabelNumberofPositions->setObjectName("LabelNumberofPositions");
    auto label = [&](QLabel*& l, const char* name) {
        l = new QLabel(this);
        l->setObjectName(name);
        l->setWordWrap(true);
    };
    label(LabelConditions, "LabelConditions");
    label(LabelSetups, "LabelSetups");
    label(LabelFileSetups, "LabelFileSetups");
    label(LabelMultipleSetups, "LabelMultipleSetups");

    auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
    };
    button(CommandGo, "CommandGo", "&Go");
    button(CommandUpdate, "CommandUpdate", "Up&date");
    button(CommandEdit, "CommandEdit", "&Edit");
    button(CommandReLoad, "CommandReLoad", "&Re-Load");
    button(CommandStage, "CommandStage", "S&tage");
    button(CommandClose, "CommandClose", "&Close");
    CommandGo->setDefault(true);

    // Hidden boxes that PositionGetSampleData fills with the row and beam centre of the sample in
    // view.
    TextSampleRow = new QLineEdit(this);
    TextSampleRow->setObjectName("TextSampleRow");
    TextSampleRow->hide();
    for (int i = 0; i < 4; ++i) {
        TextBeamCenterXYZW[i] = new QLineEdit(this);
        TextBeamCenterXYZW[i]->setObjectName("TextBeamCenterXYZW_" + QString::number(i));
        TextBeamCenterXYZW[i]->hide();
    }

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(types);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(ListDigitize, 1);
    listRow->addWidget(SpinButtonOrder, 0, Qt::AlignVCenter);
    listColumn->addLayout(listRow, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel("Number of Positions:", this));
    count->addWidget(LabelNumberofPositions, 1);
    listColumn->addLayout(count);

    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(GridDigitize, 1);
    gridColumn->addWidget(LabelConditions);
    gridColumn->addWidget(LabelSetups);
    gridColumn->addWidget(LabelFileSetups);
    gridColumn->addWidget(LabelMultipleSetups);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {CommandGo, CommandUpdate, CommandEdit, CommandReLoad, CommandStage})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CommandClose);

    // Tab: the sample types, the list and its order arrows, the grid, the buttons
    MiscTabOrder({OptionStandard, OptionUnknown, OptionWavescan, OptionAllSamples, ListDigitize,
                  SpinButtonOrder, GridDigitize, CommandGo, CommandUpdate, CommandEdit,
                  CommandReLoad, CommandStage, CommandClose});
    auto* top = new QHBoxLayout(this);
    top->addLayout(listColumn, 2);
    top->addLayout(gridColumn, 3);
    top->addLayout(buttons);
    resize(TwipsToPixels(15600), TwipsToPixels(6600));

    // Maps each option to its sample type: 1 standards, 2 unknowns, 3 wavescans and 0 all samples,
    // matching SelectedType.
    const std::pair<QRadioButton*, int16_t> options[] = {
        {OptionStandard, 1}, {OptionUnknown, 2}, {OptionWavescan, 3}, {OptionAllSamples, 0}};
    for (const auto& [b, type] : options)
        connect(b, &QRadioButton::toggled, this, [this, type = type](bool on) {
            // toggled fires for the button turned off as well as for the one turned on. Only the
            // one turned on loads, and not while PositionUpdateOption is setting the button
            // itself.
            if (on && !updatingOptions_) OptionClick(type);
        });
    connect(ListDigitize, &QListWidget::itemDoubleClicked, this,
            &FormPOSITION::ListDigitizeDoubleClick);
    // the grid always shows the selected sample, so Go and Update never act on
    // a sample other than the one in view
    connect(ListDigitize, &QListWidget::itemSelectionChanged, this, [this] {
        // loadingList_ silences this while PositionLoadList clears and refills the list, and a
        // selection without a sample (row 0) does nothing.
        if (!loadingList_ && SelectedRow() != 0) ListDigitizeDoubleClick();
    });
    connect(CommandGo, &QPushButton::clicked, this, &FormPOSITION::CommandGoClick);
    connect(CommandUpdate, &QPushButton::clicked, this, &FormPOSITION::CommandUpdateClick);
    // Go and Update start moves: they follow what the move engine announces
    connect(&MoveNotifier(), &MoveEvents::movesAllowedChanged, this, [this] {
        CommandGo->setEnabled(MovesAllowed());
        CommandUpdate->setEnabled(MovesAllowed());
    });
    connect(CommandEdit, &QPushButton::clicked, this, &FormPOSITION::CommandEditClick);
    connect(CommandReLoad, &QPushButton::clicked, this, &FormPOSITION::CommandReLoadClick);
    connect(CommandStage, &QPushButton::clicked, this, &FormPOSITION::CommandStageClick);
    connect(CommandClose, &QPushButton::clicked, this, &FormPOSITION::CommandCloseClick);
    connect(SpinButtonOrder, &SpinButton::upClicked, this, &FormPOSITION::SpinButtonOrderUp);
    connect(SpinButtonOrder, &SpinButton::downClicked, this, &FormPOSITION::SpinButtonOrderDown);

    MiscCenterForm(this);
    MiscLoadIcon(this);
    SetHelpContext(this);
}

FormPOSITION::~FormPOSITION() {
    // The pointer is cleared only if it still points here, so PositionWindow creates a fresh
    // window after this one is deleted.
    if (positionWindow == this) positionWindow = nullptr;
}

int16_t FormPOSITION::SelectedType() const {
    if (OptionStandard->isChecked()) return 1;
    if (OptionUnknown->isChecked()) return 2;
    if (OptionWavescan->isChecked()) return 3;
    // No option checked counts as 0, all samples.
    return 0;
}

int16_t FormPOSITION::SelectedRow() const {
    QListWidgetItem* item = ListDigitize->currentItem();
    // Row 0 stands for no sample: either there is no current item, or the current item is not
    // selected, which a list allows.
    if (!item || !item->isSelected()) return 0;
    return static_cast<int16_t>(item->data(Qt::UserRole).toInt());
}

bool FormPOSITION::event(QEvent* e) {
    // Each activation of the window refreshes the move enables through FormActivate.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void FormPOSITION::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // offscreen windows are never activated; showing counts as activation
    if (!e->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // The visibility check skips the activation when the window was hidden again before
            // the deferred call ran.
            if (isVisible()) FormActivate();
        });
}

void FormPOSITION::FormActivate() {
    Handle("FormPOSITION_Activate", [] { MoveSetEnables(); });
}

// Escape and the title bar's close both reach reject and only hide the window, as Close does, so
// the window keeps its list and selection for the next show.
void FormPOSITION::reject() { CommandCloseClick(); }

void FormPOSITION::CommandCloseClick() { hide(); }

void FormPOSITION::OptionClick(int16_t type) {
    Handle("Option_Click", [&] {
        // Lists the samples of the type and then shows their count; the count is skipped when the
        // list failed to load.
        PositionLoadType(type, *this);
        if (Shell.ErrorFlag) return;
        PositionLoadNumberofPositions(type, *this);
    });
}

void FormPOSITION::ListDigitizeDoubleClick() {
    Handle("ListDigitize_DblClick", [&] {
        const int16_t row = SelectedRow();
        if (row != 0) PositionGetSampleData(row, *this);
    });
}

void FormPOSITION::CommandGoClick() {
    Handle("CommandGo_Click", [&] {
        // With an empty list or no selected sample Go does nothing; otherwise it moves to the
        // grid's current position of that sample.
        if (ListDigitize->count() == 0) return;
        const int16_t row = SelectedRow();
        if (row == 0) return;
        PositionGotoPosition(row, *this);
    });
}

void FormPOSITION::CommandUpdateClick() {
    Handle("CommandUpdate_Click", [&] {
        if (ListDigitize->count() == 0) return;
        const int16_t row = SelectedRow();
        if (row == 0) return;
        // The list index and the selected grid row, counted from 1 and taken as the first row when
        // none is selected, are remembered because reloading the sample resets the grid.
        const int listIndex = ListDigitize->currentRow();
        int gridRow = std::max(FirstSelectedGridRow(*this), 0) + 1;
        PositionGetSampleData(row, *this);
        if (Shell.ErrorFlag) return;
        ListDigitize->setCurrentRow(listIndex);
        // the header row is row 0 of the grid as the operator counts
        gridRow = std::clamp(gridRow, 1, std::max(1, GridDigitize->rowCount()));
        if (GridDigitize->rowCount() > 0) GridDigitize->selectRow(gridRow - 1);
        // Lets the window repaint the restored selection before the question box opens.
        MiscDoEvents(1);
        PositionUpdatePositions(true, *this);
    });
}

void FormPOSITION::CommandEditClick() {
    Handle("CommandEdit_Click", [&] {
        const int16_t row = SelectedRow();
        if (row == 0) return;
        const int listIndex = ListDigitize->currentRow();
        const int gridRow = FirstSelectedGridRow(*this);
        // The sample is read fresh from the file into Sample rather than taken from the last load.
        PositionGetSample(row, Sample);
        if (Shell.ErrorFlag) return;
        FormPOSEDIT editor(this);
        PositionEditLoad(Sample, editor);
        if (Shell.ErrorFlag) return;
        // The editor is modal. Whichever button closed it, the list is reloaded and the previous
        // list index and grid row are selected again when they still exist.
        editor.exec();
        PositionLoadList(SelectedType(), *this);
        if (Shell.ErrorFlag) return;
        if (listIndex >= 0 && listIndex < ListDigitize->count()) {
            ListDigitize->setCurrentRow(listIndex);
            PositionGetSampleData(SelectedRow(), *this);
            // an edit leaves the positions as they were: so does the row chosen
            // in the grid, which Go and Update act on
            if (gridRow >= 0 && gridRow < GridDigitize->rowCount())
                GridDigitize->selectRow(gridRow);
        }
    });
}

void FormPOSITION::CommandReLoadClick() {
    Handle("CommandReLoad_Click", [&] { PositionLoad(*this); });
}

void FormPOSITION::CommandStageClick() {
    Handle("CommandStage_Click", [] {
        // ShowStageMap is a hook that may be unset; the button itself is enabled only when
        // Settings.StageBitMapCount is above 0 (see PositionLoad).
        if (MoveLinks.ShowStageMap) MoveLinks.ShowStageMap();
    });
}

void FormPOSITION::SpinButtonOrderUp() {
    // Direction 0 moves the selected sample towards the top of the list and direction 1 towards
    // the bottom.
    Handle("SpinButtonOrder_SpinUp", [&] { PositionChangeOrder(0, *this); });
}

void FormPOSITION::SpinButtonOrderDown() {
    Handle("SpinButtonOrder_SpinDown", [&] { PositionChangeOrder(1, *this); });
}

FormPOSITION& PositionWindow() {
    // The constructor stores itself in positionWindow, so the result of new is not kept here; the
    // window has no parent.
    if (!positionWindow) new FormPOSITION;
    return *positionWindow;
}

FormPOSITION* PositionWindowIfCreated() { return positionWindow; }

void ShowPositionWindow() {
    FormPOSITION& form = PositionWindow();
    // The file is prepared and the list loaded before showing, and the window is shown even when
    // that failed, then with an empty list.
    PositionLoad(form);
    MiscShowWindow(&form);
}

// Lets the move code open this window through MoveLinks without calling into this file directly.
void InstallPositionWindowLinks() { MoveLinks.ShowPositionWindow = ShowPositionWindow; }

void PositionLoad(FormPOSITION& form) {
    RunProcedure("PositionLoad", [&] {
        // The grid is emptied first, so a failed load never leaves the previous sample's positions
        // on screen.
        ResetGrid(form);
        form.CommandStage->setEnabled(Settings.StageBitMapCount > 0);
        if (!PreparePositionFile()) {
            // a refused file shows nothing
            form.ListDigitize->clear();
            ClearLabels(form);
            form.LabelNumberofPositions->clear();
            // Set explicitly because a declined Jet conversion returns false without setting it.
            Shell.ErrorFlag = true;
            return;
        }
        // The window opens on the sample type that PositionReadLastType reports.
        const int16_t type = PositionReadLastType();
        PositionUpdateOption(type, form);
    });
}

void PositionUpdateOption(int16_t type, FormPOSITION& form) {
    RunProcedure("PositionUpdateOption", [&] {
        ClearLabels(form);
        // Any type other than 1, 2 or 3 selects All Samples and is loaded as type 0.
        QRadioButton* button = type == 1   ? form.OptionStandard
                               : type == 2 ? form.OptionUnknown
                               : type == 3 ? form.OptionWavescan
                                           : form.OptionAllSamples;
        // The guard stops the toggled handler, so the explicit OptionClick below is the only load.
        form.updatingOptions_ = true;
        button->setChecked(true);
        form.updatingOptions_ = false;
        // the selection always runs, even when the button was on already
        form.OptionClick(type == 1 || type == 2 || type == 3 ? type : int16_t{0});
    });
}

void PositionLoadType(int16_t type, FormPOSITION& form) {
    RunProcedure("PositionLoadType", [&] {
        ClearLabels(form);
        // The file is prepared again on every type change, not only when the window loads, and a
        // refusal empties both the list and the grid.
        if (!PreparePositionFile()) {
            form.ListDigitize->clear();
            ResetGrid(form);
            Shell.ErrorFlag = true;
            return;
        }
        PositionLoadList(type, form);
        if (Shell.ErrorFlag) return;
        // Reordering is offered only for unknowns and wavescans, the same types
        // PositionChangeOrder accepts.
        form.SpinButtonOrder->setEnabled(type == 2 || type == 3);
        if (form.ListDigitize->count() > 0) {
            // The last item is selected and its sample shown; an empty list leaves an empty grid.
            form.ListDigitize->setCurrentRow(form.ListDigitize->count() - 1);
            PositionGetSampleData(form.SelectedRow(), form);
        } else {
            ResetGrid(form);
        }
    });
}

void PositionLoadList(int16_t type, FormPOSITION& form) {
    RunProcedure("PositionLoadList", [&] {
        form.loadingList_ = true;
        // The guard's destructor clears loadingList_ on every way out, a thrown failure included,
        // so the selection handler is never left silenced.
        struct Loading {
            bool& flag;
            ~Loading() { flag = false; }
        } loading{form.loadingList_};
        form.ListDigitize->clear();
        const std::vector<PositionListEntry> entries = PositionReadList(type);
        for (const PositionListEntry& entry : entries) {
            auto* item = new QListWidgetItem(entry.text);
            item->setData(Qt::UserRole, entry.row);
            form.ListDigitize->addItem(item);
        }
    });
}

void PositionLoadNumberofPositions(int16_t type, FormPOSITION& form) {
    RunProcedure("PositionLoadNumberofPositions", [&] {
        form.LabelNumberofPositions->setText(NumberText(PositionCountPositions(type)));
    });
}

void PositionGetSampleData(int16_t row, FormPOSITION& form) {
    RunProcedure("PositionGetSampleData", [&] {
        // The sample is read into a local record, so a failed read leaves form.Sample and the grid
        // as they were.
        PositionSampleRecord sample;
        PositionGetSample(row, sample);
        if (Shell.ErrorFlag) return;
        form.Sample = sample;
        QString conditions = "KiloVolts = " + NumberText(sample.kiloVolts) +
                             "     Beam Current = " + NumberText(sample.beamCurrent) +
                             "     Beam Size = " + NumberText(sample.beamSize);
        // The column condition string goes on a second line only when the string method is in use.
        if (sample.columnConditionMethod > 0)
            conditions += "\r\nColumn Condition String = " + sample.columnConditionString;
        form.LabelConditions->setText(conditions);
        form.LabelSetups->setText("Sample Setup Number = " + NumberText(sample.setupNumber));
        form.LabelFileSetups->setText(sample.fileSetupName.isEmpty()
                                          ? QString(" File Setup = NONE")
                                          : "File Setup = " + sample.fileSetupName + " (" +
                                                QString::number(sample.fileSetupNumber) + ")");
        form.LabelMultipleSetups->setText(MultipleSetupsText(sample.multipleSetups));

        const std::vector<StoredPosition> positions = PositionReadPositions(row);
        ResetGrid(form);
        // One grid row per stored position: x, y and z are formatted with MiscAutoFormatM, and w
        // and the other columns with NumberText.
        form.GridDigitize->setRowCount(static_cast<int>(positions.size()));
        for (int r = 0; r < static_cast<int>(positions.size()); ++r) {
            const StoredPosition& p = positions[r];
            const QString cells[] = {NumberText(p.order),    MiscAutoFormatM(p.x),
                                     MiscAutoFormatM(p.y),   MiscAutoFormatM(p.z),
                                     NumberText(p.w),        NumberText(p.grainNumber),
                                     NumberText(p.autoFocus)};
            for (int c = 0; c < 7; ++c) {
                // the formats' leading blanks would only push the digits out of sight
                auto* item = new QTableWidgetItem(cells[c].trimmed());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                form.GridDigitize->setItem(r, c, item);
            }
        }
        form.TextSampleRow->setText(NumberText(row));
        for (int axis = 0; axis < 4; ++axis)
            form.TextBeamCenterXYZW[axis]->setText(NumberText(sample.beamCenter[axis]));
        if (form.GridDigitize->rowCount() > 0) form.GridDigitize->scrollToTop();
    });
}

void PositionGotoPosition(int16_t row, FormPOSITION& form) {
    RunProcedure("PositionGotoPosition", [&] {
        QTableWidget* grid = form.GridDigitize;
        if (grid->rowCount() < 1) return;
        // Go uses the grid's current row, or the first row when there is none, and reads the
        // position's order number from column 0.
        const int current = grid->currentRow() >= 0 ? grid->currentRow() : 0;
        QTableWidgetItem* cell = grid->item(current, 0);
        // The order is clamped to the int16_t range, so a very large number in the cell cannot
        // wrap into another order value.
        const int16_t order = static_cast<int16_t>(
            std::clamp<long long>(cell ? LeadingInteger(cell->text()) : 0, INT16_MIN, INT16_MAX));
        PositionRecord position;
        PositionGetPosition(row, order, position);
        if (Shell.ErrorFlag) return;
        form.Position = position;
        // The current position is loaded, then the target coordinates are set, then the move is
        // started, and any failure stops before the move begins.
        MoveLoadCurrent();
        if (Shell.ErrorFlag) return;
        MoveLoadStage(position.x, position.y, position.z, position.w);
        if (Shell.ErrorFlag) return;
        MoveStartMove();
    });
}

void PositionUpdatePositions(bool ask, FormPOSITION& form) {
    RunProcedure("PositionUpdatePositions", [&] {
        if (ask) {
            const int answer =
                IOMsgBox("Are you sure that you want to update digitized position sample " +
                             form.Sample.name + "?",
                         MsgBox::Question + MsgBox::YesNo, "PositionUpdatePositions");
            if (answer == MsgBox::No) return;
        }
        QTableWidget* grid = form.GridDigitize;
        if (grid->rowCount() < 1) {
            ReportFailure("PositionUpdatePositions", "Position sample has no position data");
            return;
        }
        std::vector<float> stage;
        // The current stage coordinates; element 0 is not used, and grid axis a is compared with
        // element a + 1.
        MoveLoadStageArray(stage);
        if (Shell.ErrorFlag) return;

        const int gridRow = std::max(FirstSelectedGridRow(form), 0);
        // Makes the chosen row current without changing the selection, and the check below stops
        // if the grid did not take it.
        grid->setCurrentCell(gridRow, 0, QItemSelectionModel::NoUpdate);
        if (grid->currentRow() != gridRow) {
            ReportFailure("PositionUpdatePositions",
                          "Grid row value could not be set properly (this error should not "
                          "occur)");
            return;
        }
        std::array<float, 4> offsets{};
        // Each offset is the current stage coordinate minus the selected row's grid value, e.g.
        // stage X 105.0 against grid X 100.0 gives +5.0 for every position of the sample. An axis
        // beyond the stage array keeps offset 0, and a blank cell stops before anything is
        // written.
        for (int axis = 0; axis < 4; ++axis) {
            QTableWidgetItem* cell = grid->item(gridRow, axis + 1);
            if (!cell || cell->text().trimmed().isEmpty()) {
                ReportFailure("PositionUpdatePositions",
                              "Position text in grid is blank (this error should not occur)");
                return;
            }
            // an axis without a stage motor keeps its stored values
            if (axis + 1 < static_cast<int>(stage.size()))
                offsets[axis] = stage[axis + 1] - static_cast<float>(LeadingNumber(cell->text()));
        }
        const int16_t row = form.Sample.row;
        // The sample's positions are shifted in the file and the remembered Position follows for
        // x, y and z; the grid is then reloaded and the same row selected again.
        PositionShiftPositions(row, offsets);
        if (Shell.ErrorFlag) return;
        form.Position.x += offsets[0];
        form.Position.y += offsets[1];
        form.Position.z += offsets[2];
        PositionGetSampleData(row, form);
        if (Shell.ErrorFlag) return;
        if (gridRow < grid->rowCount()) grid->selectRow(gridRow);
    });
}

void PositionChangeOrder(int direction, FormPOSITION& form) {
    RunProcedure("PositionChangeOrder", [&] {
        const int16_t type = form.SelectedType();
        // Only unknowns and wavescans are reordered, and the first item cannot move up nor the
        // last one down.
        if (type != 2 && type != 3) return;
        QListWidget* list = form.ListDigitize;
        if (list->count() == 0) return;
        const int index = list->currentRow();
        if (index < 0 || form.SelectedRow() == 0) return;
        if (direction == 0 && index == 0) return;
        if (direction != 0 && index == list->count() - 1) return;
        const int other = direction == 0 ? index - 1 : index + 1;
        // The sample and its list neighbour go by row number to PositionChangeOrder2; the list is
        // then reloaded and the neighbour's index is selected and shown.
        const int16_t row1 = static_cast<int16_t>(list->item(index)->data(Qt::UserRole).toInt());
        const int16_t row2 = static_cast<int16_t>(list->item(other)->data(Qt::UserRole).toInt());
        PositionChangeOrder2(row1, row2);
        if (Shell.ErrorFlag) return;
        PositionLoadList(type, form);
        if (Shell.ErrorFlag) return;
        if (other >= 0 && other < list->count()) {
            list->setCurrentRow(other);
            PositionGetSampleData(form.SelectedRow(), form);
        }
    });
}

bool PositionConvertJetFile(const QString& path) {
    // DefaultButton2 makes No the default, so Enter alone does not start a conversion.
    const int answer = IOMsgBox(
        "The position database " + path +
            " is a Microsoft Access (Jet) file from a Windows installation. It must be "
            "converted once into this program's own format before it can be used here. The "
            "original is kept beside it as " +
            JetOriginalName(path) + ". Convert it now?",
        MsgBox::Question + MsgBox::YesNo + MsgBox::DefaultButton2, "PositionLoad");
    if (answer != MsgBox::Yes) {
        // Declining only logs a line and returns false without ErrorFlag, and the calling load
        // then empties the window.
        IOWriteLog("\r\nThe position database " + path + " was not converted and is not shown");
        return false;
    }
    // The result of the conversion is read from Shell.ErrorFlag.
    JetConvertPositionFile(path);
    return !Shell.ErrorFlag;
}
