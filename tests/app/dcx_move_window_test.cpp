// The move window of the program started on a DCX folder (interface type 1 on
// the simulated motion-controller library): picking another crystal for
// spectrometer 2 and pressing Go flips it through the digital lines, the code
// lines first and then the strobe, on and off.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/command_line.h"
#include "app/startup_wiring.h"
#include "folder_maker.h"
#include "interfaces/dcx/simulated_mcapi.h"
#include "motion/form_move.h"
#include "pump.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

QWidget* Shown(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

struct Flip {
    QString picked;
    QString crystalAfter;
    QStringList digitalCalls;
};

void FlipTheCrystalInTheMoveWindow(Flip& flip) {
    ASSERT_TRUE(PumpUntil([] { return Shown("FormMAIN") && Shown("FormCHART"); }, 30000));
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
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("VELLOGRAPH_LOCK_FILE", home.filePath("vellograph.lock").toLocal8Bit());

    Flip flip;
    QTimer::singleShot(0, [&] {
        FlipTheCrystalInTheMoveWindow(flip);
        if (QWidget* move = Shown("FormMOVE")) move->close();
        if (QWidget* main = Shown("FormMAIN")) main->close();
    });
    CommandLine commandLine;
    commandLine.programDirectory = folder;
    EXPECT_EQ(RunProgram(commandLine), 0);
    DialogService::instance().resetScripted();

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
