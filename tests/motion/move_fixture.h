#pragma once
// The demo installation (2 fixed and 5 tunable spectrometers, a four-axis
// stage: X 6, Y 7, Z 8, W 9) on the simulated instrument, with its shared
// files in a temporary program folder, the manual clock and the count and
// position noise off. The motors start at mid-range, every spectrometer on
// its first crystal, as on a first start.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/demo/demo_state.h"
#include "interfaces/register_drivers.h"
#include "motion/move_engine.h"
#include "motion/move_state.h"
#include "realtime/current_positions_file.h"
#include "realtime/element_setup_file.h"
#include "realtime/interface_registry.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "test_paths.h"

inline constexpr int16_t kX = 6, kY = 7, kZ = 8, kW = 9;

class MoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder.isValid());
        Tables = ReferenceTables{};
        RealTime = RealTimeState{};
        Demo = DemoState{};
        Move = MoveRequestState{};
        Log = LogState{};
        ElementSetupData = ElementSetup{};
        const QString demo = SourceDir() + "/demo/";
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.UserDataDirectory = folder.path();
        Settings.ProcessFlagsFile = folder.filePath("PROCESS.DAT");
        Settings.CrystalsFile = demo + "CRYSTALS.DAT";
        Settings.ElementsFile = demo + "ELEMENTS.DAT";
        Settings.MotorsFile = demo + "MOTORS.DAT";
        Settings.ScalersFile = demo + "SCALERS.DAT";
        Settings.XLineFile = DemoBuildDir() + "/XLINE.DAT";
        Settings.NumberOfFixedSpecs = 2;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 4;
        Settings.XMotor = kX;
        Settings.YMotor = kY;
        Settings.ZMotor = kZ;
        Settings.WMotor = kW;
        Settings.RealTimeInterval = 0.2f;
        Settings.FaradayCupPresent = true;
        Settings.DefaultBlankBeamFlag = true;
        Settings.StageBitMapCount = 2;
        Load(InitCrystals, Settings.CrystalsFile);
        Load(InitElements, Settings.ElementsFile);
        Load(InitMotors, Settings.MotorsFile);
        Load(InitScalers, Settings.ScalersFile);

        RecalbLoadCrystalMotorPositions();  // no file: mid-range, first crystals
        ResetInterfaceDrivers();
        RegisterInterfaceDrivers();
        Clock::useManual(1.0e9);
        Clock::setAdvancePerRead(0.05);
        Settings.InterfaceType = 0;
        Shell.InterfaceReady = true;
        RealTimeInitInterface();
        ASSERT_FALSE(Shell.ErrorFlag);
        Demo.DemoNoiseEnabled = false;
        Dialogs().resetScripted();
    }

    void TearDown() override { Clock::useSystem(); }

    static void Load(void (*reader)(FreeFormatReader&), const QString& path) {
        FreeFormatReader input = FreeFormatReader::fromFile(path);
        reader(input);
        ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(path);
    }

    // Runs the real-time timer's move step (a failure ends the request, as the
    // main window's timer does) until the request has ended; fails the test
    // when it runs longer than `maxTicks`. Returns the number of ticks.
    int RunMoveToEnd(int maxTicks = 2000) {
        for (int tick = 1; tick <= maxTicks; ++tick) {
            if (!Shell.MoveInProgress) return tick - 1;
            MoveDoMove();
            if (Shell.ErrorFlag) MoveStop();
        }
        ADD_FAILURE() << "the move did not end within " << maxTicks << " ticks";
        return maxTicks;
    }

    QString messagesText() const {
        QStringList texts;
        for (const ShownMessage& m : Dialogs().shownMessages) texts << m.title + ": " + m.text;
        return texts.join("\n");
    }

    QTemporaryDir folder;
};
