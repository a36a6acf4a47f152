// The move window of the program started on a DCX folder (interface type 1 on
// the simulated motion-controller library): picking another crystal for
// spectrometer 2 and pressing Go flips it through the digital lines, the code
// lines first and then the strobe, on and off; a flip position beyond the
// limit switch is reached when NoMotorPositionLimitsChecking says so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "config/settings.h"
#include "config/tables.h"
#include "folder_maker.h"
#include "interfaces/dcx/dcx_protocol.h"
#include "interfaces/dcx/simulated_mcapi.h"
#include "program_folder.h"
#include "program_in_process.h"
#include "motion/form_move.h"
#include "pump.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"
#include "shown_messages.h"
#include "test_support.h"

namespace {

struct Flip {
    QString picked;
    QString crystalAfter;
    QStringList digitalCalls;
};

void FlipTheCrystalInTheMoveWindow(Flip& flip) {
    ASSERT_TRUE(PumpUntil([] { return ShownWindow("FormMAIN") && ShownWindow("FormCHART"); }, 30000));
    auto* mcapi = dynamic_cast<SimulatedMcapi*>(&MotionControllerLibrary());
    ASSERT_TRUE(mcapi) << "the folder names the simulated library";
    mcapi->clearCalls();
    ShowMoveWindow();
    FormMOVE& form = MoveWindow();
    form.FormActivate();  // as the window's first activation runs it
    auto* crystals = form.findChild<QComboBox*>("ComboSpecCrystalPos_1");
    ASSERT_TRUE(crystals);
    ASSERT_GE(crystals->count(), 2) << "spectrometer 2 has a crystal to flip to";
    const int other = crystals->currentIndex() == 0 ? 1 : 0;
    flip.picked = crystals->itemText(other);
    crystals->setCurrentIndex(other);
    QTest::mouseClick(form.findChild<QPushButton*>("CommandGo"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([] { return !Shell.MoveInProgress; }, 30000));
    flip.digitalCalls = mcapi->calls().filter("MCEnableDigitalIO");
    flip.crystalAfter = RealTime.CurrentCrystals[2];
}

}  // namespace

TEST(DcxMoveWindow, GoWithAnotherCrystalSetsTheCodeLinesThenStrobes) {
    QTemporaryDir home;
    const QString folder = home.filePath("dcx");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(1, folder, {}, error)) << error.toStdString();

    Flip flip;
    EXPECT_EQ(RunProgramInProcess(folder, [&] { FlipTheCrystalInTheMoveWindow(flip); }), 0);

    const std::string calls = flip.digitalCalls.join("; ").toStdString();
    // the strobe (line 11) goes on and off once, after every code line is set
    // (a list matches a pattern against each whole call)
    const QRegularExpression strobeOn("MCEnableDigitalIO \\d+ 11 1"),
        strobeOff("MCEnableDigitalIO \\d+ 11 0"), codeLine("MCEnableDigitalIO \\d+ 1[2-6] [01]");
    const qsizetype on = flip.digitalCalls.lastIndexOf(strobeOn);
    ASSERT_GE(on, 0) << calls;
    EXPECT_EQ(flip.digitalCalls.indexOf(strobeOn), on) << calls;
    EXPECT_GT(flip.digitalCalls.lastIndexOf(strobeOff), on) << calls;
    const qsizetype lastCode = flip.digitalCalls.lastIndexOf(codeLine);
    ASSERT_GE(lastCode, 0) << calls;
    EXPECT_LT(lastCode, on) << calls;
    EXPECT_EQ(flip.crystalAfter, flip.picked);
}

// Spectrometer 2 flips its crystal at 261, beyond its travel (60 to 260) and
// beyond the limit switch at 260.5; it starts in the middle of its travel.
// It runs fast (200 mm/s), so its flip move takes half a second.
namespace {

constexpr float kFlipPosition = 261.0f;
constexpr float kHighSwitch = 260.5f;

bool MakeFolderThatFlipsBeyondTheSwitch(const QString& folder, bool noLimitsChecking,
                                        QString& error) {
    if (!MakeProgramFolder(1, folder, {}, error)) return false;
    QString ini;
    const QString iniPath = ProgramFolderFile(folder, "TARNIVEX.INI");
    if (!ReadProgramFolderText(iniPath, ini, error)) return false;
    SetConfigurationKey(ini, "Software", "NoMotorPositionLimitsChecking",
                        noLimitsChecking ? "1" : "0");
    if (!WriteProgramFolderText(iniPath, ini, error)) return false;
    // scalers Fixed 1, Fixed 2, WDS 1..5; motors WDS 1..5, X, Y, Z, W
    return SetTableRows(ProgramFolderFile(folder, "SCALERS.DAT"), 7,
                        {{3, {"0", "0", "1", "2", "1", "1", "1"}},
                         {4, {"0", "0", "0", QString::number(kFlipPosition), "0", "0", "0"}}},
                        error) &&
           SetTableRows(ProgramFolderFile(folder, "MOTORS.DAT"), 9,
                        {{12, {"4000.0", "200000.0", "4000.0", "4000.0", "4000.0", "4000.0",
                               "4000.0", "4000.0", "4000.0"}}},
                        error);
}

struct LimitRun {
    QString picked;
    QString crystalAfter;
    float positionBefore = 0, positionAfter = 0;
    bool cupInBeforeGo = true, cupInAfter = false;
    QStringList messages;
    QStringList moves;
};

int16_t FaradayLine() {
    return DcxFaradayLine(DcxPC100, Settings.FaradayCupPresent);
}

void FlipPastTheLimitSwitch(LimitRun& run) {
    ASSERT_TRUE(PumpUntil([] { return ShownWindow("FormMAIN") && ShownWindow("FormCHART"); }, 30000));
    DialogService::instance().resetScripted();  // the messages are read back, not answered
    auto* mcapi = dynamic_cast<SimulatedMcapi*>(&MotionControllerLibrary());
    ASSERT_TRUE(mcapi) << "the folder names the simulated library";
    const auto axis = DcxAxisOfMotor(2);
    ASSERT_TRUE(axis);
    const double switchSteps =
        (kHighSwitch - RealTime.MotorPositionOffsets[2]) * Tables.MotorStepsPerUnit[2];
    mcapi->setLimitSwitches(axis->board, axis->module, -1e9, switchSteps);
    run.positionBefore = RealTime.MotorPositions[2];

    ShowMoveWindow();
    FormMOVE& form = MoveWindow();
    form.FormActivate();  // as the window's first activation runs it
    // the beam on the sample, as the person puts it there
    if (mcapi->output(0, FaradayLine()))
        QTest::mouseClick(form.findChild<QPushButton*>("CommandBeamOnOff"), Qt::LeftButton);
    run.cupInBeforeGo = mcapi->output(0, FaradayLine());
    mcapi->clearCalls();
    auto* crystals = form.findChild<QComboBox*>("ComboSpecCrystalPos_1");
    ASSERT_TRUE(crystals);
    const int other = crystals->currentIndex() == 0 ? 1 : 0;
    run.picked = crystals->itemText(other);
    crystals->setCurrentIndex(other);
    QTest::mouseClick(form.findChild<QPushButton*>("CommandGo"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([] { return !Shell.MoveInProgress; }, 30000));
    run.crystalAfter = RealTime.CurrentCrystals[2];
    run.positionAfter = RealTime.MotorPositions[2];
    run.cupInAfter = mcapi->output(0, FaradayLine());
    run.messages = ShownMessageLines();
    run.moves = mcapi->calls().filter("MCMoveRelative");
}

LimitRun RunTheFlip(bool noLimitsChecking) {
    QTemporaryDir home;
    const QString folder = home.filePath("dcx");
    QString error;
    LimitRun run;
    EXPECT_TRUE(MakeFolderThatFlipsBeyondTheSwitch(folder, noLimitsChecking, error))
        << error.toStdString();
    EXPECT_EQ(RunProgramInProcess(folder, [&] { FlipPastTheLimitSwitch(run); }), 0);
    return run;
}

}  // namespace

// With NoMotorPositionLimitsChecking the flip move passes the limit switch
// and the crystal change completes; the move back to the target is held to
// the switch again, and it is clear of it.
TEST(DcxMoveWindow, WithoutLimitChecksTheFlipPastTheLimitSwitchCompletes) {
    const LimitRun run = RunTheFlip(true);
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join("\n").toStdString();
    EXPECT_EQ(run.crystalAfter, run.picked);
    EXPECT_NEAR(run.positionAfter, run.positionBefore, 0.01);
    // out to the flip position and back
    const double out = (kFlipPosition - run.positionBefore) * 1000.0;
    ASSERT_GE(run.moves.size(), 2) << run.moves.join("; ").toStdString();
    EXPECT_TRUE(run.moves[0].endsWith(" " + QString::number(out)))
        << run.moves.join("; ").toStdString();
}

// With the check on (the default) the same flip stops at the switch: the
// message names the motor, the beam is off and the crystal stays.
TEST(DcxMoveWindow, WithLimitChecksTheFlipStopsAtTheLimitSwitchWithTheBeamOff) {
    const LimitRun run = RunTheFlip(false);
    EXPECT_FALSE(run.cupInBeforeGo) << "the beam is on the sample before the move";
    EXPECT_EQ(run.messages.join("\n").toStdString(),
              "ZylGetMotorStatus: Motor limit switch tripped on motor  2");
    EXPECT_TRUE(run.cupInAfter);
    EXPECT_NE(run.crystalAfter, run.picked);
}
