// TARNIVEX.COR and TARNIVEX.ELM: their exact text, the round trip, the
// defaults of a first start, damaged files and failed writes.

#include "realtime/current_positions_file.h"
#include "realtime/element_setup_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "config/settings.h"
#include "config/tables.h"
#include "realtime/realtime_state.h"
#include "test_support.h"

namespace {

// Two tunable spectrometers, two stage motors (X 3, Y 4) and one fixed
// spectrometer; or with `withHolder` four stage motors, W being motor 6.
class PositionFilesTest : public ::testing::Test {
  protected:
    // Resets every shared global before each test and points ApplicationDirectory at the temporary
    // folder, with a trailing slash, so both files are written there. Motors 1 and 2 are the
    // tunable spectrometers, and 3 to 6 are X, Y, Z and W.
    void SetUp() override {
        ResetProgramState();
        RealTime = RealTimeState{};
        Tables = ReferenceTables{};
        ElementSetupData = ElementSetup{};
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 2;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.WMotor = 6;
        // The limits are indexed by motor number, and index 0 is unused. The midpoints are 160 for
        // motors 1 and 2, 0 for X and Y, 5 for Z, and 2.5 for W.
        const float low[] = {0, 60, 60, -25000, -25000, 0, 1};
        const float high[] = {0, 260, 260, 25000, 25000, 10, 4};
        for (int m = 1; m <= 6; ++m) {
            Tables.MotorLowLimits[m] = low[m];
            Tables.MotorHighLimits[m] = high[m];
        }
        // Scaler 1 is the fixed spectrometer and scalers 2 and 3 are the tunable ones, so tunable
        // spectrometer n uses scaler n+1. The first crystal of each scaler is set here.
        Tables.ScalerCrystalNames[1][1] = "LIF";
        Tables.ScalerCrystalNames[2][1] = "PET";
        Tables.ScalerCrystalNames[3][1] = "TAP";
        Tables.FixedElementSymbols[1] = "Fe";
        Tables.FixedXraySymbols[1] = "ka";
    }

    QString cor() const { return folder.filePath("TARNIVEX.COR"); }
    QString elm() const { return folder.filePath("TARNIVEX.ELM"); }
    // Returns the most recent dialog, so callers check the message count first.
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }

    QTemporaryDir folder;
};

// Three scaler lines come first, then two channel lines. The updates must copy the channel lines
// byte for byte, including spellings such as -1.5E-05.
const QByteArray kElementFile =
    " 1 \"Fe\"\"ka\"\"LIF\"\r\n"
    " 2 \"Si\"\"ka\"\"PET\"\r\n"
    " 3 \"O\"\"ka\"\"TAP\"\r\n"
    " 2  1 \"Si\"\"ka\"\"PET\" 77.123  76.5 -1.5E-05 \r\n"
    " 3  2 \"O\"\"ka\"\"LDE1\" 120  119  121 \r\n";

}  // namespace

// Mode 2 writes the file and mode 1 reads it back. The file holds the positions of motors 1 to 4,
// then their offsets, one per line, then the two tunable crystals in quotes. Positive numbers get
// a leading space, negative ones none, and 0.5 is written as .5.
TEST_F(PositionFilesTest, TheCurrentPositionsFileHoldsPositionsOffsetsAndCrystals) {
    const float positions[] = {0, 151.25f, 60, -1234.5f, 0.5f};
    const float offsets[] = {0, 0, 0, 12, -3};
    for (int m = 1; m <= 4; ++m) {
        RealTime.MotorPositions[m] = positions[m];
        RealTime.MotorPositionOffsets[m] = offsets[m];
    }
    RealTime.CurrentCrystals[1] = "LIF";
    RealTime.CurrentCrystals[2] = "PC1";
    RecalbGetSetCrystalMotorPositions(2);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ReadFile(cor()),
              " 151.25 \r\n 60 \r\n-1234.5 \r\n .5 \r\n"
              " 0 \r\n 0 \r\n 12 \r\n-3 \r\n"
              "\"LIF\"\r\n\"PC1\"\r\n");

    // Clears the state so that every value checked below must come from the file.
    RealTime = RealTimeState{};
    RecalbGetSetCrystalMotorPositions(1);
    ASSERT_FALSE(Shell.ErrorFlag);
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(RealTime.MotorPositions[m], positions[m]);
        EXPECT_EQ(RealTime.MotorPositionOffsets[m], offsets[m]);
    }
    EXPECT_EQ(RealTime.CurrentCrystals[2], "PC1");
}

// Each value is written and read back, and EXPECT_FLOAT_EQ allows a few units in the last place.
// Writing through RecalbGetSetCrystalMotorPositions(2) makes no limit check, so even 1.0e7 goes
// through.
TEST_F(PositionFilesTest, SevenSignificantDigitsReadBackToTheSameValue) {
    const float values[] = {259.9999f, 0.0001234567f, -24999.99f, 1.0e7f, 3.3333333f};
    for (float value : values) {
        RealTime.MotorPositions[1] = value;
        RecalbGetSetCrystalMotorPositions(2);
        RealTime.MotorPositions[1] = 0;
        RecalbGetSetCrystalMotorPositions(1);
        EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], value);
    }
}

TEST_F(PositionFilesTest, AFirstStartPutsEveryMotorMidRangeAndEverySpectrometerOnItsFirstCrystal) {
    // Four stage motors bring Z (motor 5) and W (motor 6) into play.
    Settings.NumberOfStageMotors = 4;
    // The new folder has no TARNIVEX.COR, so the defaults apply with no message. Motor 1 goes to
    // (60+260)/2 = 160, X to 0 and Z to 5. The spectrometers take the first crystals of scalers 2
    // and 3, PET and TAP.
    RecalbLoadCrystalMotorPositions();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_EQ(RealTime.MotorPositions[1], 160);
    EXPECT_EQ(RealTime.MotorPositions[3], 0);
    EXPECT_EQ(RealTime.MotorPositions[5], 5);
    EXPECT_EQ(RealTime.MotorPositions[6], 2) << "the holder on a whole index position";
    EXPECT_EQ(RealTime.MotorPositionOffsets[6], 2.5f);
    EXPECT_EQ(RealTime.CurrentCrystals[1], "PET");
    EXPECT_EQ(RealTime.CurrentCrystals[2], "TAP");
}

// A damaged file gives one critical message but leaves ErrorFlag clear, so the start continues.
// Setting motor 1 to 222 beforehand proves that the 160 afterwards comes from the defaults.
TEST_F(PositionFilesTest, ADamagedPositionsFileIsReportedAndTheDefaultsApply) {
    struct Damage {
        const char* name;
        QByteArray bytes;
    };
    const Damage damages[] = {
        {"cut short", " 100 \r\n 100 \r\n"},
        {"text in a number",
         " 100 \r\n LIF \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n\"A\"\r\n\"B\"\r\n"},
        {"garbage", QByteArray("\x01\x02\"\xff\xfe", 5)},
        {"a number beyond a float", "1e99 0 0 0 0 0 0 0 \"A\" \"B\""},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Clears the messages for each case, so the single expected message belongs to that case.
        Dialogs().shownMessages.clear();
        RealTime.MotorPositions[1] = 222;
        WriteFile(cor(), damage.bytes);
        RecalbLoadCrystalMotorPositions();
        EXPECT_FALSE(Shell.ErrorFlag) << "the start goes on";
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(lastMessage().title, "RecalbGetSetCrystalMotorPositions");
        EXPECT_EQ(lastMessage().buttons, MsgBox::Critical);
        EXPECT_EQ(RealTime.MotorPositions[1], 160);
        EXPECT_EQ(RealTime.CurrentCrystals[1], "PET");
    }
}

TEST_F(PositionFilesTest, SavingAsksAboutAPositionBeyondTheLimits) {
    // Putting every motor at its low limit leaves motor 2, at 261 against a high limit of 260, as
    // the only one out of range.
    for (int m = 1; m <= 4; ++m) RealTime.MotorPositions[m] = Tables.MotorLowLimits[m];
    // If the file still reads "old" afterwards, the refused save did not touch it.
    WriteFile(cor(), "old");
    RealTime.MotorPositions[2] = 261;
    Dialogs().messageAnswers = {MsgBox::No};
    RecalbSaveCrystalMotorPositions();
    EXPECT_EQ(lastMessage().text,
              "Motor  2 position:  261 is out of range, are you sure you want to save the motor "
              "positions to the TARNIVEX.COR file?");
    // DefaultButton2 makes No the default answer to the question.
    EXPECT_EQ(lastMessage().buttons, MsgBox::YesNo | MsgBox::Question | MsgBox::DefaultButton2);
    EXPECT_EQ(ReadFile(cor()), "old");

    Dialogs().messageAnswers = {MsgBox::Yes};
    RecalbSaveCrystalMotorPositions();
    EXPECT_TRUE(ReadFile(cor()).startsWith(" 60 \r\n 261 \r\n"));
}

// Both writes are expected to fail inside the block and set ErrorFlag. Afterwards the old COR and
// ELM bytes must be unchanged, and no temporary file may be left in the folder.
TEST_F(PositionFilesTest, AFailedWriteLeavesThePreviousFiles) {
    WriteFile(cor(), " 1 \r\n");
    WriteFile(elm(), kElementFile);
    {
        FileSizeLimit limit(16);
        RecalbGetSetCrystalMotorPositions(2);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(lastMessage().title, "RecalbGetSetCrystalMotorPositions");
        // LIF differs from the PET on scaler 2 in the file, so the update has a real change to
        // write.
        RealTime.CurrentCrystals[1] = "LIF";
        RecalbUpdateCrystalPositionsOnly();
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(lastMessage().title, "RecalbUpdateCrystalPositionsOnly");
    }
    EXPECT_EQ(ReadFile(cor()), " 1 \r\n");
    EXPECT_EQ(ReadFile(elm()), kElementFile);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{"TARNIVEX.COR", "TARNIVEX.ELM"}));
}

TEST_F(PositionFilesTest, AMoveRewritesOnlyTheTunableSpectrometersCrystals) {
    WriteFile(elm(), kElementFile);
    RealTime.CurrentCrystals[1] = "LIF";
    RealTime.CurrentCrystals[2] = "TAP";
    RecalbUpdateCrystalPositionsOnly();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ReadFile(elm()),
              " 1 \"Fe\"\"ka\"\"LIF\"\r\n"
              " 2 \"Si\"\"ka\"\"LIF\"\r\n"
              " 3 \"O\"\"ka\"\"TAP\"\r\n"
              " 2  1 \"Si\"\"ka\"\"PET\" 77.123  76.5 -1.5E-05 \r\n"
              " 3  2 \"O\"\"ka\"\"LDE1\" 120  119  121 \r\n");
    // The update also reads the file's two channel lines into ElementSetupData.
    EXPECT_EQ(ElementSetupData.Channels.size(), 2u);
}

// With no file, the fixed scaler line is built from FixedElementSymbols, FixedXraySymbols and its
// first crystal. The tunable lines get two-space symbols and the current crystals.
TEST_F(PositionFilesTest, WithoutAnElementFileTheFixedScalersAreFilledIn) {
    RealTime.CurrentCrystals[1] = "PET";
    RealTime.CurrentCrystals[2] = "TAP";
    RecalbUpdateCrystalPositionsOnly();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ReadFile(elm()),
              " 1 \"Fe\"\"ka\"\"LIF\"\r\n"
              " 2 \"  \"\"  \"\"PET\"\r\n"
              " 3 \"  \"\"  \"\"TAP\"\r\n");
}

// Each damaged file sets ErrorFlag and gives one message. The file is moved byte for byte to the
// ".unreadable" name, so that no ELM file is left at its path.
TEST_F(PositionFilesTest, ADamagedElementFileIsReportedAndKeptBeside) {
    struct Damage {
        const char* name;
        QByteArray bytes;
    };
    const Damage damages[] = {
        {"cut short", " 1 \"Fe\"\"ka\"\"LIF\"\r\n 2 \"Si\""},
        {"text for a scaler number", " 1 \"Fe\"\"ka\"\"LIF\"\r\nSi \"ka\"\"PET\"\r\n"},
        {"a channel line cut short", kElementFile + " 3  2 \"O\"\"ka\"\r\n"},
        {"unclosed quote", " 1 \"Fe\r\n"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Dialogs().shownMessages.clear();
        WriteFile(elm(), damage.bytes);
        RecalbUpdateCrystalPositionsOnly();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(lastMessage().title, "RecalbGetDataFromFile");
        EXPECT_FALSE(QFile::exists(elm()));
        // the sibling's lines are not lost: the file is kept under another name
        EXPECT_EQ(ReadFile(elm() + ".unreadable"), damage.bytes);

        // the next update starts from the defaults
        RecalbUpdateCrystalPositionsOnly();
        // Once the damaged file has moved aside, the next update succeeds and rebuilds the file
        // from the defaults, starting with the fixed scaler line.
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_TRUE(ReadFile(elm()).startsWith(" 1 \"Fe\"\"ka\"\"LIF\"\r\n"));
    }
}
