// The move window of the program started on an Elionix folder (interface
// type 8 on the simulated libraries): picking another crystal and pressing Go
// changes the crystal through the library, with its Rowland circle.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/command_line.h"
#include "app/startup_wiring.h"
#include "folder_maker.h"
#include "interfaces/elionix/simulated_eliwds.h"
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

void ChangeTheCrystalInTheMoveWindow(QStringList& calls, QString& crystal) {
    ASSERT_TRUE(PumpUntil([] { return Shown("FormMAIN") && Shown("FormCHART"); }, 30000));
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
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("VELLOGRAPH_LOCK_FILE", home.filePath("vellograph.lock").toLocal8Bit());

    QStringList calls;
    QString crystal;
    QTimer::singleShot(0, [&] {
        ChangeTheCrystalInTheMoveWindow(calls, crystal);
        if (QWidget* move = Shown("FormMOVE")) move->close();
        if (QWidget* main = Shown("FormMAIN")) main->close();
    });
    CommandLine commandLine;
    commandLine.programDirectory = folder;
    EXPECT_EQ(RunProgram(commandLine), 0);
    DialogService::instance().resetScripted();
    EXPECT_TRUE(calls.contains("Wccr 2")) << calls.join("; ").toStdString();
    EXPECT_TRUE(calls.contains("Wrowl 200000")) << calls.join("; ").toStdString();
    EXPECT_EQ(crystal, "PET");
}
