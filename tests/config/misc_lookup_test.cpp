/*
 * Tests the per-scaler name lookups, the crystal parameter lookup and the motor travel check
 * against small hand-built tables. The fixture fills the same global Tables and Settings that the
 * functions read, and `ResetProgramState` clears the shell and dialog state first. Each test
 * drives the functions directly and then reads `Shell.ErrorFlag` and the recorded dialog messages
 * to see how a call ended.
 */
#include "config/misc_lookup.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/settings.h"
#include "config/tables.h"
#include "test_support.h"

namespace {

// Two fixed and two tunable spectrometers, two stage motors.
class MiscLookupTest : public ::testing::Test {
  protected:
    // Four scalers are configured, two fixed and two tunable, so only scaler numbers 1 to 4 are
    // accepted by the lookups.
    void SetUp() override {
        ResetProgramState();
        Tables = ReferenceTables{};
        Settings.NumberOfFixedSpecs = 2;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 2;
        Settings.CrystalsFile = "/opt/vellograph/CRYSTALS.DAT";

        // A count of 3 means only positions 1 to 3 are searched, so "TAP" at position 4 is out of
        // reach, and position 0 is never searched.
        Tables.NumberOfCrystals[3] = 3;
        Tables.ScalerCrystalNames[3] = {"", "LIF", " PET ", "lif", "TAP", "", ""};
        Tables.NumberOfSlitSizes[4] = 2;
        Tables.SlitSizeNames[4][1] = "Narrow";
        Tables.SlitSizeNames[4][2] = "Wide";
        Tables.SlitSizeNames[4][3] = "Extra";
        Tables.NumberOfSlitPositions[1] = 1;
        Tables.SlitPositionNames[1][1] = "Left";
        Tables.NumberOfDetectorModes[2] = 2;
        Tables.DetectorModeNames[2][1] = "Flow";
        Tables.DetectorModeNames[2][2] = "Sealed";

        // Library rows 1 and 3 are filled and row 2 is left empty; row 3 has a leading blank, so a
        // match on it needs the stored name trimmed.
        Tables.CrystalNames[1] = "LIF";
        Tables.Crystal2d[1] = 4.0267f;
        Tables.CrystalK[1] = 0.00014f;
        Tables.CrystalDescriptions[1] = "Fe";
        Tables.CrystalLineSymbols[1] = "ka";
        Tables.CrystalNames[3] = " PET";
        Tables.Crystal2d[3] = 8.742f;
        Tables.CrystalK[3] = 0.000144f;
        Tables.CrystalDescriptions[3] = "Si";
        Tables.CrystalLineSymbols[3] = "ka";

        // Motors 1 and 2 travel from 20000 to 90000 and motors 3 and 4 from -10000 to 10000.
        for (int m = 1; m <= 4; ++m) {
            Tables.MotorLowLimits[m] = m <= 2 ? 20000.0f : -10000.0f;
            Tables.MotorHighLimits[m] = m <= 2 ? 90000.0f : 10000.0f;
        }
    }
    // Later tests must not see this fixture's entries in the shared tables.
    void TearDown() override { Tables = ReferenceTables{}; }
};

using ScalerLookup = std::function<int16_t(int16_t, const QString&)>;

// The name is used both in failure traces and as the dialog title that the error message is
// expected to carry.
struct NamedLookup {
    const char* name;
    ScalerLookup lookup;
};

const NamedLookup kLookups[] = {
    {"MiscGetCrystalIndex", MiscGetCrystalIndex},
    {"MiscGetSlitSizeIndex", MiscGetSlitSizeIndex},
    {"MiscGetSlitPositionIndex", MiscGetSlitPositionIndex},
    {"MiscGetDetectorModeIndex", MiscGetDetectorModeIndex},
};

}  // namespace

// The comparison ignores case and surrounding blanks. For example, " wide " matches "Wide" at
// position 2, and "LiF" matches both "LIF" at 1 and "lif" at 3, returning 3.
TEST_F(MiscLookupTest, ScalerLookupsFindTheLastMatchingPositionOfTheCountedPart) {
    struct Case {
        ScalerLookup lookup;
        int16_t scaler;
        const char* name;
        int16_t index;
    };
    const Case cases[] = {
        {MiscGetCrystalIndex, 3, "LiF", 3},  // at 1 and 3: the last counts
        {MiscGetCrystalIndex, 3, "pet", 2},
        {MiscGetCrystalIndex, 3, "TAP", 0},  // only beyond NumberOfCrystals
        {MiscGetCrystalIndex, 4, "LiF", 0},  // another scaler
        {MiscGetSlitSizeIndex, 4, " wide ", 2},
        {MiscGetSlitSizeIndex, 4, "Extra", 0},
        {MiscGetSlitPositionIndex, 1, "LEFT", 1},
        {MiscGetDetectorModeIndex, 2, "sealed", 2},
        {MiscGetDetectorModeIndex, 2, "Flow ", 1},
    };
    for (const Case& c : cases) {
        // The flag is set before each call, so a pass proves that a successful lookup clears it.
        Shell.ErrorFlag = true;
        EXPECT_EQ(c.lookup(c.scaler, c.name), c.index) << c.scaler << " " << c.name;
        EXPECT_FALSE(Shell.ErrorFlag) << c.name;
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// With four scalers, 0 and negative numbers fall below the range and 5 or more fall above it. Each
// refusal returns 0, sets the flag and shows one exclamation message titled with the function's
// name.
TEST_F(MiscLookupTest, ScalerLookupsRefuseAScalerOutsideTheConfiguredOnes) {
    const int16_t badScalers[] = {0, -1, 5, 10, 32767};
    for (const NamedLookup& l : kLookups) {
        for (int16_t scaler : badScalers) {
            // The messages are cleared on every pass so that the check expecting exactly one
            // message counts only this call.
            Dialogs().shownMessages.clear();
            Shell.ErrorFlag = false;
            EXPECT_EQ(l.lookup(scaler, "LiF"), 0) << l.name << " " << scaler;
            EXPECT_TRUE(Shell.ErrorFlag) << l.name << " " << scaler;
            ASSERT_EQ(Dialogs().shownMessages.size(), 1) << l.name << " " << scaler;
            EXPECT_EQ(Dialogs().shownMessages[0].text, "Invalid scaler number");
            EXPECT_EQ(Dialogs().shownMessages[0].title, l.name);
            EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
        }
    }
}

// `ScalerCrystalNames[3]` holds seven entries, so a count of 300 is cut to 6. The name at position
// 6 is still found, and an absent name returns 0 rather than reading further.
TEST_F(MiscLookupTest, ACountBeyondTheTableIsCutToIt) {
    Tables.NumberOfCrystals[3] = 300;  // a damaged table must not be read past its end
    Tables.ScalerCrystalNames[3][6] = "LDE1";
    EXPECT_EQ(MiscGetCrystalIndex(3, "LDE1"), 6);
    EXPECT_EQ(MiscGetCrystalIndex(3, "none"), 0);
}

// "pet" finds library row 3, whose name is " PET", so the library names are also compared without
// case and blanks.
TEST_F(MiscLookupTest, CrystalParametersComeFromTheLibraryRow) {
    float twoD = 0, k = 0;
    QString description, lineSymbol;
    Shell.ErrorFlag = true;
    MiscGetCrystalParameters("pet", twoD, k, description, lineSymbol);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(twoD, 8.742f);
    EXPECT_EQ(k, 0.000144f);
    EXPECT_EQ(description, "Si");
    EXPECT_EQ(lineSymbol, "ka");
}

// The message names the crystals file taken from Settings.
TEST_F(MiscLookupTest, AnUnknownCrystalIsReportedAndLeavesTheOutputs) {
    float twoD = 1.5f, k = 2.5f;
    QString description = "before", lineSymbol = "la";
    MiscGetCrystalParameters("TAP", twoD, k, description, lineSymbol);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(twoD, 1.5f);
    EXPECT_EQ(k, 2.5f);
    EXPECT_EQ(description, "before");
    EXPECT_EQ(lineSymbol, "la");
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Crystal name not found in crystal list from /opt/vellograph/CRYSTALS.DAT");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscGetCrystalParameters");
}

TEST_F(MiscLookupTest, MotorInBoundsTestsTheTravelLimits) {
    struct Case {
        int16_t motor;
        float position;
        bool skip;
        bool inBounds;
        bool invalid;
    };
    const Case cases[] = {
        {1, 50000, false, true, false},
        {1, 20000, false, true, false},  // the limits belong to the travel
        {1, 90000, false, true, false},
        {1, 19999.5f, false, false, false},
        {2, 90000.01f, false, false, false},
        {3, -10001, false, false, false},
        {4, 0, false, true, false},
        {3, 50000, true, true, false},  // the check is off for this motor
        {0, 1e9f, false, true, false},  // no motor
        {5, 0, false, true, true},      // beyond the configured motors
        {-1, 0, false, true, true},
        {14, 0, false, true, true},  // beyond every table
        {13, 0, true, true, false},
    };
    for (const Case& c : cases) {
        Tables.MotorSkipBoundsCheck = {};
        // The guard keeps the table write in range for the cases of -1 and 14.
        if (c.motor >= 1 && c.motor <= MaxMotors) Tables.MotorSkipBoundsCheck[c.motor] = c.skip;
        Dialogs().shownMessages.clear();
        // The flag starts opposite to the expected result, so each case shows that the call both
        // sets the flag and clears it.
        Shell.ErrorFlag = !c.invalid;
        EXPECT_EQ(MiscMotorInBounds(c.motor, c.position), c.inBounds)
            << c.motor << " " << c.position;
        EXPECT_EQ(Shell.ErrorFlag, c.invalid) << c.motor;
        if (c.invalid) {
            ASSERT_EQ(Dialogs().shownMessages.size(), 1);
            EXPECT_EQ(Dialogs().shownMessages[0].text, "Invalid motor number");
            EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscMotorInBounds");
        } else {
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
        }
    }
}
