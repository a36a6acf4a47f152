// The move window of the program started on an Elionix folder (interface
// type 8 on the simulated libraries): picking another crystal and pressing Go
// changes the crystal through the library, with its Rowland circle.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "folder_maker.h"
#include "interfaces/elionix/simulated_eliwds.h"
#include "motion/form_move.h"
#include "program_in_process.h"
#include "pump.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

void ChangeTheCrystalInTheMoveWindow(QStringList& calls, QString& crystal) {
    ASSERT_TRUE(PumpUntil([] { return ShownWindow("FormMAIN") && ShownWindow("FormCHART"); }, 30000));
    auto* eliwds = dynamic_cast<SimulatedEliwds*>(&Eliwds());
    ASSERT_TRUE(eliwds) << "the folder names the simulated library";
    eliwds->clearCalls();
    ShowMoveWindow();
    FormMOVE& form = MoveWindow();
    form.FormActivate();  // as the window's first activation runs it
    auto* crystals = form.findChild<QComboBox*>("ComboSpecCrystalPos_0");
    ASSERT_TRUE(crystals);
    ASSERT_EQ(crystals->currentText(), "LIF");
    crystals->setCurrentIndex(crystals->findText("PET"));
    QTest::mouseClick(form.findChild<QPushButton*>("CommandGo"), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([] { return !Shell.MoveInProgress; }, 30000));
    calls = eliwds->calls();
    crystal = RealTime.CurrentCrystals[1];
}

}  // namespace

TEST(ElionixMoveWindow, GoWithAnotherCrystalChangesItThroughTheLibrary) {
    QTemporaryDir home;
    const QString folder = home.filePath("elionix");
    QString error;
    ASSERT_TRUE(MakeProgramFolder(8, folder, {}, error)) << error.toStdString();

    QStringList calls;
    QString crystal;
    EXPECT_EQ(RunProgramInProcess(folder, [&] { ChangeTheCrystalInTheMoveWindow(calls, crystal); }),
              0);
    EXPECT_TRUE(calls.contains("Wccr 2")) << calls.join("; ").toStdString();
    EXPECT_TRUE(calls.contains("Wrowl 200000")) << calls.join("; ").toStdString();
    EXPECT_EQ(crystal, "PET");
}
