// The position window and the sample editor driven as a person drives them,
// on the simulated instrument with its four-axis stage: clicks on the type
// buttons, the list, the grid and the buttons, typing in the editor, the
// close box.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <sys/stat.h>

#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_fixture.h"
#include "motion/spin_button.h"
#include "positions/database_file.h"
#include "positions/form_posedit.h"
#include "positions/form_position.h"
#include "positions/position_file_writer.h"
#include "positions/position_schema.h"
#include "positions/transactions.h"
#include "shell/number_format.h"

namespace {

// Fixture for the position window and the sample editor. It builds on the move-window fixture and
// resets the position-window links and the database state before each test. Tests reach the
// windows through the same buttons a person would click.
class PositionWindowTest : public MoveTest {
  protected:
    // Skips the rest of the setup when the base fixture already failed fatally, so no position
    // state is built on a broken move fixture.
    void SetUp() override {
        MoveTest::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        // Clears the move-window links before the position-window links are installed, so no link
        // left from an earlier test stays active.
        MoveLinks = MoveWindowLinks{};
        InstallPositionWindowLinks();
        // Fresh database state with a 200 ms busy timeout. The timeout is kept short because
        // several tests hold the file from a second connection and expect an answer rather than a
        // long wait.
        PositionDb = PositionDatabaseState{};
        PositionDb.BusyTimeoutMs = 200;
        // The position file lives in the test's own folder and does not exist yet. Tests that need
        // content call MakeDemoFile first; the first-open test relies on the file being absent.
        Settings.PositionDatabaseFile = folder.filePath("POSITION.MDB");
        // These three flags make the editor's kilovolt, beam current and beam size boxes take part
        // in editing. One test turns the voltage flag off to see the kilovolt box disabled.
        Settings.OperatingVoltagePresent = true;
        Settings.BeamCurrentPresent = true;
        Settings.BeamSizePresent = true;
    }
    void TearDown() override {
        // Deletes whichever windows the test opened. The IfCreated accessors yield null for a
        // window never opened, and deleting null does nothing.
        delete PositionWindowIfCreated();
        delete MoveWindowIfCreated();
        MoveTest::TearDown();
    }

    // Builds a sample record with fixed conditions: take-off 40, 15 kV, current 20, size 1,
    // magnification 400 and beam centre (50, 50, 5, 2). All of these lie inside the editor's
    // limits, so in the range tests only the box a case changes can be refused.
    static PositionSampleRecord Sample(int16_t row, int16_t type, int16_t number,
                                       const QString& name, int16_t fid = 0) {
        PositionSampleRecord s;
        s.row = row;
        s.type = type;
        s.number = number;
        s.name = name;
        s.fiducialSet = fid;
        s.takeOff = 40;
        s.kiloVolts = 15;
        s.beamCurrent = 20;
        s.beamSize = 1;
        s.magnification = 400;
        s.beamCenter = {50, 50, 5, 2};
        return s;
    }

    // Standards 1, 2, unknowns 7 (Quartz, fiducial set 2), 8, 9 and a wavescan;
    // sample row r has positions X = 10 r + order, Y = 20 + order, Z = 5, W = 2.
    void MakeDemoFile() {
        const QString path = Settings.PositionDatabaseFile;
        // Writes an empty position file at the program's version; the writer below then fills it.
        PositionWriteFileOfVersion(path, ProgramVersion);
        PositionFileWriter writer(path);
        writer.addFiducial(2, 1, 10, 10, 5, 2, "Thin section");
        PositionSampleRecord quartz = Sample(3, 2, 7, "Quartz", 2);
        // Only Quartz has multiple setups; the window shows them as "Multiple Setups =  1,  2,
        // 4".
        quartz.multipleSetups = {1, 2, 4};
        for (const PositionSampleRecord& s :
             {Sample(1, 1, 1, "Fe metal"), Sample(2, 1, 2, "MgO"), quartz,
              Sample(4, 2, 8, "Olivine"), Sample(5, 2, 9, "Albite"), Sample(6, 3, 1, "scan")}) {
            // Samples go in at rows 1 to 6 in this order, so row 6 (the wavescan) is the newest,
            // which decides the type the window opens on.
            writer.addSample(s);
            for (int16_t order = 1; order <= 3; ++order)
                writer.addPosition(s.row, {order, float(10 * s.row + order), float(20 + order),
                                           5.0f, 2.0f, 0, 0});
            // One digitized point per sample at X = 10 r, Y = 20. The Update test checks that this
            // point is left where the other samples' values are.
            writer.addDigitize(s.row, 1, float(10 * s.row), 20.0f, 5.0f, 2.0f);
        }
        // Nothing is visible to the window until this commit.
        writer.commit();
    }

    // Window > Move, then the move window's Positions button.
    FormPOSITION& OpenFromMoveWindow() {
        // Opens the move window first, because the position window is reached only through its
        // Positions button.
        ShowMoveWindow();
        QTest::mouseClick(MoveWindow().CommandPositions, Qt::LeftButton);
        // The window exists only once the click has created it.
        FormPOSITION* form = PositionWindowIfCreated();
        EXPECT_NE(form, nullptr);
        return *form;
    }

    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Clicks the centre of the entry's rectangle on the viewport, so the list's own mouse handling
    // selects the entry and fires the window's click handler, as a person's click would. Calling
    // setCurrentRow would skip that path.
    static void ClickListEntry(FormPOSITION& form, int index) {
        QListWidget* list = form.ListDigitize;
        const QRect rect = list->visualItemRect(list->item(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Same approach for the grid. Column 0 is used because every row has an item there.
    static void ClickGridRow(FormPOSITION& form, int row) {
        QTableWidget* grid = form.GridDigitize;
        const QRect rect = grid->visualItemRect(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Reads the list as shown, in display order.
    static QStringList ListTexts(FormPOSITION& form) {
        QStringList texts;
        for (int i = 0; i < form.ListDigitize->count(); ++i)
            texts << form.ListDigitize->item(i)->text();
        return texts;
    }

    // Cells come back as the grid formats them, so expectations compare formatted text such as
    // "31.00000".
    static QStringList GridColumn(FormPOSITION& form, int column) {
        QStringList cells;
        for (int r = 0; r < form.GridDigitize->rowCount(); ++r)
            cells << form.GridDigitize->item(r, column)->text();
        return cells;
    }

    // Runs `act` on the modal editor once it is open.
    static void WhenEditorOpens(std::function<void(FormPOSEDIT&)> act) {
        // Clicking Edit runs the editor modally and blocks in its event loop. A zero-delay timer
        // queued before the click fires inside that loop, while the editor is the active modal
        // widget. The action must close the editor, or the click never returns.
        QTimer::singleShot(0, [act] {
            auto* editor = qobject_cast<FormPOSEDIT*>(QApplication::activeModalWidget());
            if (!editor) {
                ADD_FAILURE() << "the sample editor did not open";
                return;
            }
            act(*editor);
        });
    }

    // Focus and select-all make the typed text replace the box's content instead of adding to it.
    static void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);  // the person clears the box
        else
            QTest::keyClicks(box, text);
    }
};

}  // namespace

// First open on a folder without a position file: one notice, a new SQLite file, and empty list,
// label and grid.
TEST_F(PositionWindowTest, FirstOpenOnAFolderWithoutAFileCreatesItAndShowsAnEmptyList) {
    FormPOSITION& form = OpenFromMoveWindow();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Position Database");
    // Exactly one message, the notice of the new file; any other message text is printed on
    // failure.
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << messagesText().toStdString();
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Creating a new Position database: " + Settings.PositionDatabaseFile);
    EXPECT_EQ(DatabaseFileKindOf(Settings.PositionDatabaseFile), DatabaseFileKind::SQLite);
    EXPECT_TRUE(form.OptionAllSamples->isChecked());
    EXPECT_EQ(form.ListDigitize->count(), 0);
    // Counts show with a leading space, as in the other labels checked here.
    EXPECT_EQ(form.LabelNumberofPositions->text(), " 0");
    EXPECT_EQ(form.GridDigitize->rowCount(), 0);
    EXPECT_EQ(form.GridDigitize->horizontalHeaderItem(5)->text(), "Grain #");
    // a second open finds the file and asks nothing
    Dialogs().shownMessages.clear();
    // Re-Load opens the file again. Since it now exists, no creation notice may appear.
    Click(form.CommandReLoad);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
}

// With the demo file, the window opens on the type of the newest sample and selects the last entry
// of a list.
TEST_F(PositionWindowTest, ListsTheNewestTypeAndShowsTheLastSample) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    // the newest sample (row 6) is a wavescan
    EXPECT_TRUE(form.OptionWavescan->isChecked());
    // Entry format: type abbreviation, number right-aligned in five places, fiducial set, name.
    EXPECT_EQ(ListTexts(form), QStringList({"Wa    1 Fid 0 scan"}));

    Click(form.OptionUnknown);
    EXPECT_EQ(ListTexts(form), QStringList({"Un    7 Fid 2 Quartz", "Un    8 Fid 0 Olivine",
                                            "Un    9 Fid 0 Albite"}));
    // Three unknowns with three positions each give 9.
    EXPECT_EQ(form.LabelNumberofPositions->text(), " 9");
    // The last unknown (Albite, sample row 5) is selected on switching type, as TextSampleRow
    // confirms.
    EXPECT_EQ(form.ListDigitize->currentRow(), 2);
    EXPECT_EQ(form.TextSampleRow->text(), " 5");
    // The order spin works for unknowns and is disabled for standards, as checked further down.
    EXPECT_TRUE(form.SpinButtonOrder->isEnabled());

    ClickListEntry(form, 0);
    EXPECT_EQ(form.TextSampleRow->text(), " 3");
    // Columns are 0 order, 1 to 3 X, Y and Z, and 4 W. X for row 3 runs 31..33 from MakeDemoFile.
    EXPECT_EQ(GridColumn(form, 0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(GridColumn(form, 1), QStringList({"31.00000", "32.00000", "33.00000"}));
    EXPECT_EQ(GridColumn(form, 4), QStringList({"2", "2", "2"}));
    EXPECT_EQ(form.LabelConditions->text(),
              "KiloVolts =  15     Beam Current =  20     Beam Size =  1");
    // Sample() sets no setup number or file setup, hence 0 and NONE.
    EXPECT_EQ(form.LabelSetups->text(), "Sample Setup Number =  0");
    EXPECT_EQ(form.LabelFileSetups->text(), " File Setup = NONE");
    EXPECT_EQ(form.LabelMultipleSetups->text(), "Multiple Setups =  1,  2,  4");

    Click(form.OptionStandard);
    EXPECT_EQ(form.ListDigitize->count(), 2);
    EXPECT_FALSE(form.SpinButtonOrder->isEnabled());
    Click(form.OptionAllSamples);
    // All six samples with three positions each give 18 positions, checked below.
    EXPECT_EQ(form.ListDigitize->count(), 6);
    // sorted by text: standards, unknowns, wavescans
    EXPECT_TRUE(form.ListDigitize->item(0)->text().startsWith("St"));
    EXPECT_TRUE(form.ListDigitize->item(5)->text().startsWith("Wa"));
    EXPECT_EQ(form.LabelNumberofPositions->text(), " 18");
}

// Go sends the stage to the chosen grid row of the chosen sample.
TEST_F(PositionWindowTest, GoMovesTheStageToTheSelectedGridRow) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    // Olivine is row 4, so order 3 is X = 43, Y = 23, Z = 5.
    ClickListEntry(form, 1);  // Olivine, row 4
    ClickGridRow(form, 2);    // order 3
    Click(form.CommandGo);
    ASSERT_FALSE(Shell.ErrorFlag) << messagesText().toStdString();
    // The move is only started here; the motors reach the target in RunMoveToEnd.
    ASSERT_TRUE(Shell.MoveInProgress);
    // the move controls of the window wait for the move
    form.FormActivate();
    EXPECT_FALSE(form.CommandGo->isEnabled());
    EXPECT_FALSE(form.CommandUpdate->isEnabled());
    RunMoveToEnd();
    EXPECT_NEAR(RealTime.MotorPositions[kX], 43.0f, 0.01f);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 23.0f, 0.01f);
    EXPECT_NEAR(RealTime.MotorPositions[kZ], 5.0f, 0.01f);
    // The window keeps the position it sent, here X = 43 exactly.
    EXPECT_EQ(form.Position.x, 43.0f);
    form.FormActivate();
    EXPECT_TRUE(form.CommandGo->isEnabled());
}

// Two stored positions with the same order for one sample make Go refuse with a message instead of
// choosing one of them.
TEST_F(PositionWindowTest, GoRefusesDuplicatePositionsAndDoesNotMove) {
    MakeDemoFile();
    {
        PositionFileWriter writer(Settings.PositionDatabaseFile);
        // A second order-3 position for Olivine (row 4). Grid row 3 now matches two records.
        writer.addPosition(4, {3, 99.0f, 1.0f, 5.0f, 2.0f, 0, 0});
        writer.commit();
    }
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    ClickListEntry(form, 1);
    ClickGridRow(form, 2);
    Click(form.CommandGo);
    // No move is started on the refusal.
    EXPECT_FALSE(Shell.MoveInProgress);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Duplicate positions for position sample row  4 for grid row  3 in " +
                  Settings.PositionDatabaseFile);
}

// Update takes the offset between the stage and the chosen stored position and adds it to all of
// the sample's positions, its digitized point and its beam centre.
TEST_F(PositionWindowTest, UpdateShiftsEveryPositionOfTheSampleByTheStageOffset) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    ClickListEntry(form, 0);  // Quartz, row 3: X 31..33, Y 21..23
    // the stage stands at X 31.5, Y 21.25 (Z and W as stored)
    ClickGridRow(form, 0);
    Click(form.CommandGo);
    RunMoveToEnd();
    MoveLoadCurrent();
    MoveLoadStage(31.5f, 21.25f, 5.0f, 2.0f);
    MoveStartMove();
    RunMoveToEnd();
    ASSERT_NEAR(RealTime.MotorPositions[kX], 31.5f, 0.001f);

    // No leaves everything as it was
    Dialogs().messageAnswers = {MsgBox::No};
    ClickGridRow(form, 0);
    Click(form.CommandUpdate);
    // Still the stored values after No.
    EXPECT_EQ(GridColumn(form, 1), QStringList({"31.00000", "32.00000", "33.00000"}));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Are you sure that you want to update digitized position sample Quartz?");

    // Yes this time. Each grid row moves by the same offset: 31 → 31.5, 32 → 32.5, 33 → 33.5, and
    // Y 21 → 21.25.
    Dialogs().messageAnswers = {MsgBox::Yes};
    ClickGridRow(form, 0);
    Click(form.CommandUpdate);
    ASSERT_FALSE(Shell.ErrorFlag) << messagesText().toStdString();
    EXPECT_EQ(GridColumn(form, 1), QStringList({"31.50000", "32.50000", "33.50000"}));
    EXPECT_EQ(GridColumn(form, 2), QStringList({"21.25000", "22.25000", "23.25000"}));
    EXPECT_EQ(GridColumn(form, 3), QStringList({"5.000000", "5.000000", "5.000000"}));
    // the digitized point and the beam centre moved too, another sample did not
    PositionSampleRecord quartz, olivine;
    PositionGetSample(3, quartz);
    PositionGetSample(4, olivine);
    // Beam centre 50, 50 plus the offset 0.5, 0.25 gives 50.5 and 50.25.
    EXPECT_EQ(quartz.beamCenter[0], 50.5f);
    EXPECT_EQ(quartz.beamCenter[1], 50.25f);
    EXPECT_EQ(olivine.beamCenter[0], 50.0f);
    // Olivine's first position stays at 10 × 4 + 1 = 41.
    EXPECT_EQ(PositionReadPositions(4)[0].x, 41.0f);
    // The list keeps Quartz selected after the grid is refilled.
    EXPECT_EQ(form.ListDigitize->currentRow(), 0);
}

// The order spin swaps a sample's number with its neighbour's in the list. It does nothing at the
// ends of the list or for standards.
TEST_F(PositionWindowTest, TheOrderSpinSwapsNeighboursAndRefusesAtTheEnds) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    const QStringList before = ListTexts(form);
    // down on the last unknown does nothing
    ClickListEntry(form, 2);
    // Down on the last entry has no neighbour below, so the list must be unchanged.
    Click(form.SpinButtonOrder->DownButton);
    EXPECT_EQ(ListTexts(form), before);
    // up on the first does nothing
    ClickListEntry(form, 0);
    Click(form.SpinButtonOrder->UpButton);
    EXPECT_EQ(ListTexts(form), before);
    // Albite moves up past Olivine: their numbers swap
    ClickListEntry(form, 2);
    // Up on Albite (number 9) swaps numbers with Olivine (8). The list re-sorts, so Albite now
    // sits at index 1.
    Click(form.SpinButtonOrder->UpButton);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    // The list is written with "Fid 0" for every entry, then Quartz's entry is changed to "Fid 2",
    // its set from MakeDemoFile.
    EXPECT_EQ(ListTexts(form), QStringList({"Un    7 Fid 0 Quartz", "Un    8 Fid 0 Albite",
                                            "Un    9 Fid 0 Olivine"})
                                   .replaceInStrings("Fid 0 Quartz", "Fid 2 Quartz"));
    // The selection follows the moved sample: index 1 now, still sample row 5.
    EXPECT_EQ(form.ListDigitize->currentRow(), 1);
    EXPECT_EQ(form.TextSampleRow->text(), " 5");
    // standards have no order to change
    Click(form.OptionStandard);
    const QStringList standards = ListTexts(form);
    ClickListEntry(form, 1);
    // Called directly because the spin button is disabled for standards; the list must still be
    // unchanged.
    PositionChangeOrder(0, form);
    EXPECT_EQ(ListTexts(form), standards);
}

// The editor refuses a bad value and stays open. A good save updates the file and the list, and
// Cancel or the close box writes nothing.
TEST_F(PositionWindowTest, EditorChecksThenWritesAndTheListShowsTheNewName) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    ClickListEntry(form, 0);
    bool checked = false;
    WhenEditorOpens([&](FormPOSEDIT& editor) {
        // The editor opens on the selected sample (Quartz, row 3) with its fiducial set and
        // multiple setups.
        EXPECT_EQ(editor.LabelSampleRow->text(), " 3");
        EXPECT_EQ(editor.ComboFiducialSets->currentText(), "Fid 2 Thin section");
        EXPECT_EQ(editor.LabelMultipleSetups->text(), " 1,  2,  4");
        // Take-off is never editable in this dialog.
        EXPECT_FALSE(editor.TextTakeOff->isEnabled());
        Type(editor.TextKiloVolts, "0.5");
        Click(editor.CommandOK);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(Dialogs().shownMessages.back().text, "0.5 kilovolts is out of range!");
        // The message carries the save routine's name as its title.
        EXPECT_EQ(Dialogs().shownMessages.back().title, "PositionEditSave");
        Type(editor.TextKiloVolts, "50");
        // A quote and a semicolon in the name must come back unchanged from the file, as checked
        // on the list below.
        Type(editor.TextSampleName, "Quartz 'Brazil'; rim");
        Click(editor.CommandOK);
        checked = true;
    });
    ClickGridRow(form, 1);
    Click(form.CommandEdit);
    // Proves the editor opened and the queued action ran to its end.
    EXPECT_TRUE(checked);
    // the grid row chosen before the edit stays chosen
    EXPECT_EQ(form.GridDigitize->selectedItems().front()->row(), 1);
    EXPECT_EQ(form.ListDigitize->item(0)->text(), "Un    7 Fid 2 Quartz 'Brazil'; rim");
    EXPECT_EQ(form.ListDigitize->currentRow(), 0);
    EXPECT_TRUE(form.LabelConditions->text().startsWith("KiloVolts =  50 "));
    PositionSampleRecord read;
    PositionGetSample(3, read);
    // The editor shows the multiple setups but does not change them on saving.
    EXPECT_EQ(read.multipleSetups, std::vector<int16_t>({1, 2, 4}));

    // Cancel and the close box write nothing
    for (const bool closeBox : {false, true}) {
        WhenEditorOpens([&](FormPOSEDIT& editor) {
            Type(editor.TextSampleName, "not kept");
            if (closeBox)
                PressCloseBox(editor);
            else
                Click(editor.CommandCancel);
        });
        Click(form.CommandEdit);
        PositionGetSample(3, read);
        EXPECT_EQ(read.name, "Quartz 'Brazil'; rim");
    }
}

// Every check of the editor, each with the value that breaks it.
TEST_F(PositionWindowTest, EditorRefusesEachValueOutOfRange) {
    MakeDemoFile();
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    const struct {
        // An empty box name selects one of three cases, told apart by the text: "setup", "setup
        // word" and "condition".
        const char* box;  // object name; "" for the special cases below
        const char* text;
        QString message;
    } cases[] = {
        {"TextKiloVolts", "0.5", "0.5 kilovolts is out of range!"},
        {"TextKiloVolts", "51", "51 kilovolts is out of range!"},
        {"TextKiloVolts", "12abc", "Kilovolts: \"12abc\" is not a number"},
        {"TextBeamCurrent", "0.001", "Beam current is out of range!"},
        {"TextBeamCurrent", "", "Beam Current is blank"},
        {"TextBeamSize", "ten", "Beam Size: \"ten\" is not a number"},
        {"TextBeamSize", "501", "Beam size is out of range!"},
        {"TextFileSetupName", "/no/such/SETUP.MDB", "File setup name does not exist"},
        {"TextFileSetupName", "/", "File setup name does not exist"},  // a folder
        {"TextFileSetupNumber", "2001", "File setup number is out of range"},
        {"TextFileSetupNumber", "7x", "File Setup Number: \"7x\" is not a number"},
        {"TextMagnification", "5", "Magnification is out of range!"},
        {"TextMagnification", "  ", "Magnification is blank"},
        {"TextBeamCenterX", "101", "Beam Center X position is out of range!"},
        {"TextBeamCenterX", "1e999", "Beam Center X position is out of range!"},
        {"TextBeamCenterX", "50,5", "Beam Center X: \"50,5\" is not a number"},
        {"TextBeamCenterY", "-1", "Beam Center Y position is out of range!"},
        {"TextBeamCenterZ", "11", "Beam Center Z position is out of range!"},
        {"TextBeamCenterW", "5", "Beam Center W position is out of range!"},
        {"", "setup", "Setup number is invalid for this run"},
        {"", "setup word", "Sample Setup Number: \"one\" is not a number"},
        {"", "condition", "Column condition string is blank"},
    };
    // Snapshot of every sample's name and kilovolts. Comparing it after the loop shows that no
    // refused OK wrote any row.
    const QStringList before = [&] {
        QStringList rows;
        for (int16_t row = 1; row <= 6; ++row) {
            PositionSampleRecord s;
            PositionGetSample(row, s);
            rows << s.name + NumberText(s.kiloVolts);
        }
        return rows;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // A fresh editor each case means a value typed in one case cannot carry into the next.
        FormPOSEDIT editor;
        PositionEditLoad(quartz, editor);
        editor.show();
        Dialogs().shownMessages.clear();
        if (*c.box) {
            // Boxes are found by object name. The cases include a blank box, a comma decimal,
            // "1e999" (which overflows and is reported as out of range), and "/", a folder in
            // place of a setup file.
            Type(editor.findChild<QLineEdit*>(c.box), c.text);
        } else if (QString(c.text).startsWith("setup")) {
            editor.ComboSetupNumber->lineEdit()->selectAll();
            QTest::keyClicks(editor.ComboSetupNumber->lineEdit(),
                             QString(c.text) == "setup" ? "-1" : "one");
        } else {
            // Column condition method 1 requires a condition string, so three spaces are refused
            // as blank. Method 0, used in the next test, lets an empty string be saved.
            Click(editor.OptionColumnConditionMethod[1]);
            Type(editor.TextColumnConditionString, "   ");
        }
        Click(editor.CommandOK);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message);
        // After any refusal the editor stays open for correction.
        EXPECT_TRUE(editor.isVisible());
    }
    QStringList after;
    for (int16_t row = 1; row <= 6; ++row) {
        PositionSampleRecord s;
        PositionGetSample(row, s);
        after << s.name + NumberText(s.kiloVolts);
    }
    EXPECT_EQ(after, before);
}

// The boundary values 50 kV, size 0, magnification 10000 and X 100 are accepted. With two stage
// motors, the Z and W boxes are not read, so even values typed into them leave the stored 5 and 2.
TEST_F(PositionWindowTest, EditorLimitsAreInclusiveAndTwoStageMotorsKeepZAndW) {
    MakeDemoFile();
    Settings.NumberOfStageMotors = 2;
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    Type(editor.TextKiloVolts, "50");
    Type(editor.TextBeamSize, "0");
    Type(editor.TextMagnification, "10000");
    Type(editor.TextBeamCenterX, "100");
    Type(editor.TextBeamCenterZ, "99");  // no Z motor: not read
    // W = -7 would be out of range with four motors, yet here OK must show no message.
    Type(editor.TextBeamCenterW, "-7");
    Click(editor.OptionColumnConditionMethod[0]);
    Type(editor.TextColumnConditionString, "");
    Click(editor.CommandOK);
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    PositionSampleRecord read;
    PositionGetSample(3, read);
    EXPECT_EQ(read.kiloVolts, 50.0f);
    EXPECT_EQ(read.magnification, 10000.0f);
    EXPECT_EQ(read.beamCenter[0], 100.0f);
    EXPECT_EQ(read.beamCenter[2], 5.0f);
    EXPECT_EQ(read.beamCenter[3], 2.0f);
    EXPECT_EQ(read.columnConditionString, "");
    // Saving from the editor leaves the multiple setups as they were.
    EXPECT_EQ(read.multipleSetups, std::vector<int16_t>({1, 2, 4}));
}

// Boxes the dialog keeps disabled (take-off always, kilovolts without
// voltage control) are not the user's to correct: stored values outside the
// ranges in them are written back as they were, and the rest is saved.
TEST_F(PositionWindowTest, AStoredValueOutOfRangeInADisabledBoxDoesNotBlockSaving) {
    // Stores out-of-range values directly with PositionEditSample, bypassing the editor's checks,
    // to build the stored state this test needs.
    MakeDemoFile();
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    quartz.takeOff = 0.0f;
    quartz.kiloVolts = 200.0f;
    PositionEditSample(3, quartz);
    ASSERT_FALSE(Shell.ErrorFlag) << messagesText().toStdString();
    // Without voltage control the kilovolt box is disabled too, along with take-off.
    Settings.OperatingVoltagePresent = false;
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    EXPECT_FALSE(editor.TextTakeOff->isEnabled());
    EXPECT_FALSE(editor.TextKiloVolts->isEnabled());
    Type(editor.TextSampleName, "Quartz, rim");
    Click(editor.CommandOK);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    // OK closed the editor, meaning the save went through.
    EXPECT_FALSE(editor.isVisible());
    PositionSampleRecord read;
    PositionGetSample(3, read);
    EXPECT_EQ(read.name, "Quartz, rim");
    EXPECT_EQ(read.takeOff, 0.0f);
    EXPECT_EQ(read.kiloVolts, 200.0f);
}

// A sample whose fiducial set the file no longer lists shows that set, and
// OK names it as missing instead of saving the sample without a set.
TEST_F(PositionWindowTest, AFiducialSetMissingFromTheListIsShownAndNotSavedAsNone) {
    MakeDemoFile();
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    // Points Quartz at set 9, which the file's fiducial table does not list.
    quartz.fiducialSet = 9;
    PositionEditSample(3, quartz);
    ASSERT_FALSE(Shell.ErrorFlag) << messagesText().toStdString();
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    // The combo shows the missing set by number instead of falling back to "no set".
    EXPECT_EQ(editor.ComboFiducialSets->currentText(), "Fid 9 (not in the position file)");
    Click(editor.CommandOK);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Fiducial set number  9 was not found in " + Settings.PositionDatabaseFile);
    // Refused, and the stored set stays 9.
    EXPECT_TRUE(editor.isVisible());
    PositionSampleRecord read;
    PositionGetSample(3, read);
    EXPECT_EQ(read.fiducialSet, 9);

    // the person picks "no set" on purpose: that is saved
    editor.ComboFiducialSets->setCurrentIndex(
        editor.ComboFiducialSets->findText("Fid 0 No Fiducial Set"));
    Click(editor.CommandOK);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1) << messagesText().toStdString();
    PositionGetSample(3, read);
    EXPECT_EQ(read.fiducialSet, 0);
}

// A setup name without a folder is the program folder's for the setup list
// and for the check at OK alike, wherever the program was started.
TEST_F(PositionWindowTest, ASetupNameWithoutAFolderIsTheProgramFoldersForListAndSave) {
    MakeDemoFile();
    // The program folder is the test folder, which holds SETUP.MDB with setup 3.
    Settings.ApplicationDirectory = folder.path() + "/";
    WriteSetupFile(folder.filePath("SETUP.MDB"), ProgramVersion, {{3, "Carbonates"}});
    // The working folder differs and has no SETUP.MDB, so a bare name resolved against the working
    // folder would find nothing.
    ASSERT_NE(QDir::currentPath(), folder.path());
    ASSERT_FALSE(QFileInfo::exists("SETUP.MDB"));
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    // the name as stored or typed, without a folder, lists the program folder's file
    Type(editor.TextFileSetupName, "SETUP.MDB");
    // Fills the setup list from the typed name, as the dialog does for a name it loads.
    PositionEditGetSetupNumbers(editor.TextFileSetupName->text(), editor);
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    ASSERT_EQ(editor.ComboSetupNumber->count(), 1);
    EXPECT_EQ(editor.ComboSetupNumber->itemText(0), " 3 Carbonates");
    editor.ComboSetupNumber->setCurrentIndex(0);
    Click(editor.CommandOK);
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    PositionSampleRecord read;
    PositionGetSample(3, read);
    // The name is stored as typed, without the folder.
    EXPECT_EQ(read.fileSetupName, "SETUP.MDB");
    EXPECT_EQ(read.setupNumber, 3);
}

// The fiducial set is checked against the file at OK, not against the list loaded when the editor
// opened.
TEST_F(PositionWindowTest, AFiducialSetDeletedMeanwhileIsRefused) {
    MakeDemoFile();
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    {
        DatabaseConnection connection(Settings.PositionDatabaseFile,
                                      DatabaseConnection::Access::ReadWrite);
        // A separate connection removes every fiducial set after the editor has loaded its list.
        connection.run("DELETE FROM \"Fiducial\"");
    }
    Click(editor.CommandOK);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Fiducial set number  2 was not found in " + Settings.PositionDatabaseFile);
    EXPECT_TRUE(editor.isVisible());
}

// Browse fills the setup list from the chosen file. A position file picked as a setup file is
// refused.
TEST_F(PositionWindowTest, BrowseFillsTheSetupListFromASetupFile) {
    MakeDemoFile();
    const QString setup = folder.filePath("SETUP.MDB");
    WriteSetupFile(setup, ProgramVersion, {{1, "  Silicates "}, {4, "Oxides"}});
    PositionSampleRecord quartz;
    PositionGetSample(3, quartz);
    FormPOSEDIT editor;
    PositionEditLoad(quartz, editor);
    editor.show();
    // The queued answer stands in for the person's pick in the file dialog.
    Dialogs().fileAnswers = {setup};
    Click(editor.CommandBrowse);
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    EXPECT_EQ(editor.TextFileSetupName->text(), setup);
    ASSERT_EQ(editor.ComboSetupNumber->count(), 2);
    // Names are trimmed: "  Silicates " is listed as "Silicates".
    EXPECT_EQ(editor.ComboSetupNumber->itemText(0), " 1 Silicates");
    EXPECT_EQ(editor.ComboSetupNumber->itemText(1), " 4 Oxides");
    // The combo keeps the sample's old number until a setup is picked.
    EXPECT_EQ(editor.ComboSetupNumber->currentText(), " 0");  // the number as it was
    editor.ComboSetupNumber->setCurrentIndex(1);
    Click(editor.CommandOK);
    ASSERT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
    PositionSampleRecord read;
    PositionGetSample(3, read);
    EXPECT_EQ(read.setupNumber, 4);
    EXPECT_EQ(read.fileSetupName, setup);

    // a position file is no setup file
    Dialogs().fileAnswers = {Settings.PositionDatabaseFile};
    Click(editor.CommandBrowse);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "File " + Settings.PositionDatabaseFile + " is not a QUORRA database");
}

// A file whose FileInfo version the program refuses shows the version check's message and leaves
// the list and grid empty.
TEST_F(PositionWindowTest, ARefusedFileShowsNothing) {
    {
        DatabaseConnection connection(Settings.PositionDatabaseFile,
                                      DatabaseConnection::Access::Create);
        // Builds the tables directly, then records version 9.0 for the file.
        PositionCreateTables(connection, ProgramVersion);
        FileInfoCreateTable(connection, "POSITION", 9.0f);
    }
    FormPOSITION& form = OpenFromMoveWindow();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "FileInfoGetVersion");
    EXPECT_EQ(form.ListDigitize->count(), 0);
    EXPECT_EQ(form.GridDigitize->rowCount(), 0);
}

// A position file that is a pipe (or a folder) is refused, naming it, and
// never read: a read would wait for a writer for ever.
TEST_F(PositionWindowTest, APositionFileThatIsNotARegularFileIsRefusedWithoutReadingIt) {
    // Each case builds one kind of non-regular file and the file-type bits lstat must still report
    // for it afterwards.
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        mode_t type;
    } cases[] = {
        {"a pipe", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; }, S_IFIFO},
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; }, S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // &c - cases is the case's index (0 or 1), giving each case its own path, POSITION-0.MDB
        // and POSITION-1.MDB.
        const QString path = folder.filePath(QString("POSITION-%1.MDB").arg(&c - cases));
        Settings.PositionDatabaseFile = path;
        // 0600 and 0700 limit the pipe and the folder to the test's user.
        ASSERT_TRUE(c.make(QFile::encodeName(path)));
        Dialogs().shownMessages.clear();
        FormPOSITION& form = OpenFromMoveWindow();
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << messagesText().toStdString();
        EXPECT_EQ(Dialogs().shownMessages[0].text,
                  "File " + path +
                      " is not a regular file (it is a folder, a pipe, a socket or a device), so "
                      "it is not read as a database file");
        EXPECT_EQ(form.ListDigitize->count(), 0);
        EXPECT_EQ(form.GridDigitize->rowCount(), 0);
        // lstat does not follow links, so it reports the node itself.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "the file is left as it was";
        // No file named with a ".new" suffix may be created beside the refused one.
        EXPECT_FALSE(QFile::exists(path + ".new"));
        // Closing hides the window so the next case opens it through the Positions button again.
        form.close();
    }
}

// A shared position file on a share that is not mounted: the link is not "no
// file". It is named with its missing target and stays the same link; no new
// file takes its place, now or on the next open.
TEST_F(PositionWindowTest, ALinkWhoseTargetIsMissingIsNamedAndKept) {
    // The target's folder "share" is never created, so the link dangles.
    const QString target = folder.filePath("share/POSITION.MDB");
    const QString link = Settings.PositionDatabaseFile;
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(DatabaseFileKindOf(link), DatabaseFileKind::DanglingLink);
    const QString refusal = "File " + link + " is a link to " + target +
                            ", which is missing (is the disk or share it lies on mounted?). The "
                            "link is left as it is; please make its target available and try again";
    FormPOSITION& form = OpenFromMoveWindow();
    // The first pass checks the open; the second checks the Re-Load clicked at the end of the
    // first.
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << messagesText().toStdString();
        EXPECT_EQ(Dialogs().shownMessages[0].text, refusal);
        EXPECT_EQ(form.ListDigitize->count(), 0);
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target) << "still the same link";
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(link + ".new"));
        Dialogs().shownMessages.clear();
        Click(form.CommandReLoad);
    }
    // creating a new file is refused too, whoever asks
    Dialogs().shownMessages.clear();
    // Called directly, without the window, and still refused.
    PositionOpenNewFile();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << messagesText().toStdString();
    EXPECT_EQ(Dialogs().shownMessages[0].text, refusal);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
}

// The close box, Escape and Close all hide the window, and the Positions button shows it again.
TEST_F(PositionWindowTest, CloseBoxAndEscapeHideTheWindow) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    PressCloseBox(form);
    EXPECT_FALSE(form.isVisible());
    Click(MoveWindow().CommandPositions);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    Click(MoveWindow().CommandPositions);
    Click(form.CommandClose);
    EXPECT_FALSE(form.isVisible());
}

// A double-click in the list reads the sample from the file again: what the
// sibling program changed meanwhile shows in the grid.
TEST_F(PositionWindowTest, ADoubleClickInTheListShowsTheSampleAsTheFileHoldsItNow) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    Click(form.OptionUnknown);
    ClickListEntry(form, 0);  // Quartz, sample row 3
    ASSERT_EQ(GridColumn(form, 1), QStringList({"31.00000", "32.00000", "33.00000"}));
    {
        // A second named connection writes the file as another program would. The update sits in
        // its own scope so the query and connection are gone before removeDatabase, which Qt
        // expects when removing a connection.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "sibling-program");
        other.setDatabaseName(Settings.PositionDatabaseFile);
        ASSERT_TRUE(other.open());
        QSqlQuery update(other);
        ASSERT_TRUE(update.exec("UPDATE Position SET StageX = StageX + 100 WHERE PosToRow = 3"))
            << update.lastError().text().toStdString();
        other.close();
    }
    QSqlDatabase::removeDatabase("sibling-program");
    // The grid keeps its earlier values until the double-click.
    ASSERT_EQ(GridColumn(form, 1), QStringList({"31.00000", "32.00000", "33.00000"}));

    QListWidget* list = form.ListDigitize;
    const QRect rect = list->visualItemRect(list->item(0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Values of 100 and above show one decimal place fewer, "131.0000", keeping the same width as
    // "31.00000".
    EXPECT_EQ(GridColumn(form, 1), QStringList({"131.0000", "132.0000", "133.0000"}));
    EXPECT_EQ(form.TextSampleRow->text(), " 3");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
}

// Stage opens the stage map without closing the position window.
TEST_F(PositionWindowTest, StageOpensTheStageMapBesideTheWindow) {
    MakeDemoFile();
    // The stage map links must be in place for Stage to open the map.
    InstallStageMapLinks();
    FormPOSITION& form = OpenFromMoveWindow();
    ASSERT_TRUE(form.CommandStage->isEnabled());
    Click(form.CommandStage);
    ASSERT_NE(StageMapWindowIfCreated(), nullptr);
    EXPECT_TRUE(StageMapWindowIfCreated()->isVisible());
    EXPECT_TRUE(form.isVisible());
    // Deleted here because TearDown deletes only the move and position windows.
    delete StageMapWindowIfCreated();
}

// Reading takes no write lock: while the sibling program holds the file for
// writing (readers still allowed), a click on a sample type and Re-Load read
// it without waiting and without a message.
TEST_F(PositionWindowTest, ReadingTheFileWhileTheSiblingWritesTakesNoWriteLock) {
    MakeDemoFile();
    FormPOSITION& form = OpenFromMoveWindow();
    // A second connection plays the sibling program and must be closed and dropped before
    // removeDatabase.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "sibling-writer");
    other.setDatabaseName(Settings.PositionDatabaseFile);
    ASSERT_TRUE(other.open());
    {
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write reservation while other connections may still read.
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();
        Click(form.OptionUnknown);
        EXPECT_EQ(form.ListDigitize->count(), 3);
        Click(form.CommandReLoad);  // back to the newest sample's type: the wavescan
        EXPECT_EQ(ListTexts(form), QStringList({"Wa    1 Fid 0 scan"}));
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << messagesText().toStdString();
        // Ends the transaction and releases the lock before the connection closes.
        lock.exec("ROLLBACK");
    }
    other.close();
    // Drops the last handle to the connection so removeDatabase finds it unused.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("sibling-writer");
}

// While the sibling program holds the file for its own writing, each thing a
// person does in the window that needs the file gives one message saying so,
// never a second one or a roll-back warning of a transaction that never began.
TEST_F(PositionWindowTest, AFileTheSiblingHoldsGivesOneMessagePerClick) {
    // The cases are the open of a file to upgrade, Re-Load, Update and the order spin, each done
    // while the file is held, each expecting exactly one "in use" message.
    const auto noPreparation = [](FormPOSITION&) {};
    const auto secondUnknown = [](FormPOSITION& form) {
        Click(form.OptionUnknown);
        ClickListEntry(form, 1);
    };
    const struct {
        const char* what;
        // 4.80 is older than the program's version, so opening the file means upgrading it, which
        // needs to write.
        float version;  // of the file: an older one is upgraded at the open
        std::function<void(FormPOSITION&)> prepare, act;  // before and while it is held
    } cases[] = {
        {"the window opened on a file to upgrade", 4.80f, noPreparation, [](FormPOSITION&) {}},
        {"Re-Load", ProgramVersion, noPreparation,
         [](FormPOSITION& form) { Click(form.CommandReLoad); }},
        {"Update", ProgramVersion, noPreparation,
         [](FormPOSITION& form) {
             Dialogs().messageAnswers = {MsgBox::Yes};
             Click(form.CommandUpdate);
         }},
        {"the order spin", ProgramVersion, secondUnknown,
         [](FormPOSITION& form) { Click(form.SpinButtonOrder->UpButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormPOSITION* form = nullptr;
        // For current-version cases the window is opened and prepared before the lock, so only the
        // acted step meets the lock. The upgrade case opens the window under the lock, at the act
        // step.
        if (c.version == ProgramVersion) {
            // Each case starts from a new demo file, so an earlier case's changes cannot carry
            // over.
            QFile::remove(Settings.PositionDatabaseFile);
            MakeDemoFile();
            form = &OpenFromMoveWindow();
            c.prepare(*form);
        } else {
            PositionWriteFileOfVersion(Settings.PositionDatabaseFile, c.version);
        }
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "sibling-writer");
        other.setDatabaseName(Settings.PositionDatabaseFile);
        ASSERT_TRUE(other.open());
        {
            QSqlQuery lock(other);
            // BEGIN EXCLUSIVE holds the file so the window's write step cannot get it.
            ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE")) << lock.lastError().text().toStdString();
            Dialogs().shownMessages.clear();
            if (!form) form = &OpenFromMoveWindow();
            c.act(*form);
            // the messages besides the question a click asks
            QStringList shown;
            for (const auto& m : Dialogs().shownMessages)
                if (!(m.buttons & MsgBox::Question)) shown << m.title + ": " + m.text;
            const std::string text = shown.join("\n").toStdString();
            EXPECT_EQ(shown.size(), 1) << text;
            EXPECT_TRUE(shown.join("\n").contains("is in use by another program")) << text;
            // Fails if a message reports a roll-back.
            EXPECT_FALSE(shown.join("\n").contains("ROLLBACK")) << text;
            lock.exec("ROLLBACK");
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("sibling-writer");
        // Closing the window makes each case open it afresh.
        form->close();
    }
}
