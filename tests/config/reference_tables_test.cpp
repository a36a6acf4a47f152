// The readers of the reference tables: every test of every row, the message
// each failure gives, the values they adjust, the debug echo and damaged files.

#include <QPlainTextEdit>
#include <QRandomGenerator>

#include "reference_fixture.h"
#include "shell/dialogs.h"
#include "shell/number_format.h"

namespace {

// One cell to overwrite, with row and column counted from 1 as TableFile::item takes them.
struct Change {
    int row;
    int column;
    QString value;
};

// One or more changed items and the message they give (empty: accepted).
struct RowCase {
    std::vector<Change> changes;
    // May contain the %-codes that Expand turns into file paths.
    QString message;
};

// "%C", "%E", "%M", "%S", "%D", "%H" stand for the paths of the crystal,
// element, motor, scaler, detector and charge files.
QString Expand(QString text) {
    // Expansion happens at check time, so the paths come from the Settings this fixture's SetUp
    // wrote.
    text.replace("%C", Settings.CrystalsFile);
    text.replace("%E", Settings.ElementsFile);
    text.replace("%M", Settings.MotorsFile);
    text.replace("%S", Settings.ScalersFile);
    text.replace("%D", Settings.DetectorsFile);
    text.replace("%H", Settings.ChargesFile);
    return text;
}

// Builds the trace label, for example "row 7 column 2 = -10; ", so a failing case shows which
// cells it changed.
QString Describe(const RowCase& c) {
    QString text;
    for (const Change& change : c.changes)
        text +=
            QString("row %1 column %2 = %3; ").arg(change.row).arg(change.column).arg(change.value);
    return text;
}

// Takes the table by value, so the caller's builder result is left as it was.
TableFile Changed(TableFile table, const std::vector<Change>& changes) {
    for (const Change& change : changes) table.item(change.row, change.column) = change.value;
    return table;
}

// The lines of a text file, without their CR LF.
QStringList Lines(const QByteArray& bytes) {
    // Splitting on CR LF leaves one empty string after the final line end. It is dropped so Joined
    // does not add a blank line.
    QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray Joined(const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toLatin1(); }

// Replaces line `line`, counted from 1, and rebuilds the text with CR LF endings, including one
// after the last line.
QByteArray WithLine(const QByteArray& bytes, int line, const QString& text) {
    QStringList lines = Lines(bytes);
    lines[line - 1] = text;
    return Joined(lines);
}

class ReaderCases : public ReferenceTablesTest {
  protected:
    // Reads `bytes` with `reader` and checks the outcome against `message`.
    void Expect(const char* reader, void (*read)(FreeFormatReader&), const QString& path,
                const QByteArray& bytes, const QString& message) {
        // The readers only ever set ErrorFlag, so a flag left over from the previous case would
        // make an accepted case look rejected.
        Shell.ErrorFlag = false;
        Read(read, path, bytes);
        // An empty message means the file must be accepted: no flag and no dialog at all.
        if (message.isEmpty()) {
            EXPECT_FALSE(Shell.ErrorFlag);
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(MessageTexts().join("|"));
            return;
        }
        EXPECT_TRUE(Shell.ErrorFlag);
        // Exactly one dialog is expected, because the first bad item ends the read.
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(MessageTexts().join("|"));
        const ShownMessage& shown = Dialogs().shownMessages[0];
        EXPECT_EQ(shown.text, Expand(message));
        EXPECT_EQ(shown.title, reader);
        // Row checks raise exclamation boxes titled with the reader's name. Read failures, tested
        // further down, raise critical boxes instead.
        EXPECT_EQ(shown.buttons, MsgBox::Exclamation);
    }
};

TEST_F(ReaderCases, CrystalRowsAndTheirMessages) {
    const QByteArray base = SmallCrystalsText();
    // Row 2's 2d bounds: 1 and 300.01 are rejected while 1.0001 and 300 pass. K may be 0 but not
    // negative. The x-ray symbol must be a known one, so "kb" and an empty symbol fail, and blanks
    // around " MA " are ignored.
    const struct {
        QString row2;
        QString message;
    } cases[] = {
        {"\"PET\" 8.742 0.00016 \"Ti\" \"ka\"", ""},
        {"\"PET\" 1 0.00016 \"Ti\" \"ka\"", "Invalid crystal data in %C on line  2"},
        {"\"PET\" 1.0001 0.00016 \"Ti\" \"ka\"", ""},
        {"\"PET\" 300.01 0.00016 \"Ti\" \"ka\"", "Invalid crystal data in %C on line  2"},
        {"\"PET\" 300 0 \"Ti\" \"ka\"", ""},
        {"\"PET\" 8.742 -0.0001 \"Ti\" \"ka\"", "Invalid crystal data in %C on line  2"},
        {"\"PET\" 8.742 0.00016 \"Ti\" \"kb\"", "Invalid crystal data in %C on line  2"},
        {"\"PET\" 8.742 0.00016 \"Ti\" \"\"", "Invalid crystal data in %C on line  2"},
        {"\"PET\" 8.742 0.00016 \"Ti\" \" MA \"", ""},
        // an unused row is not tested but keeps its place
        {"\"\" 0 -1 \"\" \"\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row2.toStdString());
        Expect("InitCrystals", InitCrystals, Settings.CrystalsFile, WithLine(base, 2, c.row2),
               c.message);
    }
    // The tables hold the last case read, the blank row. Indexes count from 1, so [3] is the TAP
    // row.
    EXPECT_EQ(Tables.CrystalNames[2], "");
    EXPECT_EQ(Tables.CrystalNames[3], "TAP");
    EXPECT_FLOAT_EQ(Tables.Crystal2d[3], 25.757f);
    EXPECT_FLOAT_EQ(Tables.CrystalK[3], 0.0019f);
    EXPECT_EQ(Tables.CrystalDescriptions[3], "Si");
}

// Rows 1 to 40 are good and use 2d values 2 to 41. The bad row and the non-row after them must
// give no message, since the read stops after forty rows.
TEST_F(ReaderCases, OnlyTheFirstFortyCrystalRowsAreRead) {
    QStringList lines;
    for (int row = 1; row <= 40; ++row)
        lines << QString("\"X%1\" %2 0 \"Fe\" \"ka\"").arg(row).arg(row + 1);
    lines << "\"BAD\" 0 -1 \"Fe\" \"kb\""
          << "not even a row";
    Expect("InitCrystals", InitCrystals, Settings.CrystalsFile, Joined(lines), "");
    EXPECT_EQ(Tables.CrystalNames[40], "X40");
    EXPECT_FLOAT_EQ(Tables.Crystal2d[40], 41.0f);
}

TEST_F(ReaderCases, ElementRowsAndTheirMessages) {
    // Element rows name crystals, and "LIX" is rejected below, so the crystal table is loaded
    // first.
    Read(InitCrystals, Settings.CrystalsFile, DemoFile("CRYSTALS.DAT"));
    ASSERT_FALSE(Shell.ErrorFlag);
    const QByteArray base = DemoFile("ELEMENTS.DAT");
    const QString invalid = "Invalid element data in %E on line  14";
    // Row 14's rules: a first number of 0 or 95 fails, and the second symbol must match after
    // trimming and ignoring case (" si " passes, "S" fails). The x-ray symbol may be empty or
    // "LA". The crystal must be a loaded one. The weight fails below 1 and above 245. The seventh
    // item must be 1..9 and the eighth 0..9.
    const struct {
        QString row14;
        QString message;
    } cases[] = {
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 2", ""},
        {"14 \"Si\" \" si \" \"ka\" \"TAP\" 28.085 1 2", ""},
        {"14 \"Si\" \"S\" \"ka\" \"TAP\" 28.085 1 2", invalid},
        {"0 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 2", invalid},
        {"95 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 2", invalid},
        {"14 \"Si\" \"SI\" \"kb\" \"TAP\" 28.085 1 2", invalid},
        {"14 \"Si\" \"SI\" \"\" \"TAP\" 28.085 1 2", ""},
        {"14 \"Si\" \"SI\" \"LA\" \"TAP\" 28.085 1 2", ""},
        {"14 \"Si\" \"SI\" \"ka\" \"LIX\" 28.085 1 2", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \" tap \" 28.085 1 2", ""},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 0.99 1 2", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 245.01 1 2", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 245 9 9", ""},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 0 2", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 10 2", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 -1", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 10", invalid},
        {"14 \"Si\" \"SI\" \"ka\" \"TAP\" 28.085 1 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row14.toStdString());
        Expect("InitElements", InitElements, Settings.ElementsFile, WithLine(base, 14, c.row14),
               c.message);
    }
    // A clean read of the unchanged demo file leaves the tables in a known state for the value
    // checks.
    Expect("InitElements", InitElements, Settings.ElementsFile, base, "");
    EXPECT_EQ(Tables.ElementSymbols[26], "Fe");
    EXPECT_EQ(Tables.ElementSecondSymbols[26], "FE");
    EXPECT_EQ(Tables.DefaultXrayLines[26], "ka");
    EXPECT_EQ(Tables.DefaultCrystals[26], "LIF");
    EXPECT_FLOAT_EQ(Tables.AtomicWeights[26], 55.845f);
    EXPECT_EQ(Tables.ElementSymbols[94], "Pu");
    EXPECT_EQ(Tables.OxideCations[13], 2);
    EXPECT_EQ(Tables.OxideOxygens[13], 3);
}

TEST_F(ReaderCases, MotorItemsAreTestedAsTheyAreRead) {
    // A high limit equal to a low limit, or below it, fails on row 3: 60 against 60, or -1 against
    // 0. Backlash: 9.5 and -9.99 fail but -10 passes. Tolerances: -0.2 and 0.000009 fail while 0.1
    // and 0.00001 pass. A park position outside the motor's limits fails (261 above 260, -0.5
    // below 0), but column 6 accepts a tolerance of 5 and a park of 10 beyond its limit of 4.
    const RowCase cases[] = {
        {{{3, 2, "60"}}, "Low is greater than or equal to high in %M on line  3"},
        {{{3, 3, "-1"}}, "Low is greater than or equal to high in %M on line  3"},
        {{{4, 1, "0"}}, "Invalid motor data in %M on line  4"},
        {{{5, 2, "0"}}, "Invalid motor data in %M on line  5"},
        {{{6, 6, "0"}}, "Invalid motor data in %M on line  6"},
        {{{7, 1, "9.5"}}, "Invalid motor data in %M on line  7"},
        {{{7, 2, "-9.99"}}, "Invalid motor data in %M on line  7"},
        {{{7, 2, "-10"}}, ""},
        {{{7, 6, "0.5"}}, ""},  // the rotation axis has no backlash test
        {{{8, 1, "0"}}, "Invalid DCX motion data in %M on line  8"},
        {{{11, 4, "-1"}}, "Invalid DCX motion data in %M on line  11"},
        {{{14, 6, "0"}}, "Invalid DCX motion data in %M on line  14"},
        {{{15, 3, "9"}}, "Invalid DCX motion data in %M on line  15"},
        {{{16, 1, "0"}}, "Invalid joystick data in %M on line  16"},
        {{{17, 5, "-1"}}, "Invalid joystick data in %M on line  17"},
        {{{18, 1, "0.5"}}, "Invalid motor data in %M on line  18"},
        {{{18, 2, "-0.2"}}, "Invalid motor data in %M on line  18"},
        {{{18, 3, "0.000009"}}, "Invalid motor data in %M on line  18"},
        {{{18, 2, "0.1"}, {18, 3, "0.00001"}, {18, 4, "-0.1"}}, ""},
        {{{18, 6, "5"}}, ""},
        {{{19, 1, "261"}}, "Invalid motor data in %M on line  19"},
        {{{19, 3, "-0.5"}}, "Invalid motor data in %M on line  19"},
        {{{19, 2, "260"}, {19, 3, "100"}}, ""},
        {{{19, 6, "10"}}, ""},
        // the first bad item stops the reader: nothing after it is read
        {{{3, 1, "50"}, {10, 1, "abc"}}, "Low is greater than or equal to high in %M on line  3"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(Describe(c).toStdString());
        Expect("InitMotors", InitMotors, Settings.MotorsFile,
               Changed(SmallMotorsTable(), c.changes).bytes(), c.message);
    }
}

TEST_F(ReaderCases, MotorTableValuesAndDefaults) {
    // a tolerance of 0 and park positions of 0 take their defaults
    const std::vector<Change> defaults = {{2, 1, "20000"}, {3, 1, "90000"}, {2, 3, "-10000"},
                                          {3, 3, "10000"}, {18, 2, "0"},    {19, 1, "0"},
                                          {19, 3, "0"},    {19, 4, "0"}};
    Expect("InitMotors", InitMotors, Settings.MotorsFile,
           Changed(SmallMotorsTable(), defaults).bytes(), "");
    // With motor 1 limited to 20000..90000 and motor 3 to -10000..10000, a zero park gives motor 1
    // its high limit of 90000. Stage motors get the middle of their range: 0 for motor 3 and 50
    // for motor 4's 0..100.
    EXPECT_FLOAT_EQ(Tables.MotorTolerances[2], 0.002f);
    EXPECT_FLOAT_EQ(Tables.MotorParkPositions[1], 90000.0f);
    EXPECT_FLOAT_EQ(Tables.MotorParkPositions[3], 0.0f);
    EXPECT_FLOAT_EQ(Tables.MotorParkPositions[4], 50.0f);
    EXPECT_EQ(Tables.MotorLabels[6], "W");
    EXPECT_FLOAT_EQ(Tables.MotorUnitFactors[1], 0.0919893f);
    EXPECT_FLOAT_EQ(Tables.MotorBacklashes[2], -1000.0f);
    EXPECT_EQ(Tables.MotorDeadbandSteps[5], 2);
    EXPECT_DOUBLE_EQ(Tables.DcxMotionParameters2[1], 0.05);
    EXPECT_DOUBLE_EQ(Tables.DcxMotionParameters6[3], 4000.0);
    EXPECT_EQ(Tables.DcxModuleTypes[2], 11);
}

TEST_F(ReaderCases, ScalerItemsAreTestedAsTheyAreRead) {
    // The scaler checks compare against crystal, element and motor tables, so those are read
    // first.
    LoadCrystalsElementsMotors();
    // The prefix ends in "line "; each case appends " 5" and so on, giving the same two-blank
    // spacing the other messages use.
    const QString values = "Invalid scaler data values in %S on line ";
    // Only column 1, the fixed spectrometer, has its element and x-ray symbols checked: "Xx" in
    // column 2 passes. A flip position of 0 fails only where the flip flag is 2. Deadtimes must be
    // 0.1..10. Peaking start must fall between 0.03 and 3.4, exclusive, and stop must be below
    // start: with start 0.2, a stop of 0.2 fails, while start 3.3 allows stop 3.2. Flip delays of
    // -1 and 0 pass but -2 fails. An SX50 code of 11 fails.
    const RowCase cases[] = {
        {{{2, 1, "\"Xx\""}}, "Bad fixed spectrometer element symbol on line  2 in %S"},
        {{{2, 1, "\"\""}}, "Bad fixed spectrometer element symbol on line  2 in %S"},
        {{{2, 1, "\" fe \""}}, ""},
        {{{2, 2, "\"Xx\""}}, ""},
        {{{3, 1, "\"kb\""}}, "Bad fixed element xray symbol on line  3 in %S"},
        {{{3, 1, "\"LA\""}}, ""},
        {{{4, 2, "5"}}, "Invalid crystal flip flag on line  4 in %S"},
        {{{4, 1, "-1"}}, "Invalid crystal flip flag on line  4 in %S"},
        {{{5, 3, "0"}}, values + " 5"},
        {{{5, 2, "0"}}, ""},
        {{{6, 3, "7"}}, "Invalid number of crystals on scaler  3 on line  6 in %S"},
        {{{6, 1, "0"}}, "Invalid number of crystals on scaler  1 on line  6 in %S"},
        {{{7, 2, "\"LIX\""}},
         "Crystal name LIX, on line  7 in %S does not match any crystal from %C"},
        {{{8, 3, "\" tap \""}}, ""},
        {{{8, 1, "\"LIX\""}}, ""},  // beyond the fixed spectrometer's one crystal
        {{{9, 2, "\"LIX\""}}, ""},
        {{{13, 1, "0.09"}}, values + " 13"},
        {{{13, 2, "10.5"}}, values + " 13"},
        {{{13, 3, "10"}, {13, 2, "0.1"}}, ""},
        {{{14, 2, "19.9"}}, values + " 14"},
        {{{16, 3, "501"}}, values + " 16"},
        {{{14, 1, "5"}}, ""},  // fixed scalers have no scans
        {{{17, 2, "4"}}, values + " 17"},
        {{{17, 3, "201"}}, values + " 17"},
        {{{18, 2, "51"}}, values + " 18"},
        {{{19, 2, "0.03"}}, "Peaking start size is too small in %S on line  19"},
        {{{19, 3, "3.4"}}, "Peaking start size is too large in %S on line  19"},
        {{{19, 3, "3.3"}, {20, 3, "3.2"}}, ""},
        {{{20, 2, "0"}}, values + " 20"},
        {{{20, 3, "0.2"}},
         "Peaking stop size is greater than or equal to peaking start size in %S on line  20"},
        {{{21, 2, "4"}}, values + " 21"},
        {{{22, 3, "201"}}, values + " 22"},
        {{{23, 2, "9.9"}}, values + " 23"},
        {{{23, 1, "0"}}, ""},
        {{{24, 1, "0"}}, values + " 24"},
        {{{27, 2, "-1"}}, values + " 27"},
        {{{31, 3, "0"}}, values + " 31"},
        {{{32, 1, "0"}}, values + " 32"},
        {{{33, 2, "-2"}}, values + " 33"},
        {{{33, 2, "-1"}, {33, 3, "0"}}, ""},
        {{{34, 1, "-5"}}, ""},
        {{{35, 2, "11"}}, values + " 35"},
        {{{35, 2, "0"}}, ""},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(Describe(c).toStdString());
        Expect("InitScalers", InitScalers, Settings.ScalersFile,
               Changed(SmallScalersTable(), c.changes).bytes(), c.message);
    }
}

TEST_F(ReaderCases, ScalerTableValuesAndDefaults) {
    LoadCrystalsElementsMotors();
    // An SX50 code of 0 in column 2 makes the reader derive the code from that column's deadtime,
    // which is changed to 2.6.
    Expect("InitScalers", InitScalers, Settings.ScalersFile,
           Changed(SmallScalersTable(), {{35, 2, "0"}, {13, 2, "2.6"}}).bytes(), "");
    EXPECT_EQ(Tables.ScalerLabels[3], "WDS 2");
    EXPECT_EQ(Tables.FixedElementSymbols[1], "Si");
    EXPECT_EQ(Tables.FixedElementSymbols[2], " ");  // empty texts become one blank
    EXPECT_EQ(Tables.ScalerCrystalNames[1][2], " ");
    EXPECT_EQ(Tables.ScalerCrystalNames[3][2], "TAP");
    EXPECT_EQ(Tables.NumberOfCrystals[2], 2);
    EXPECT_FLOAT_EQ(Tables.DefaultDeadtimes[1], 3.0e-6f);  // microseconds in the file
    EXPECT_EQ(Tables.SX50DeadtimeCodes[2], 3);             // 2.6 microseconds rounded
    EXPECT_EQ(Tables.SX50DeadtimeCodes[3], 3);
    EXPECT_FLOAT_EQ(Tables.CrystalFlipPositions[3], 150.0f);
    EXPECT_FLOAT_EQ(Tables.DefaultRowlandPositions[2], 140.0f);
}

TEST_F(ReaderCases, DetectorItemsAndTheirMessages) {
    LoadCrystalsElementsMotors();
    // Row 1 of the detector file must repeat the scaler labels, so the scaler table is read after
    // the crystal, element and motor tables.
    Read(InitScalers, Settings.ScalersFile, SmallScalersTable().bytes());
    ASSERT_FALSE(Shell.ErrorFlag);
    const QString values = "Invalid detector data values in %D on line ";
    // Labels match after trimming and ignoring case. Each count on rows 2, 15, 28 and 41 may be at
    // most 12. Exchange flags must be 0..2. With flag 2 on a tunable column, the position must lie
    // within that motor's 60..260 limits: 300 and 59.9 fail, 60 passes. Flag 1 or the fixed column
    // skips that check. A default index must be 1..count, so with count 2, 0 and 3 fail; with
    // count 0, any index from 0 passes.
    const RowCase cases[] = {
        {{{1, 2, "\"WDS 9\""}}, "Invalid scaler labels in %D (must be the same as those in %S)"},
        {{{1, 2, "\" wds 1 \""}}, ""},
        {{{2, 1, "13"}}, "Too many slit sizes defined in %D on line  2"},
        {{{2, 1, "12"}}, ""},
        {{{15, 3, "13"}}, "Too many slit positions defined in %D on line  15"},
        {{{28, 2, "13"}}, "Too many detector modes defined in %D on line  28"},
        {{{41, 1, "13"}}, "Too many unused defined in %D on line  41"},
        {{{54, 1, "3"}}, values + " 54"},
        {{{56, 2, "-1"}}, values + " 56"},
        {{{57, 3, "3"}}, values + " 57"},
        {{{54, 2, "2"}, {58, 2, "300"}}, "Position out of range in %D on line  58"},
        {{{56, 3, "2"}, {60, 3, "59.9"}}, "Position out of range in %D on line  60"},
        {{{54, 2, "2"}, {58, 2, "60"}}, ""},
        {{{54, 2, "1"}, {58, 2, "300"}}, ""},
        {{{54, 1, "2"}, {58, 1, "300"}}, ""},  // a fixed spectrometer does not move
        {{{66, 1, "-1"}}, values + " 66"},
        {{{2, 2, "2"}, {66, 2, "3"}}, "Detector default index out of range in %D on line  66"},
        {{{2, 2, "2"}, {66, 2, "0"}}, "Detector default index out of range in %D on line  66"},
        {{{28, 3, "1"}, {68, 3, "2"}}, "Detector default index out of range in %D on line  68"},
        {{{2, 2, "2"}, {66, 2, "2"}}, ""},
        {{{66, 2, "5"}}, ""},  // no slit sizes: any index from 0
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(Describe(c).toStdString());
        Expect("InitDetectors", InitDetectors, Settings.DetectorsFile,
               Changed(SmallDetectorsTable(), c.changes).bytes(), c.message);
    }

    // One accepted file with names and exchange data set. It checks that quoted names are stored
    // without quotes, and that row 62's 140 becomes the exchange Rowland position for column 2.
    TableFile named = Changed(SmallDetectorsTable(), {{2, 2, "2"},
                                                      {3, 2, "\"Narrow\""},
                                                      {16, 3, "\"Left\""},
                                                      {54, 2, "2"},
                                                      {58, 2, "120.5"},
                                                      {62, 2, "140"},
                                                      {66, 2, "2"}});
    Expect("InitDetectors", InitDetectors, Settings.DetectorsFile, named.bytes(), "");
    EXPECT_EQ(Tables.NumberOfSlitSizes[2], 2);
    EXPECT_EQ(Tables.SlitSizeNames[2][1], "Narrow");
    EXPECT_EQ(Tables.SlitSizeNames[2][2], " ");  // empty slit size names become one blank
    EXPECT_EQ(Tables.SlitPositionNames[3][1], "Left");
    EXPECT_EQ(Tables.SlitSizeExchangeFlags[2], 2);
    EXPECT_FLOAT_EQ(Tables.SlitSizeExchangePositions[2], 120.5f);
    EXPECT_FLOAT_EQ(Tables.SlitSizeExchangeRowlands[2], 140.0f);
    EXPECT_EQ(Tables.DefaultSlitSizes[2], 2);
}

TEST_F(ReaderCases, ChargeRowsAndTheirMessages) {
    QStringList lines;
    // Ninety-four rows, one per number 1..94, each with charge 2. Row 8 is varied.
    for (int z = 1; z <= 94; ++z) lines << QString("%1 \"E%1\" 2").arg(z);
    const QByteArray base = Joined(lines);
    const struct {
        QString row8;
        QString message;
    } cases[] = {
        {"8 \"O\" -2", ""},
        {"8 \"O\" -10", ""},
        {"8 \"O\" 10", ""},
        {"8 \"O\" 10.5", "Invalid charge data in %H on line  8"},
        {"8 \"O\" -11", "Invalid charge data in %H on line  8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row8.toStdString());
        Expect("InitCharges", InitCharges, Settings.ChargesFile, WithLine(base, 8, c.row8),
               c.message);
    }
    // A final accepted read leaves the charge table in a known state for the value checks.
    Expect("InitCharges", InitCharges, Settings.ChargesFile, WithLine(base, 8, "8 \"O\" -2"), "");
    EXPECT_FLOAT_EQ(Tables.ElementCharges[8], -2.0f);
    EXPECT_FLOAT_EQ(Tables.ElementCharges[94], 2.0f);
}

// Each reader on a damaged copy of a valid file: the reader's run-time
// failure text, titled with its name, and never a crash or a read past the end.
TEST_F(ReaderCases, DamagedFilesGiveTheReadersFailureText) {
    // Each reader below is checked against tables from the readers before it, so the whole chain
    // is loaded before any file is damaged.
    LoadCrystalsElementsMotors();
    Read(InitScalers, Settings.ScalersFile, SmallScalersTable().bytes());
    ASSERT_FALSE(Shell.ErrorFlag);
    QByteArray charges;
    // A minimal valid charge file: 94 rows, each with the quoted name "E" and a charge of 1.
    for (int z = 1; z <= 94; ++z) charges += QByteArray::number(z) + " \"E\" 1\r\n";

    struct Reader {
        const char* name;
        void (*read)(FreeFormatReader&);
        QString path;
        QByteArray valid;
        int numberLine;  // a line with a number item
        int numberItem;  // its place among the blank-separated items of the line
    };
    // numberItem counts from 0, because replaceItem indexes the split list with it. For example,
    // elements replace the sixth item of row 30.
    const Reader readers[] = {
        {"InitCrystals", InitCrystals, Settings.CrystalsFile, DemoFile("CRYSTALS.DAT"), 2, 1},
        {"InitElements", InitElements, Settings.ElementsFile, DemoFile("ELEMENTS.DAT"), 30, 5},
        {"InitMotors", InitMotors, Settings.MotorsFile, SmallMotorsTable().bytes(), 6, 1},
        {"InitScalers", InitScalers, Settings.ScalersFile, SmallScalersTable().bytes(), 13, 1},
        {"InitCharges", InitCharges, Settings.ChargesFile, charges, 50, 2},
        {"InitDetectors", InitDetectors, Settings.DetectorsFile, SmallDetectorsTable().bytes(), 2,
         1},
    };
    const auto replaceItem = [](const Reader& reader, const QString& item) {
        QStringList lines = Lines(reader.valid);
        // Splitting skips runs of blanks, so the rebuilt line has single blanks and differs from
        // the valid one only in the chosen item.
        QStringList items = lines[reader.numberLine - 1].split(' ', Qt::SkipEmptyParts);
        items[reader.numberItem] = item;
        lines[reader.numberLine - 1] = items.join(' ');
        return Joined(lines);
    };
    // the first two thirds of the rows, then a row cut after its second item
    const auto cutShort = [](const QByteArray& bytes) {
        const QStringList lines = Lines(bytes);
        // Integer division: a 30-row file keeps rows 1 to 20, then appends the first two items of
        // row 21 with no line end, so the reader runs out of input in the middle of a row.
        const qsizetype kept = lines.size() * 2 / 3;
        const QStringList items = lines[kept].split(' ', Qt::SkipEmptyParts);
        return Joined(lines.mid(0, kept)) + (items[0] + ' ' + items[1]).toLatin1();
    };
    QByteArray garbage(4000, '\0');
    // The fixed seed 1234 gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(1234);
    for (char& byte : garbage) byte = static_cast<char>(random.bounded(256));

    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // A clean read first shows the valid file passes, so each failure below comes from the
        // damage alone.
        Expect(reader.name, reader.read, reader.path, reader.valid, "");
        const struct {
            QByteArray bytes;
            QString failure;  // the start of the failure text; empty: any
        } damages[] = {
            {cutShort(reader.valid), "Input past end of file"},
            {replaceItem(reader, "heavy"), "Type mismatch"},
            {replaceItem(reader, "1e40"), "Overflow"},
            {replaceItem(reader, "\"open"), ""},
            {garbage, ""},
            {QByteArray(), "Input past end of file"},
        };
        for (const auto& damage : damages) {
            // the crystal library is read up to its end, whatever its length
            if (damage.bytes.isEmpty() && reader.read == InitCrystals) continue;
            Shell.ErrorFlag = false;
            Read(reader.read, reader.path, damage.bytes);
            EXPECT_TRUE(Shell.ErrorFlag);
            ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(damage.failure);
            const ShownMessage& shown = Dialogs().shownMessages[0];
            EXPECT_EQ(shown.title, reader.name);
            // Where a text is expected, read failures also name the file path and use a critical
            // box, not the exclamation box of row checks.
            if (!damage.failure.isEmpty()) {
                EXPECT_TRUE(shown.text.startsWith(damage.failure)) << qPrintable(shown.text);
                EXPECT_TRUE(shown.text.contains(reader.path)) << qPrintable(shown.text);
                EXPECT_EQ(shown.buttons, MsgBox::Critical);
            }
        }
        // the tables the next readers need
        Expect(reader.name, reader.read, reader.path, reader.valid, "");
    }
}

TEST_F(ReaderCases, ItemsOfTheWrongKindGiveTheReadersFailureText) {
    const struct {
        Change change;
        QString failure;
    } cases[] = {
        {{6, 2, "40000"}, "Overflow (40000 does not fit a 16-bit integer"},
        {{15, 1, "-32769"}, "Overflow (-32769 does not fit a 16-bit integer"},
        {{2, 4, "\"0\""}, "Type mismatch (\"0\" where a number belongs"},
        {{8, 5, "1.5.2"}, "Type mismatch (\"1.5.2\" where a number belongs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.toStdString());
        Shell.ErrorFlag = false;
        Read(InitMotors, Settings.MotorsFile,
             SmallMotorsTable().with(c.change.row, c.change.column, c.change.value).bytes());
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith(c.failure))
            << qPrintable(Dialogs().shownMessages[0].text);
        // The failure text also carries the row as "line N of" the file path.
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(
            "line " + QString::number(c.change.row) + " of " + Settings.MotorsFile));
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitMotors");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    }

    // a quote left open at the end of a line
    Shell.ErrorFlag = false;
    Read(InitCrystals, Settings.CrystalsFile,
         WithLine(SmallCrystalsText(), 2, "\"PET\" 8.742 0.00016 \"Ti\" \"ka"));
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(
        Dialogs().shownMessages[0].text,
        "Unclosed quote (\"ka has no closing quote, line 2 of " + Settings.CrystalsFile + ")");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "InitCrystals");
}

// In debug mode each row read is echoed after a header: the values
// right-aligned in 8 characters, two blanks, the comment.
TEST_F(ReaderCases, DebugModeEchoesEveryRowRead) {
    QPlainTextEdit window;
    // The window is attached only around this read and detached after IODumpLog, so later tests
    // log to no window.
    AttachLogWindow(&window);
    Shell.DebugMode = true;
    Read(InitMotors, Settings.MotorsFile, SmallMotorsTable().bytes());
    IODumpLog();
    AttachLogWindow(nullptr);
    ASSERT_FALSE(Shell.ErrorFlag);
    const QStringList lines = window.toPlainText().split('\n');
    ASSERT_GE(lines.size(), 22);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Motors Configuration Information:");
    EXPECT_EQ(lines[3], "   WDS 1   WDS 2       X       Y       Z       W  Motor Labels");
    EXPECT_EQ(lines[4], "      60      60       0       0       0       1  Low Limits");
    EXPECT_EQ(lines[6], "    1000    1000    1000    1000    1000    1000  Steps Per Unit");
    // The unit factor prints without its leading zero and with a blank before it, 9 characters in
    // all. The field grows rather than cutting the value, which pushes the next columns right.
    EXPECT_EQ(lines[7], " .0919893 .0919893       1       1       1       1  Unit Factors");
    EXPECT_EQ(lines[21], "     160     160      50      50       5       1  Park Positions");
}

}  // namespace
