/*
 * Gives each demo-table test a fresh start. It resets program state, tables and log, points the
 * global Settings at the demo files with stage motors 6 to 9, and reads the crystal, element,
 * motor and scaler files in that order. Load fails the test when a reader sets Shell.ErrorFlag.
 * The dialog list is emptied last, so OnlyMessage sees only what the test itself shows.
 */
#pragma once
// The demo installation's reference tables (2 fixed and 5 tunable
// spectrometers on a 140 mm Rowland circle, 4 stage motors) and its x-ray line
// file, loaded by their readers.

#include <gtest/gtest.h>

#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "test_paths.h"

class DemoTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Tables = ReferenceTables{};
        Log = LogState{};
        const QString demo = SourceDir() + "/demo/";
        Settings.ApplicationDirectory = demo;
        Settings.CrystalsFile = demo + "CRYSTALS.DAT";
        Settings.ElementsFile = demo + "ELEMENTS.DAT";
        Settings.MotorsFile = demo + "MOTORS.DAT";
        Settings.ScalersFile = demo + "SCALERS.DAT";
        Settings.XLineFile = DemoBuildDir() + "/XLINE.DAT";
        Settings.NumberOfFixedSpecs = 2;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 4;
        Settings.XMotor = 6;
        Settings.YMotor = 7;
        Settings.ZMotor = 8;
        Settings.WMotor = 9;
        Load(InitCrystals, Settings.CrystalsFile);
        Load(InitElements, Settings.ElementsFile);
        Load(InitMotors, Settings.MotorsFile);
        Load(InitScalers, Settings.ScalersFile);
        Dialogs().shownMessages.clear();
    }

    static void Load(void (*reader)(FreeFormatReader&), const QString& path) {
        FreeFormatReader input = FreeFormatReader::fromFile(path);
        reader(input);
        // An ASSERT in this void helper returns only from Load, so SetUp still reads the remaining
        // files after a failed one.
        ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(path);
    }

    // The single message shown since the last clear.
    static const ShownMessage& OnlyMessage() {
        EXPECT_EQ(Dialogs().shownMessages.size(), 1);
        static const ShownMessage none;
        // With no message, a static empty one is returned so callers can still read its fields;
        // with several, the last is returned.
        return Dialogs().shownMessages.isEmpty() ? none : Dialogs().shownMessages.last();
    }
};
