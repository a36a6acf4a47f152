// The move window driven as a person drives it: typed targets, element and
// line choices, Go, the enable rules, the beam button, the stage steps,
// Escape and Free/Clear.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <utility>
#include <vector>

#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_events.h"
#include "motion/spin_button.h"
#include "move_fixture.h"
#include "realtime/process_flags.h"
#include "shell/help.h"
#include "shell/status_auto.h"
#include "url_catcher.h"

namespace {

class MoveWindowTest : public MoveTest {
  protected:
    void SetUp() override {
        MoveTest::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        MoveLinks = MoveWindowLinks{};
    }
    void TearDown() override {
        delete MoveWindowIfCreated();
        AttachLogWindow(nullptr);
        MoveTest::TearDown();
    }

    // Opens the window as Window > Move does, with its activation run.
    FormMOVE& Open() {
        ShowMoveWindow();
        FormMOVE& form = MoveWindow();
        form.FormActivate();
        return form;
    }

    template <class T>
    T* Find(FormMOVE& form, const QString& name) {
        T* control = form.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << qPrintable(name);
        return control;
    }

    void Type(FormMOVE& form, const QString& box, const QString& text) {
        QLineEdit* edit = Find<QLineEdit>(form, box);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    void TypeInCombo(FormMOVE& form, const QString& combo, const QString& text) {
        QComboBox* box = Find<QComboBox>(form, combo);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    }

    // Opens a list box's list with a click on its arrow, as a person does.
    void OpenList(QComboBox* combo) {
        QTest::mouseClick(combo, Qt::LeftButton, {},
                          QPoint(combo->width() - 5, combo->height() / 2));
        ASSERT_TRUE(combo->view()->isVisible()) << qPrintable(combo->objectName());
    }

    // Opens the list, walks to the entry `text` with the arrow keys and takes
    // it with Enter. (A click on an entry right after the list opened is
    // taken by Qt for the end of the opening click.)
    void PickFromList(FormMOVE& form, const QString& comboName, const QString& text) {
        QComboBox* combo = Find<QComboBox>(form, comboName);
        OpenList(combo);
        const int row = combo->findText(text);
        ASSERT_GE(row, 0) << qPrintable(text);
        QAbstractItemView* view = combo->view();
        if (!view->currentIndex().isValid()) QTest::keyClick(view, Qt::Key_Home);
        while (view->currentIndex().row() < row) QTest::keyClick(view, Qt::Key_Down);
        while (view->currentIndex().row() > row) QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_FALSE(view->isVisible());
        ASSERT_EQ(combo->currentText(), text);
    }

    void ClickGo(FormMOVE& form) {
        QTest::mouseClick(Find<QPushButton>(form, "CommandGo"), Qt::LeftButton);
    }
};

}  // namespace

TEST_F(MoveWindowTest, OpeningShowsEveryMotorWithItsLabelAndPosition) {
    FormMOVE& form = Open();
    EXPECT_EQ(form.windowTitle(), "Move Motors and Crystals");
    EXPECT_EQ(Find<QLabel>(form, "LabelSpec_0")->text(), "WDS 1");
    EXPECT_EQ(Find<QLineEdit>(form, "TextSpecTargetPos_0")->text().trimmed(), "160.000");
    EXPECT_EQ(Find<QLabel>(form, "LabelStage_1")->text(), "Y");
    EXPECT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_0")->text().trimmed(), "50.0000");
    // W shows its whole-numbered index position (mid-range 2.5 cut to 2 at start)
    EXPECT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_3")->text(), "2");
    EXPECT_EQ(Find<QComboBox>(form, "ComboSpecCrystalPos_1")->currentText(), "LIF");
    EXPECT_EQ(Find<QComboBox>(form, "ComboSpecCrystalPos_1")->count(), 2);
    // the current crystal's typical element (LIF: Fe) presets the element and line
    EXPECT_EQ(Find<QComboBox>(form, "ComboElement_1")->currentText(), "Fe");
    EXPECT_EQ(Find<QComboBox>(form, "ComboXray_1")->currentText(), "ka");
    EXPECT_FALSE(Find<QLineEdit>(form, "TextSpecTargetPos_5")->isEnabled());  // 5 spectrometers
    EXPECT_TRUE(Find<QLineEdit>(form, "TextSpecTargetPos_4")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(form, "TextIncrement")->text(), ".05000");  // 100 mm / 2000
    EXPECT_EQ(ReadCaption(Find<QPushButton>(form, "CommandBeamOnOff")), "Remove Faraday");
    EXPECT_TRUE(Find<QPushButton>(form, "CommandGo")->isDefault());
}

// The spectrometers' names sit right under the frame's title, one row's
// height above the positions: no empty band above or below them.
TEST_F(MoveWindowTest, TheSpectrometerNamesSitUnderTheFramesTitle) {
    FormMOVE& form = Open();
    form.layout()->activate();
    QLabel* name = Find<QLabel>(form, "LabelSpec_0");
    QWidget* frame = name->parentWidget();
    const QFontMetrics metrics(name->font());
    // the label centres its text
    const int textTop = name->mapTo(frame, QPoint(0, (name->height() - metrics.height()) / 2)).y();
    const int textBottom = textTop + metrics.height();
    const int positionTop = form.TextSpecTargetPos[0]->mapTo(frame, QPoint(0, 0)).y();
    const int rowPitch = form.ComboSpecCrystalPos[0]->mapTo(frame, QPoint(0, 0)).y() - positionTop;
    ASSERT_GT(rowPitch, 0);
    EXPECT_LE(textTop - frame->contentsRect().top(), rowPitch) << "above the names";
    EXPECT_LE(positionTop - textBottom, rowPitch / 2) << "between the names and the positions";
    // the stage column, which is taller, still fits beside them
    EXPECT_LE(form.TextStageTargetPos[3]->mapTo(&form, QPoint(0, 0)).y(), form.height());
}

// F1 in the move window opens the guide's move-window section in the browser.
TEST_F(MoveWindowTest, F1OpensTheGuidesMoveWindowSection) {
    UrlCatcher browser;
    InstallHelpKey();  // as the main window does at start
    Settings.HelpFileName = UserGuidePath();
    FormMOVE& form = Open();
    form.show();
    QTest::keyClick(Find<QLineEdit>(form, "TextSpecTargetPos_1"), Qt::Key_F1);
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].toLocalFile(), UserGuidePath());
    EXPECT_EQ(browser.urls[0].fragment(), "FormMOVE");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(MoveWindowTest, ATargetWithinOneHundredThousandthOfThePositionDoesNotMove) {
    FormMOVE& form = Open();
    const float position = RealTime.MotorPositions[1];  // 160
    struct Case {
        QString typed;
        bool moves;
    };
    const Case cases[] = {{"160.0015", false},  // relative 0.94e-5
                          {"159.9985", false},
                          {"160.0017", true},  // relative 1.06e-5
                          {"159.998", true},
                          {"160", false}};
    for (const Case& c : cases) {
        MoveUpdateForm(form);
        Type(form, "TextSpecTargetPos_0", c.typed);
        MoveGetMotorCrystalText(form);
        EXPECT_EQ(Move.MoveMotorFlags[1], c.moves) << qPrintable(c.typed);
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], position);
        // nothing else was typed: no other motor takes part
        for (int motor = 2; motor <= 9; ++motor) EXPECT_FALSE(Move.MoveMotorFlags[motor]) << motor;
    }
}

// The boxes show the positions rounded (small and negative ones by more than
// a hundred-thousandth, the holder's index to a whole number): Go with the
// boxes untouched moves nothing, asks nothing, and a combined stage move for
// a typed Y takes the other axes to where they are, not to what the boxes show.
TEST_F(MoveWindowTest, GoMovesOnlyTheMotorsWhoseBoxesWereChanged) {
    Settings.DefaultBlankBeamFlag = false;  // a stage move asks before unblanking
    const std::pair<int, float> positions[] = {
        {1, 60.0000457f}, {int(kX), 0.0123456f}, {int(kZ), 0.9876543f}, {int(kW), 2.3f}};
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "one combined stage move" : "motor by motor");
        Settings.MoveAllStageMotorsHardwarePresent = combined;
        for (const auto& [motor, position] : positions) {
            RealTime.MotorPositions[motor] = position;
            Demo.DemoTargets[motor] = position;
        }
        FormMOVE& form = Open();
        ASSERT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_0")->text().trimmed(), ".012346");
        ASSERT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_3")->text(), "2");
        ClickGo(form);
        for (int motor = 1; motor <= 9; ++motor) EXPECT_FALSE(Move.MoveMotorFlags[motor]) << motor;
        RunMoveToEnd();
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
        for (const auto& [motor, position] : positions)
            EXPECT_FLOAT_EQ(RealTime.MotorPositions[motor], position) << motor;

        const float y = combined ? 40.0f : 30.0f;
        Type(form, "TextStageTargetPos_1", QString::number(y));
        ClickGo(form);
        EXPECT_TRUE(Move.MoveMotorFlags[kY]);
        EXPECT_EQ(Move.MoveMotorFlags[kX], combined);
        EXPECT_FALSE(Move.MoveMotorFlags[kZ]);
        EXPECT_FALSE(Move.MoveMotorFlags[kW]);
        Dialogs().messageAnswers.push_back(MsgBox::Ok);
        RunMoveToEnd();
        EXPECT_NEAR(RealTime.MotorPositions[kY], y, 1e-3f);
        for (const auto& [motor, position] : positions) {
            if (motor == kW) continue;  // the combined move puts the holder on its index
            EXPECT_FLOAT_EQ(RealTime.MotorPositions[motor], position) << motor;
        }
        Dialogs().resetScripted();
        delete &form;
    }
}

TEST_F(MoveWindowTest, GoMovesToTheTypedTargetAndTheControlsWaitForTheEnd) {
    FormMOVE& form = Open();
    Type(form, "TextSpecTargetPos_2", "180.25");
    ClickGo(form);
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    for (const char* name : {"CommandGo", "CommandBeamOnOff", "CommandUpdatePositions",
                             "CommandJogStage", "CommandJogSpectrometers", "CommandStage"})
        EXPECT_FALSE(Find<QPushButton>(form, name)->isEnabled()) << name;
    EXPECT_FALSE(Find<SpinButton>(form, "SpinX")->isEnabled());
    EXPECT_FALSE(Find<SpinButton>(form, "SpinY")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>(form, "ComboSpecCrystalPos_0")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "CommandFreeClear")->isEnabled());
    RunMoveToEnd();
    EXPECT_TRUE(Find<QComboBox>(form, "ComboSpecCrystalPos_0")->isEnabled());
    EXPECT_NEAR(RealTime.MotorPositions[3], 180.25f, 1e-3f);
    EXPECT_EQ(Find<QLineEdit>(form, "TextSpecTargetPos_2")->text().trimmed(), "180.250");
    for (const char* name : {"CommandGo", "CommandBeamOnOff", "CommandUpdatePositions",
                             "CommandJogStage", "CommandJogSpectrometers", "CommandStage"})
        EXPECT_TRUE(Find<QPushButton>(form, name)->isEnabled()) << name;
    EXPECT_TRUE(QFile::exists(CurrentPositionsFilePath()));
}

// The end of a move (positions read and recorded, the beam back) can take
// seconds: the status window stays and says what runs until the windows are
// usable again, then goes.
TEST_F(MoveWindowTest, TheStatusWindowSaysWhatRunsUntilTheMoveHasEnded) {
    Settings.DefaultBlankBeamFlag = false;  // the end asks before unblanking
    FormMOVE& form = Open();
    Type(form, "TextStageTargetPos_1", "60");
    struct Seen {
        bool statusShown;
        QString status;
        bool goEnabled;
    };
    std::vector<Seen> seen;
    Dialogs().onMessageShown = [&](const ShownMessage&) {
        seen.push_back({StatusAutoWindow().isVisible(), ReadLabel(StatusAutoWindow().Label1),
                        form.CommandGo->isEnabled()});
    };
    ClickGo(form);
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    EXPECT_TRUE(StatusAutoWindow().isVisible());
    RunMoveToEnd();
    Dialogs().onMessageShown = nullptr;
    ASSERT_EQ(seen.size(), 1u) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Click OK or hit <enter> when ready to unblank beam");
    EXPECT_TRUE(seen[0].statusShown);
    EXPECT_EQ(seen[0].status, "Ending the move: putting the beam back to its default state");
    EXPECT_FALSE(seen[0].goEnabled);
    EXPECT_FALSE(StatusAutoWindow().isVisible());
    EXPECT_TRUE(form.CommandGo->isEnabled());
    EXPECT_TRUE(StatusAutoWindow().Command2->isEnabled());
    EXPECT_NEAR(RealTime.MotorPositions[kY], 60.0f, 1e-3f);
}

TEST_F(MoveWindowTest, TheSiblingProgramsAcquisitionDisablesTheMoveControls) {
    FormMOVE& form = Open();
    Shell.ProcessAcquisitionActive = true;
    MoveFollowProcessFlags();
    EXPECT_FALSE(Find<QPushButton>(form, "CommandGo")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "CommandBeamOnOff")->isEnabled());
    Shell.ProcessAcquisitionActive = false;
    MoveFollowProcessFlags();
    EXPECT_TRUE(Find<QPushButton>(form, "CommandGo")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "CommandBeamOnOff")->isEnabled());
}

TEST_F(MoveWindowTest, WithMoveAllStageMotorsTypingOnlyYMovesTheStageWithOneCombinedMove) {
    Settings.MoveAllStageMotorsHardwarePresent = true;
    Shell.DebugMode = true;
    QPlainTextEdit log;
    AttachLogWindow(&log);
    FormMOVE& form = Open();
    Type(form, "TextStageTargetPos_1", "30");
    ClickGo(form);
    EXPECT_TRUE(Move.MoveMotorFlags[kX]);
    EXPECT_TRUE(Move.MoveMotorFlags[kY]);
    EXPECT_FALSE(Move.MoveMotorFlags[kZ]);
    EXPECT_FALSE(Move.MoveMotorFlags[kW]);
    RunMoveToEnd();
    IODumpLog();
    const QString text = log.toPlainText();
    EXPECT_EQ(text.count("Moving stage motors from"), 1) << qPrintable(text);
    EXPECT_EQ(text.count("Moving motor "), 0) << qPrintable(text);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 30.0f, 1e-3f);
    EXPECT_NEAR(RealTime.MotorPositions[kX], 50.0f, 1e-3f);
}

TEST_F(MoveWindowTest, AWTargetIsRoundedToTheNearestIndexHalvesUp) {
    FormMOVE& form = Open();
    const struct {
        const char* typed;
        float target;
    } cases[] = {{"2.4", 2.0f}, {"2.5", 3.0f}, {"3.49", 3.0f}, {"3.5", 4.0f}, {"1.5", 2.0f}};
    for (const auto& c : cases) {
        Type(form, "TextStageTargetPos_3", c.typed);
        MoveGetMotorCrystalText(form);
        EXPECT_TRUE(Move.MoveMotorFlags[kW]) << c.typed;
        EXPECT_FLOAT_EQ(Move.MoveTargetPositions[kW], c.target) << c.typed;
    }
    Type(form, "TextStageTargetPos_3", "2.5");
    ClickGo(form);
    RunMoveToEnd();
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], 3.0f);
}

TEST_F(MoveWindowTest, ChoosingFeKaOnLiFPutsThePositionInTheBoxAndGoMovesThere) {
    FormMOVE& form = Open();
    QComboBox* crystal = Find<QComboBox>(form, "ComboSpecCrystalPos_2");  // PET, LIF
    crystal->setCurrentIndex(crystal->findText("LIF"));
    TypeInCombo(form, "ComboElement_2", "Fe");
    EXPECT_EQ(Find<QComboBox>(form, "ComboXray_2")->currentText(), "ka");
    // Fe Kα (6.40 keV, 1.937 Å) on LiF (2d 4.0267 Å) on a 140 mm Rowland circle:
    // L = 2R sin θ = 280 mm × λ / 2d
    const double box = Find<QLineEdit>(form, "TextSpecTargetPos_2")->text().toDouble();
    EXPECT_NEAR(box, 134.6, 0.1);
    ClickGo(form);
    EXPECT_TRUE(Move.MoveMotorFlags[3]);
    EXPECT_EQ(Move.MoveTargetCrystals[3], "LIF");
    RunMoveToEnd();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_NEAR(RealTime.MotorPositions[3], box, 1e-3);
    EXPECT_EQ(RealTime.CurrentCrystals[3], "LIF");
}

// A line the spectrometer cannot reach replaces the previous element's target
// in the box, marked as beyond the travel, and Go refuses it with the range
// message: the motor is never driven to a target the lists no longer show.
TEST_F(MoveWindowTest, ALineBeyondTheTravelReplacesTheOldTargetMarkedAndGoRefusesIt) {
    FormMOVE& form = Open();
    QLineEdit* box = Find<QLineEdit>(form, "TextSpecTargetPos_1");  // LIF
    TypeInCombo(form, "ComboElement_1", "Fe");
    EXPECT_NEAR(box->text().toDouble(), 134.6, 0.1);
    EXPECT_TRUE(box->toolTip().isEmpty());
    // Mo Kα on LiF stands at about 49 mm, below the travel's 60 mm
    TypeInCombo(form, "ComboElement_1", "Mo");
    EXPECT_EQ(Find<QComboBox>(form, "ComboXray_1")->currentText(), "la");  // its default line
    PickFromList(form, "ComboXray_1", "ka");
    EXPECT_NEAR(box->text().toDouble(), 49.3, 0.1);
    EXPECT_EQ(box->toolTip(), "Mo ka on LIF is beyond the travel of WDS 2 (60 to 260)");
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());

    const float position = RealTime.MotorPositions[2];
    ClickGo(form);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith("Motor position  49.3"))
        << qPrintable(messagesText());
    EXPECT_TRUE(Dialogs().shownMessages[0].text.endsWith(
        " to move to is out of limits for motor WDS 2 (must be between  60 and  260)"))
        << qPrintable(messagesText());
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[2], position) << "no move was commanded";

    // a target typed over it is the user's own: the mark goes
    Type(form, "TextSpecTargetPos_1", "150");
    EXPECT_TRUE(box->toolTip().isEmpty());
    EXPECT_NE(box->palette().color(QPalette::Text), QColor(Qt::red));
}

// Picking another crystal computes the target of the element and line shown
// on that crystal: Fe Kα found on LiF is not driven with PET in place.
TEST_F(MoveWindowTest, PickingAnotherCrystalRecomputesTheTargetOfTheLineShown) {
    FormMOVE& form = Open();
    QLineEdit* box = Find<QLineEdit>(form, "TextSpecTargetPos_2");  // PET, LIF
    PickFromList(form, "ComboSpecCrystalPos_2", "LIF");
    TypeInCombo(form, "ComboElement_2", "Fe");
    EXPECT_NEAR(box->text().toDouble(), 134.6, 0.1);  // 280 mm × 1.937 Å / 4.0267 Å
    PickFromList(form, "ComboSpecCrystalPos_2", "PET");
    EXPECT_NEAR(box->text().toDouble(), 62.0, 0.1);  // 280 mm × 1.937 Å / 8.742 Å
    ClickGo(form);
    EXPECT_EQ(Move.MoveTargetCrystals[3], "PET");
    RunMoveToEnd();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_NEAR(RealTime.MotorPositions[3], box->text().toDouble(), 1e-3);
}

// Opening the element or line list and leaving it with Escape picks nothing
// and leaves the target as it was; the list opens at the element shown, and
// picking it again from the list computes its target.
TEST_F(MoveWindowTest, OpeningAListAndPressingEscapeLeavesTheTarget) {
    FormMOVE& form = Open();
    form.show();
    QLineEdit* box = Find<QLineEdit>(form, "TextSpecTargetPos_0");  // TAP: Si Kα preset
    ASSERT_EQ(box->text().trimmed(), "160.000");
    for (const char* name : {"ComboElement_0", "ComboXray_0"}) {
        SCOPED_TRACE(name);
        QComboBox* combo = Find<QComboBox>(form, name);
        const QString shown = combo->currentText();
        OpenList(combo);
        EXPECT_EQ(combo->view()->currentIndex().row(), combo->findText(shown));
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentText(), shown);
        EXPECT_EQ(box->text().trimmed(), "160.000");
    }
    PickFromList(form, "ComboElement_0", "Si");
    EXPECT_NEAR(box->text().toDouble(), 77.6, 0.1);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

TEST_F(MoveWindowTest, ALineTheElementDoesNotHaveShowsTheLineFileMessage) {
    FormMOVE& form = Open();
    QLineEdit* box = Find<QLineEdit>(form, "TextSpecTargetPos_0");  // TAP
    TypeInCombo(form, "ComboElement_0", "O");
    const QString before = box->text();
    TypeInCombo(form, "ComboXray_0", "la");
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].title, "XrayGetKevLambda");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "No x-ray data found in " + Settings.XLineFile + " for O la");
    EXPECT_EQ(box->text(), before);
}

TEST_F(MoveWindowTest, WithoutStageMotorsTheStageControlsAreDisabled) {
    Settings.NumberOfStageMotors = 0;
    FormMOVE& form = Open();
    for (const char* name : {"SpinX", "SpinY", "SpinIncrement"})
        EXPECT_FALSE(Find<SpinButton>(form, name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QLineEdit>(form, "TextIncrement")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "CommandJogStage")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(form, "CommandPositions")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(form, "CheckStageBacklash")->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(
            Find<QLineEdit>(form, "TextStageTargetPos_" + QString::number(i))->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "CommandJogSpectrometers")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "CommandStage")->isEnabled());
}

TEST_F(MoveWindowTest, WithoutStagePicturesTheStageButtonIsDisabled) {
    Settings.StageBitMapCount = 0;
    FormMOVE& form = Open();
    EXPECT_FALSE(Find<QPushButton>(form, "CommandStage")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(form, "CommandPositions")->isEnabled());
    EXPECT_TRUE(Find<SpinButton>(form, "SpinX")->isEnabled());
}

TEST_F(MoveWindowTest, TheBeamButtonFollowsTheBeam) {
    FormMOVE& form = Open();
    QPushButton* beam = Find<QPushButton>(form, "CommandBeamOnOff");
    ASSERT_FALSE(Shell.BeamOnSample);
    EXPECT_EQ(ReadCaption(beam), "Remove Faraday");
    QTest::mouseClick(beam, Qt::LeftButton);
    EXPECT_TRUE(Shell.BeamOnSample);
    EXPECT_EQ(ReadCaption(beam), "Insert Faraday");
    QTest::mouseClick(beam, Qt::LeftButton);
    EXPECT_FALSE(Shell.BeamOnSample);
    Settings.FaradayCupPresent = false;
    MoveUpdateFaraday(beam);
    EXPECT_EQ(ReadCaption(beam), "UnBlank Beam");
    Settings.FaradayStagePresent = true;
    MoveUpdateFaraday(beam);
    EXPECT_FALSE(beam->isEnabled());
}

TEST_F(MoveWindowTest, TheStageStepsMoveXAndYByTheIncrementAndTheIncrementSpinScalesIt) {
    FormMOVE& form = Open();
    const float x = RealTime.MotorPositions[kX];
    const float y = RealTime.MotorPositions[kY];
    QTest::mouseClick(Find<QToolButton>(form, "SpinXUp"), Qt::LeftButton);
    EXPECT_NEAR(RealTime.MotorPositions[kX], x + 0.05f, 1e-4f);
    QTest::mouseClick(Find<QToolButton>(form, "SpinYDown"), Qt::LeftButton);
    EXPECT_NEAR(RealTime.MotorPositions[kY], y - 0.05f, 1e-4f);
    Settings.JoyStickXPolarity = true;
    QTest::mouseClick(Find<QToolButton>(form, "SpinXUp"), Qt::LeftButton);
    EXPECT_NEAR(RealTime.MotorPositions[kX], x, 1e-4f);

    QTest::mouseClick(Find<QToolButton>(form, "SpinIncrementUp"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(form, "TextIncrement")->text(), ".05500");
    QTest::mouseClick(Find<QToolButton>(form, "SpinIncrementDown"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(form, "TextIncrement")->text(), ".04950");
    // a step is read from the box as typed
    Type(form, "TextIncrement", "2");
    QTest::mouseClick(Find<QToolButton>(form, "SpinYUp"), Qt::LeftButton);
    EXPECT_NEAR(RealTime.MotorPositions[kY], y + 1.95f, 1e-3f);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

TEST_F(MoveWindowTest, EscapeAsksWaitingLoopsToStopAndClosesTheWindow) {
    FormMOVE& form = Open();
    ASSERT_TRUE(form.isVisible());
    QTest::keyClick(Find<QLineEdit>(form, "TextSpecTargetPos_0"), Qt::Key_Escape);
    EXPECT_TRUE(Shell.CancelRequested);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MoveWindowTest, FreeClearAsksFirstThenClearsTheFlagsFileAndStopsEveryMotor) {
    FormMOVE& form = Open();
    RealtimeProcessFlagsSet(2, 1);
    ASSERT_TRUE(QFile::exists(folder.filePath("PROCESS.DAT")));
    QPushButton* freeClear = Find<QPushButton>(form, "CommandFreeClear");
    QTest::mouseClick(freeClear, Qt::LeftButton);  // No is the default answer
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "Move");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Are you sure you want to clear the interface buffers and stop all motor motion?");
    EXPECT_TRUE(QFile::exists(folder.filePath("PROCESS.DAT")));

    Demo.DemoTargets[1] = 250.0f;  // a motor still on its way
    Dialogs().messageAnswers.push_back(MsgBox::Yes);
    QTest::mouseClick(freeClear, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(folder.filePath("PROCESS.DAT")));
    EXPECT_FALSE(Shell.CancelRequested);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], RealTime.MotorPositions[1]);
}

TEST_F(MoveWindowTest, PickingACrystalFlagsTheSpectrometerForAChangeAtItsPosition) {
    FormMOVE& form = Open();
    QComboBox* crystal = Find<QComboBox>(form, "ComboSpecCrystalPos_0");
    crystal->setCurrentIndex(crystal->findText("LDE1"));
    MoveGetMotorCrystalText(form);
    EXPECT_TRUE(Move.MoveMotorFlags[1]);
    EXPECT_EQ(Move.MoveTargetCrystals[1], "LDE1");
    EXPECT_FLOAT_EQ(Move.MoveTargetPositions[1], RealTime.MotorPositions[1]);
}

// The sibling program moved a spectrometer and the stage while the window
// stood open: Update Positions reads the instrument again and the boxes show
// where the motors are now.
TEST_F(MoveWindowTest, UpdatePositionsShowsWhereTheMotorsAreNow) {
    FormMOVE& form = Open();
    ASSERT_EQ(Find<QLineEdit>(form, "TextSpecTargetPos_0")->text().trimmed(), "160.000");
    for (const auto& [motor, position] : {std::pair{1, 123.5f}, std::pair{int(kX), 12.25f}}) {
        RealTime.MotorPositions[motor] = position;
        Demo.DemoTargets[motor] = position;
    }
    EXPECT_EQ(Find<QLineEdit>(form, "TextSpecTargetPos_0")->text().trimmed(), "160.000");
    QTest::mouseClick(Find<QPushButton>(form, "CommandUpdatePositions"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(form, "TextSpecTargetPos_0")->text().trimmed(), "123.500");
    EXPECT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_0")->text().trimmed(), "12.2500");
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// The jog buttons take every spectrometer, or the stage axes, past their
// backlash and back: each motor ends where it stood, and the debug log says
// which group was jogged.
TEST_F(MoveWindowTest, TheJogButtonsJogTheirGroupAndLeaveEveryMotorWhereItStood) {
    const struct {
        const char* button;
        const char* logged;
        std::vector<int> motors;
    } cases[] = {
        {"CommandJogSpectrometers", "Performing spectrometer jog", {1, 2, 3, 4, 5}},
        {"CommandJogStage", "Performing stage jog", {kX, kY, kZ}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        FormMOVE& form = Open();
        QPlainTextEdit logWindow;
        AttachLogWindow(&logWindow);
        Shell.DebugMode = true;
        float before[10] = {};
        for (int m : c.motors) before[m] = RealTime.MotorPositions[m];
        QTest::mouseClick(Find<QPushButton>(form, c.button), Qt::LeftButton);
        EXPECT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
        IODumpLog();
        EXPECT_TRUE(logWindow.toPlainText().contains(c.logged))
            << qPrintable(logWindow.toPlainText());
        AttachLogWindow(nullptr);
        for (int m : c.motors) EXPECT_NEAR(RealTime.MotorPositions[m], before[m], 1e-3f) << m;
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    }
}

// Stage opens the stage map beside the window; Close puts the window away.
TEST_F(MoveWindowTest, StageOpensTheStageMapAndCloseHidesTheWindow) {
    InstallStageMapLinks();
    FormMOVE& form = Open();
    QTest::mouseClick(Find<QPushButton>(form, "CommandStage"), Qt::LeftButton);
    ASSERT_NE(StageMapWindowIfCreated(), nullptr);
    EXPECT_TRUE(StageMapWindowIfCreated()->isVisible());
    EXPECT_TRUE(form.isVisible()) << "the stage map opens without blocking the move window";
    delete StageMapWindowIfCreated();

    QTest::mouseClick(Find<QPushButton>(form, "CommandClose"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// The backlash boxes switch the backlash move for the rest of the run, and
// the window shows the choice when it opens again.
TEST_F(MoveWindowTest, TheBacklashBoxesSwitchTheBacklashMoveForTheRun) {
    const struct {
        const char* box;
        bool* flag;
    } cases[] = {
        {"CheckSpectrometerBacklash", &Settings.SpecBacklashFlag},
        {"CheckStageBacklash", &Settings.StageBacklashFlag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        FormMOVE& form = Open();
        QCheckBox* box = Find<QCheckBox>(form, c.box);
        const bool before = box->isChecked();
        EXPECT_EQ(*c.flag, before);
        // on the box itself, at the left of its caption
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(*c.flag, !before);
        QTest::mouseClick(Find<QPushButton>(form, "CommandClose"), Qt::LeftButton);
        EXPECT_EQ(Open().findChild<QCheckBox*>(c.box)->isChecked(), !before);
    }
}

// A typed target beyond the travel is refused before anything moves, also
// when a crystal change comes first (its flip may go beyond the limits, the
// move to the target may not).
TEST_F(MoveWindowTest, ATargetBeyondTheTravelIsRefusedBeforeAnyMotorMovesEvenWithACrystalChange) {
    for (const bool crystalChange : {false, true}) {
        SCOPED_TRACE(crystalChange ? "with a crystal change" : "on the same crystal");
        FormMOVE& form = Open();
        Dialogs().shownMessages.clear();
        const float position = RealTime.MotorPositions[1];
        const QString crystal = RealTime.CurrentCrystals[1];
        if (crystalChange) {
            QComboBox* crystals = Find<QComboBox>(form, "ComboSpecCrystalPos_0");
            crystals->setCurrentIndex(crystals->findText("LDE1"));
        }
        Type(form, "TextSpecTargetPos_0", "300");
        ClickGo(form);
        RunMoveToEnd();
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
        EXPECT_EQ(Dialogs().shownMessages[0].text,
                  "Motor position  300 to move to is out of limits for motor WDS 1 (must be "
                  "between  60 and  260)");
        EXPECT_FALSE(Shell.MoveInProgress);
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], position);
        EXPECT_FLOAT_EQ(Demo.DemoTargets[1], position) << "no move was commanded";
        EXPECT_EQ(RealTime.CurrentCrystals[1], crystal);
        MoveUpdateForm(form);
    }
}

// Cancel in the status window between two ticks of the move: the next tick
// starts nothing, neither the crystal change that was due after the flip nor
// the move to the target that was due after the change.
TEST_F(MoveWindowTest, CancelBetweenTwoStepsStartsNoFurtherStep) {
    const int16_t scaler = Settings.NumberOfFixedSpecs + 1;
    Tables.CrystalFlipFlags[scaler] = 2;  // the flip position first, at every change
    Tables.CrystalFlipPositions[scaler] = 150.0f;
    const struct {
        MoveStep due;
        const char* notLogged;
    } cases[] = {{kMoveFlipCrystal, "Changing crystal on spectrometer  1"},
                 {kMoveMotor, "Moving motor  1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notLogged);
        FormMOVE& form = Open();
        PickFromList(form, "ComboSpecCrystalPos_0", "LDE1");
        Type(form, "TextSpecTargetPos_0", "200");
        ClickGo(form);
        ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
        for (int tick = 0; tick < 500 && Move.MoveMotorStates[1] != c.due; ++tick) MoveDoMove();
        ASSERT_EQ(Move.MoveMotorStates[1], c.due);
        ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());

        QPlainTextEdit log;
        AttachLogWindow(&log);
        Shell.DebugMode = true;
        QTest::mouseClick(StatusAutoWindow().Command1, Qt::LeftButton);
        MoveDoMove();  // the timer's next tick, and its Stop after a failed step
        if (Shell.ErrorFlag) MoveStop();
        IODumpLog();
        Shell.DebugMode = false;
        AttachLogWindow(nullptr);
        EXPECT_FALSE(Shell.MoveInProgress);
        EXPECT_FALSE(log.toPlainText().contains(c.notLogged)) << qPrintable(log.toPlainText());
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
        EXPECT_NE(RealTime.MotorPositions[1], 200.0f);
        // back on the first crystal for the next case
        RealTime.CurrentCrystals[1] = Tables.ScalerCrystalNames[scaler][1];
        delete &form;
    }
}

// The holder's one rounding rule: a W of 2.5 is index 3 whether it is typed
// into the move window or comes from a position (the position window's and
// the stage map's requests), and both show it as 3.
TEST_F(MoveWindowTest, AHolderTargetOfAHalfGoesToTheIndexAboveFromEveryWindow) {
    const struct {
        const char* route;
        float w;
        float index;
    } cases[] = {{"typed", 2.5f, 3.0f},    {"position", 2.5f, 3.0f}, {"typed", 1.5f, 2.0f},
                 {"position", 1.5f, 2.0f}, {"position", 3.4f, 3.0f}, {"typed", 3.5f, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + std::to_string(c.w));
        FormMOVE& form = Open();
        if (std::string(c.route) == "typed") {
            Type(form, "TextStageTargetPos_3", QString::number(c.w));
            ClickGo(form);
        } else {
            MoveLoadCurrent();
            MoveLoadStage(RealTime.MotorPositions[kX], RealTime.MotorPositions[kY],
                          RealTime.MotorPositions[kZ], c.w);
            MoveStartMove();
        }
        RunMoveToEnd();
        EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], c.index);
        EXPECT_EQ(Find<QLineEdit>(form, "TextStageTargetPos_3")->text(),
                  QString::number(c.index));
        // the other way round next time
        RealTime.MotorPositions[kW] = Demo.DemoTargets[kW] = 1.0f;
    }
}

// Each stage box shows the position of its own axis's motor under that
// motor's label, and a target typed in it moves that motor and no other: for
// a stage of four axes, of three (no W) and of two, beside one to six
// spectrometers, the stage motors numbered after the spectrometers as the
// configuration numbers them.
TEST_F(MoveWindowTest, EachStageBoxShowsAndMovesItsOwnAxis) {
    const struct {
        int16_t spectrometers;
        int16_t stageMotors;
    } stages[] = {{5, 4}, {5, 3}, {1, 3}, {6, 4}, {4, 2}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(QString("%1 spectrometers, %2 stage motors")
                         .arg(stage.spectrometers)
                         .arg(stage.stageMotors)
                         .toStdString());
        Settings.NumberOfTunableSpecs = stage.spectrometers;
        Settings.NumberOfStageMotors = stage.stageMotors;
        Settings.XMotor = static_cast<int16_t>(stage.spectrometers + 1);
        Settings.YMotor = static_cast<int16_t>(stage.spectrometers + 2);
        Settings.ZMotor = static_cast<int16_t>(stage.spectrometers + 3);
        Settings.WMotor = static_cast<int16_t>(stage.spectrometers + 4);
        const int motors = stage.spectrometers + stage.stageMotors;
        const auto isHolder = [&](int motor) {
            return stage.stageMotors == 4 && motor == motors;
        };
        // every motor 0 to 100, the holder's indexes 1 to 4; each motor
        // somewhere of its own
        const auto where = [&](int motor) { return isHolder(motor) ? 2.0f : 10.25f + motor; };
        const auto typed = [&](int motor) { return isHolder(motor) ? 3.0f : 60.0f + motor; };
        for (int motor = 1; motor <= motors; ++motor) {
            Tables.MotorLabels[motor] = "Motor " + QString::number(motor);
            Tables.MotorLowLimits[motor] = isHolder(motor) ? 1.0f : 0.0f;
            Tables.MotorHighLimits[motor] = isHolder(motor) ? 4.0f : 100.0f;
        }
        RealTimeCloseInterface();
        RealTimeInitInterface();
        ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
        for (int motor = 1; motor <= motors; ++motor) {
            RealTime.MotorPositions[motor] = where(motor);
            Demo.DemoTargets[motor] = where(motor);
        }
        FormMOVE& form = Open();
        for (int axis = 0; axis < stage.stageMotors; ++axis) {
            const int motor = stage.spectrometers + 1 + axis;
            SCOPED_TRACE("stage row " + std::to_string(axis));
            MoveUpdateForm(form);
            EXPECT_EQ(form.LabelStage[axis]->text(), "Motor " + QString::number(motor));
            EXPECT_NEAR(form.TextStageTargetPos[axis]->text().toFloat(), where(motor), 1e-3f);
            Type(form, "TextStageTargetPos_" + QString::number(axis),
                 QString::number(typed(motor)));
            MoveGetMotorCrystalText(form);
            for (int other = 1; other <= motors; ++other)
                EXPECT_EQ(Move.MoveMotorFlags[other], other == motor) << "motor " << other;
            EXPECT_FLOAT_EQ(Move.MoveTargetPositions[motor], typed(motor));
        }
        for (int axis = stage.stageMotors; axis < FormMOVE::kStageRows; ++axis)
            EXPECT_FALSE(form.TextStageTargetPos[axis]->isEnabled()) << axis;
        delete &form;
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}

// A move that fails (a drive that stalls and times out) ends as every move
// ends, whatever was pressed meanwhile: the status window goes with its Pause
// usable again, a Pause or Cancel given during the move is forgotten, and the
// move window is usable; the next move shows its status window with Pause.
TEST_F(MoveWindowTest, AFailedMoveLeavesTheStatusWindowAndTheControlsAsBeforeIt) {
    FormMOVE& form = Open();
    FormSTATUSAUTO& status = StatusAutoWindow();
    Type(form, "TextSpecTargetPos_0", "200");
    ClickGo(form);
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    ASSERT_TRUE(status.isVisible());
    MoveDoMove();  // the move is commanded
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(messagesText());
    const float speed = Demo.DemoSpeeds[1];
    Demo.DemoSpeeds[1] = 1.0e9f;  // the drive stalls
    Clock::advance(61.0);
    // while the time-out is reported the person presses Pause, then Cancel
    Dialogs().onMessageShown = [&](const ShownMessage&) {
        QTest::mouseClick(status.Command2, Qt::LeftButton);
        QTest::mouseClick(status.Command1, Qt::LeftButton);
    };
    RunMoveToEnd();
    Dialogs().onMessageShown = nullptr;
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MoveDoMotorCrystal");
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(status.Command2->isEnabled());
    EXPECT_FALSE(Shell.AutomationPaused);
    EXPECT_FALSE(Shell.CancelRequested);
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_FALSE(Move.MoveEnding);
    EXPECT_TRUE(form.CommandGo->isEnabled());
    EXPECT_TRUE(form.CommandBeamOnOff->isEnabled());

    Demo.DemoSpeeds[1] = speed;
    Type(form, "TextSpecTargetPos_0", "150");
    ClickGo(form);
    ASSERT_TRUE(Shell.MoveInProgress) << qPrintable(messagesText());
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(ReadCaption(status.Command2), "Pause");
    RunMoveToEnd();
    EXPECT_NEAR(RealTime.MotorPositions[1], 150.0f, 1e-3f);
}
