/*
 * Builds reference table files for the table readers, plus a fixture that points the program's
 * settings at a temporary folder. TableFile holds rows of items, each row with a trailing quoted
 * comment, and renders them as CR LF text; item and with let a test change one cell. The Small*
 * builders produce tables whose column counts match the spectrometer and motor counts SetUp stores
 * in Settings. Read writes bytes to a path, clears the recorded dialogs and runs a reader on a
 * FreeFormatReader opened on that file, so the messages seen afterwards come from that read alone.
 */
#pragma once
// Reference tables for a small instrument (1 fixed and 2 tunable
// spectrometers, 4 stage motors: motors 1, 2 are spectrometers, 3..6 are X, Y,
// Z, W; scaler 1 is fixed, scalers 2, 3 are the tunable spectrometers), built
// row by row so that a test can break any one item, and the readers run on
// them the way InitData runs them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "test_paths.h"

// A table file: rows of items, each row ending with its comment item.
class TableFile {
  public:
    // Returns *this so rows can be chained. A row's comment defaults to the word "comment".
    TableFile& add(const QStringList& items, const QString& comment = "comment") {
        rows_.push_back(items);
        comments_.push_back(comment);
        return *this;
    }
    // The item of `row` (from 1) for motor or scaler `column` (from 1).
    QString& item(int row, int column) { return rows_.at(row - 1)[column - 1]; }
    // Changes a copy and leaves this table untouched, so one builder result can serve many cases.
    TableFile with(int row, int column, const QString& value) const {
        TableFile copy = *this;
        copy.item(row, column) = value;
        return copy;
    }
    int rows() const { return static_cast<int>(rows_.size()); }
    QByteArray bytes() const {
        QByteArray text;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            // Items are joined by two blanks, then three blanks and the quoted comment end the row
            // with CR LF. toLatin1 keeps one byte per character.
            text += rows_[r].join("  ").toLatin1() + "   \"" + comments_[r].toLatin1() + "\"\r\n";
        }
        return text;
    }

  private:
    std::vector<QStringList> rows_;
    QStringList comments_;
};

// For example, Repeat("2", 3) gives three items "2", for rows whose value is the same in every
// column.
inline QStringList Repeat(const QString& value, int count) {
    QStringList items;
    for (int i = 0; i < count; ++i) items << value;
    return items;
}

// The demo program folder's copy of a file.
inline QByteArray DemoFile(const QString& name) {
    return ReadFile(SourceDir() + "/demo/" + name);
}

// Three crystal rows of name, 2d, K, element symbol and x-ray symbol. The readers store them as
// CrystalNames, Crystal2d, CrystalK and CrystalDescriptions.
inline QByteArray SmallCrystalsText() {
    return "\"LIF\"  4.0267  0.000054  \"Fe\"  \"ka\"\r\n"
           "\"PET\"  8.742   0.00016   \"Ti\"  \"ka\"\r\n"
           "\"TAP\"  25.757  0.0019    \"Si\"  \"ka\"\r\n";
}

// Nineteen rows of six columns, one column per motor: columns 1 and 2 are the spectrometer motors
// and columns 3 to 6 are X, Y, Z and W. The tests address rows by their place here, for example
// row 18 for tolerances and row 19 for park positions.
inline TableFile SmallMotorsTable() {
    TableFile t;
    t.add({"\"WDS 1\"", "\"WDS 2\"", "\"X\"", "\"Y\"", "\"Z\"", "\"W\""}, "Motor Labels")
        .add({"60", "60", "0", "0", "0", "1"}, "Low Limits")
        .add({"260", "260", "100", "100", "10", "4"}, "High Limits")
        .add(Repeat("1000", 6), "Steps Per Unit")
        .add({"0.0919893", "0.0919893", "1", "1", "1", "1"}, "Unit Factors")
        .add(Repeat("2", 6), "Deadband Steps")
        .add({"1000", "-1000", "500", "500", "500", "0"}, "Backlash")
        .add(Repeat("2.0", 6), "DCX 1")
        .add(Repeat("0.05", 6), "DCX 2")
        .add(Repeat("30", 6), "DCX 3")
        .add(Repeat("1024", 6), "DCX 4")
        .add(Repeat("20000", 6), "DCX 5")
        .add(Repeat("4000", 6), "DCX 6")
        .add(Repeat("20000", 6), "DCX 7")
        .add({"7", "11", "7", "7", "7", "7"}, "DCX Module Types")
        .add(Repeat("1", 6), "Joystick 1")
        .add(Repeat("10", 6), "Joystick 2")
        .add({"0.0002", "0.0002", "0.0005", "0.0005", "0.0005", "0.5"}, "Tolerances")
        .add({"160", "160", "50", "50", "5", "1"}, "Park Positions");
    return t;
}

// Thirty-five rows of three columns: column 1 is the fixed spectrometer and columns 2 and 3 the
// tunable ones. Rows 7 to 12 hold crystal positions 1 to 6.
inline TableFile SmallScalersTable() {
    TableFile t;
    t.add({"\"Fixed\"", "\"WDS 1\"", "\"WDS 2\""}, "Scaler Labels")
        .add({"\"Si\"", "\"\"", "\"\""}, "Fixed Element Symbols")
        .add({"\"ka\"", "\"\"", "\"\""}, "Fixed Xray Symbols")
        .add({"0", "1", "2"}, "Crystal Flip Flags")
        .add({"0", "0", "150"}, "Crystal Flip Positions")
        .add({"1", "2", "2"}, "Number Of Crystals")
        .add({"\"TAP\"", "\"LIF\"", "\"PET\""}, "Crystal 1")
        .add({"\"\"", "\"PET\"", "\"TAP\""}, "Crystal 2");
    // The four empty crystal rows fill positions 3 to 6, so row 13 holds the deadtimes as the
    // tests expect.
    for (int position = 3; position <= 6; ++position) t.add(Repeat("\"\"", 3), "Crystal");
    // The fixed column has 0 for every scan and peaking row.
    t.add(Repeat("3", 3), "Deadtimes")
        .add({"0", "100", "100"}, "Scan 1")
        .add({"0", "100", "100"}, "Scan 2")
        .add({"0", "100", "100"}, "Scan 3")
        .add({"0", "100", "100"}, "Scan Points")
        .add({"0", "20", "20"}, "Peaking Points")
        .add({"0", "0.2", "0.2"}, "Peaking Start Sizes")
        .add({"0", "0.02", "0.02"}, "Peaking Stop Sizes")
        .add({"0", "10", "10"}, "Row 21")
        .add({"0", "20", "20"}, "Row 22")
        .add({"0", "60", "60"}, "Row 23")
        .add(Repeat("0.5", 3), "Baselines")
        .add(Repeat("9", 3), "Windows")
        .add(Repeat("32", 3), "Gains")
        .add(Repeat("1700", 3), "Biases")
        .add(Repeat("1", 3), "Baseline Factors")
        .add(Repeat("1", 3), "Window Factors")
        .add(Repeat("1", 3), "Gain Factors")
        .add(Repeat("1", 3), "Bias Factors")
        .add(Repeat("140", 3), "Rowland Positions")
        .add(Repeat("2", 3), "Flip Delays")
        .add(Repeat("400", 3), "Row 34")
        .add(Repeat("3", 3), "SX50 Deadtime Codes");
    return t;
}

inline TableFile SmallDetectorsTable() {
    TableFile t;
    t.add({"\"Fixed\"", "\"WDS 1\"", "\"WDS 2\""}, "Scaler Labels");
    // Four blocks of thirteen rows fill rows 2 to 53, each block a count followed by twelve names.
    // The counts therefore sit on rows 2, 15, 28 and 41.
    for (int group = 0; group < 4; ++group) {
        t.add(Repeat("0", 3), "Count");
        for (int n = 1; n <= 12; ++n) t.add(Repeat("\"\"", 3), "Names");
    }
    // The loop bounds only name the rows each loop fills: 54 to 57, 58 to 65 and 66 to 69.
    for (int r = 54; r <= 57; ++r) t.add(Repeat("0", 3), "Exchange Flags");
    for (int r = 58; r <= 65; ++r) t.add(Repeat("0.0", 3), "Exchange Positions");
    for (int r = 66; r <= 69; ++r) t.add(Repeat("1", 3), "Default Indexes");
    return t;
}

class ReferenceTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The readers write into shared globals, so Tables and Log are replaced with fresh values
        // before each test.
        ResetProgramState();
        Tables = ReferenceTables{};
        Log = LogState{};
        // The ASSERT stops the test if no temporary folder could be made, before any path under it
        // is used.
        ASSERT_TRUE(folder.isValid());
        const QString dir = folder.path() + "/";
        Settings.ApplicationDirectory = dir;
        Settings.CrystalsFile = dir + "CRYSTALS.DAT";
        Settings.ElementsFile = dir + "ELEMENTS.DAT";
        Settings.MotorsFile = dir + "MOTORS.DAT";
        Settings.ScalersFile = dir + "SCALERS.DAT";
        Settings.ChargesFile = dir + "CHARGES.DAT";
        Settings.DetectorsFile = dir + "DETECTORS.DAT";
        // These counts fix the table widths the readers expect: 1 + 2 = 3 scaler columns, and 2 +
        // 4 = 6 motor columns with X, Y, Z and W on motors 3 to 6.
        Settings.NumberOfFixedSpecs = 1;
        Settings.NumberOfTunableSpecs = 2;
        Settings.NumberOfStageMotors = 4;
        Settings.XMotor = 3;
        Settings.YMotor = 4;
        Settings.ZMotor = 5;
        Settings.WMotor = 6;
    }

    // Runs `reader` on `bytes` written to `path`, as InitData does.
    void Read(void (*reader)(FreeFormatReader&), const QString& path, const QByteArray& bytes) {
        WriteFile(path, bytes);
        // Clearing first lets a caller count exactly the messages this one read produced.
        Dialogs().shownMessages.clear();
        FreeFormatReader input = FreeFormatReader::fromFile(path);
        reader(input);
    }

    // The tables the scaler and detector readers need.
    void LoadCrystalsElementsMotors() {
        // Order matters: crystals come first because later readers check names against them, then
        // elements and motors. Each ASSERT stops at the first reader that fails.
        Read(InitCrystals, Settings.CrystalsFile, DemoFile("CRYSTALS.DAT"));
        ASSERT_FALSE(Shell.ErrorFlag);
        Read(InitElements, Settings.ElementsFile, DemoFile("ELEMENTS.DAT"));
        ASSERT_FALSE(Shell.ErrorFlag);
        Read(InitMotors, Settings.MotorsFile, SmallMotorsTable().bytes());
        ASSERT_FALSE(Shell.ErrorFlag);
    }

    QStringList MessageTexts() const {
        QStringList texts;
        // Used to print every shown message when a count check fails.
        for (const ShownMessage& m : Dialogs().shownMessages) texts << m.text;
        return texts;
    }

    // Holds the written table files for one test. The folder and its files go away with the
    // fixture.
    QTemporaryDir folder;
};
