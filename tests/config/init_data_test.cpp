// InitData on a copy of the demo program folder: the whole reference data of
// an installation, the files it creates when they are missing, and the
// start-up ending at the first bad row of any file.

#include "config/init_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "config/init_files.h"
#include "config/init_ini.h"
#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "motion/crystal_calibration.h"
#include "shell/dialogs.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "test_paths.h"

namespace {

// The items of a line: separated by blanks, quoted texts kept whole.
QStringList Tokens(const QString& line) {
    QStringList tokens;
    QString current;
    bool quoted = false;
    // A quote toggles quoted mode and is kept in the token, so the blank inside a quoted label
    // does not split it, and runs of blanks give no empty tokens. Example: 1  "WDS 1"  2 gives
    // three tokens: 1, "WDS 1" and 2.
    for (const QChar c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            if (!current.isEmpty()) tokens << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item has no blank after it, so it is added here.
    if (!current.isEmpty()) tokens << current;
    return tokens;
}

QStringList Lines(const QByteArray& bytes) {
    // The data files end each line with CR LF, so splitting leaves one empty entry after the final
    // line end; dropping it keeps the list's size equal to the file's line count.
    QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Builds a program folder from the demo files and the demo build output, then runs InitFiles and
// InitINI as a start-up does, so each test begins with the paths and settings InitData reads.
class InitDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // The reference tables and the log state are cleared here as well, so no test sees another
        // test's loaded tables or pending log text.
        Tables = ReferenceTables{};
        Log = LogState{};
        InitApplyLogFontHook = nullptr;
        // InitFiles changes the current folder, so the one in force before is saved and restored
        // in TearDown.
        savedCurrent_ = QDir::currentPath();
        ASSERT_TRUE(root_.isValid());
        program_ = root_.path() + "/program/";
        ASSERT_TRUE(QDir().mkpath(program_));
        // QFile::copy does not overwrite an existing file, so a name present in both sources fails
        // the assertion below.
        for (const QString& source : {SourceDir() + "/demo",
                                      DemoBuildDir()}) {
            const QDir dir(source);
            for (const QString& name : dir.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(dir.filePath(name), program_ + name)) << qPrintable(name);
        }
        // InitCheckFiles, reached through InitData, ends the start-up without XLINE.DAT, as
        // MissingFilesEndTheStartUp shows.
        ASSERT_TRUE(QFile::exists(program_ + "XLINE.DAT"));
        Settings.ApplicationDirectory = program_;
        InitFiles();
        ASSERT_FALSE(Shell.ErrorFlag);
        InitINI();
        ASSERT_FALSE(Shell.ErrorFlag);
        // Messages from the set-up are dropped so each test checks only those of its own runs.
        Dialogs().shownMessages.clear();
    }
    void TearDown() override {
        // Closes the disk log that a debug-mode run may have opened, before the temporary folder
        // goes away.
        IOCloseOUTFile();
        QDir::setCurrent(savedCurrent_);
    }

    void Run() {
        // Each call starts with no messages and ErrorFlag false, so a test sees only the outcome
        // of this run.
        Dialogs().shownMessages.clear();
        Shell.ErrorFlag = false;
        InitDataLinks links;
        links.InitCoefficients = InitCoefficients;
        InitData(links);
    }

    // Replaces item `item` (from 0) of line `line` (from 1) of the program
    // folder's file `name`.
    void ChangeItem(const QString& name, int line, int item, const QString& value) {
        // Example: ChangeItem("MOTORS.DAT", 3, 1, "60") replaces the second item of the third
        // line. The items are rejoined with two blanks, so the original column spacing is not
        // kept, and the file is rewritten with CR LF after every line, the last one included.
        QStringList lines = Lines(ReadFile(program_ + name));
        QStringList tokens = Tokens(lines[line - 1]);
        tokens[item] = value;
        lines[line - 1] = tokens.join("  ");
        WriteFile(program_ + name, (lines.join("\r\n") + "\r\n").toLatin1());
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const ShownMessage& m : Dialogs().shownMessages) texts << m.text;
        return texts;
    }

    QTemporaryDir root_;
    QString program_;
    QString savedCurrent_;
};

// Samples each table after a clean run: entries are indexed from 1, and XraySymbols[4] is expected
// to be empty in the demo data.
TEST_F(InitDataTest, TheDemoFolderLoadsEveryTable) {
    // CHARGES.DAT is not among the demo files, so this run has to create it, as the last check of
    // this block confirms.
    ASSERT_FALSE(QFile::exists(program_ + "CHARGES.DAT"));
    Run();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(MessageTexts().join("|"));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());

    const ReferenceTables& t = Tables;
    EXPECT_EQ(t.XraySymbols[1], "ka");
    EXPECT_EQ(t.XraySymbols[3], "ma");
    EXPECT_EQ(t.XraySymbols[4], "");
    EXPECT_EQ(t.CrystalNames[3], "TAP");
    EXPECT_FLOAT_EQ(t.Crystal2d[1], 4.0267f);
    EXPECT_EQ(t.ElementSymbols[26], "Fe");
    EXPECT_EQ(t.ElementSymbols[94], "Pu");
    EXPECT_EQ(t.MotorLabels[Settings.WMotor], "W");
    EXPECT_EQ(t.ScalerLabels[NumberOfScalers()], "WDS 5");
    EXPECT_EQ(t.ScalerCrystalNames[Settings.NumberOfFixedSpecs + 1][1], "TAP");
    EXPECT_FLOAT_EQ(t.ElementCharges[14], 4.0f);
    EXPECT_EQ(t.NumberOfSlitSizes[NumberOfScalers()], 2);
    EXPECT_TRUE(QFile::exists(program_ + "CHARGES.DAT"));

    // the stage pictures and the rotating holder fit the stage's travel
    const float xLow = t.MotorLowLimits[Settings.XMotor],
                xHigh = t.MotorHighLimits[Settings.XMotor];
    const float yLow = t.MotorLowLimits[Settings.YMotor],
                yHigh = t.MotorHighLimits[Settings.YMotor];
    for (int map = 1; map <= Settings.StageBitMapCount; ++map) {
        for (float x : {Settings.StageBitMapXmin[map], Settings.StageBitMapXmax[map]}) {
            EXPECT_GE(x, xLow);
            EXPECT_LE(x, xHigh);
        }
        for (float y : {Settings.StageBitMapYmin[map], Settings.StageBitMapYmax[map]}) {
            EXPECT_GE(y, yLow);
            EXPECT_LE(y, yHigh);
        }
    }
    // The W axis is expected to run from 1 up to RotationMotorIndexNumber from the configuration.
    EXPECT_FLOAT_EQ(t.MotorLowLimits[Settings.WMotor], 1.0f);
    EXPECT_FLOAT_EQ(t.MotorHighLimits[Settings.WMotor], float(Settings.RotationMotorIndexNumber));

    // the welcome lines
    EXPECT_TRUE(
        Log.PendingLogText.contains("Welcome to VELLOGRAPH (Quorra for Linux (64 bit) "
                                    "v.  5.41)\r\n"))
        << qPrintable(Log.PendingLogText);
}

// Item 6 holds the cation count and item 7 the oxygen count; the charge is twice the oxygens over
// the cations, 2×7/4 and 2×5/4, and the results appear below as PR 4 and ND 2.
TEST_F(InitDataTest, AMissingChargesFileIsCreatedFromTheOxideFormulas) {
    // 4 cations with 7 oxygens give 3.5, 4 with 5 give 2.5: halves go to the even charge
    ChangeItem("ELEMENTS.DAT", 59, 6, "4");
    ChangeItem("ELEMENTS.DAT", 59, 7, "7");
    ChangeItem("ELEMENTS.DAT", 60, 6, "4");
    ChangeItem("ELEMENTS.DAT", 60, 7, "5");
    Run();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(MessageTexts().join("|"));

    // The created file is read back row by row as atomic number, symbol and charge, for elements 1
    // to 94 in order, and each row must agree with the tables InitData loaded.
    FreeFormatReader created = FreeFormatReader::fromFile(program_ + "CHARGES.DAT");
    QMap<QString, int> charges;
    for (int z = 1; z <= 94; ++z) {
        EXPECT_EQ(created.readInt16(), z);
        const QString symbol = created.readText();
        EXPECT_EQ(symbol, Tables.ElementSecondSymbols[z]);
        charges[symbol] = created.readInt16();
        EXPECT_FLOAT_EQ(Tables.ElementCharges[z], float(charges[symbol])) << z;
    }
    EXPECT_TRUE(created.atEnd());
    const struct {
        const char* symbol;
        int charge;
    } expected[] = {{"O", -2},  {"SI", 4}, {"AL", 3}, {"HE", 0}, {"XE", 0}, {"F", -1},
                    {"CL", -1}, {"H", 1},  {"FE", 2}, {"OS", 8}, {"PR", 4}, {"ND", 2}};
    for (const auto& e : expected) EXPECT_EQ(charges[e.symbol], e.charge) << e.symbol;
    // The oxygen row is checked for its exact layout: the quoted symbol, four blanks, the charge,
    // then CR LF.
    EXPECT_TRUE(ReadFile(program_ + "CHARGES.DAT").contains("\"O\"    -2\r\n"));
}

TEST_F(InitDataTest, AMissingDetectorsFileIsCreatedNeutralAndReadBack) {
    // Removing the demo's DETECTORS.DAT makes the run write a neutral one of 69 lines. Each line
    // has one value per scaler, seven in the demo configuration, right-aligned in fields of eight,
    // followed by eight blanks and the quoted row title.
    ASSERT_TRUE(QFile::remove(program_ + "DETECTORS.DAT"));
    Run();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(MessageTexts().join("|"));

    const QStringList lines = Lines(ReadFile(program_ + "DETECTORS.DAT"));
    ASSERT_EQ(lines.size(), 69);
    const auto row = [](const QString& value, const QString& comment) {
        QString line;
        for (int s = 1; s <= 7; ++s) line += RightAligned(value, 8);
        return line + QString(8, ' ') + '"' + comment + '"';
    };
    // labels longer than the field are kept whole
    EXPECT_EQ(lines[0],
              "\"Fixed 1\"\"Fixed 2\" \"WDS 1\" \"WDS 2\" \"WDS 3\" \"WDS 4\" \"WDS 5\"  "
              "      \"Scaler Labels\"");
    EXPECT_EQ(lines[1], row("0", "Number of Slit Sizes"));
    EXPECT_EQ(lines[2], row("\"\"", "Slit Size Strings [1]"));
    EXPECT_EQ(lines[13], row("\"\"", "Slit Size Strings [12]"));
    EXPECT_EQ(lines[14], row("0", "Number of Slit Positions"));
    EXPECT_EQ(lines[27], row("0", "Number of Detector Modes"));
    EXPECT_EQ(lines[40], row("0", "Number of Unused"));
    EXPECT_EQ(lines[52], row("\"\"", "Unused Strings [12]"));
    EXPECT_EQ(lines[53],
              row("0", "Slit Size Exchange Flags [0=none, 1=any position, 2=at position]"));
    EXPECT_EQ(lines[56], row("0", "Unused Exchange Flags [0=none, 1=any position, 2=at position]"));
    EXPECT_EQ(lines[57], row("0.0", "Slit Size Exchange Positions"));
    EXPECT_EQ(lines[64], row("0.0", "Unused Exchange Rowlands"));
    EXPECT_EQ(lines[65], row("1", "Default Slit Size Indexes [1 to Number of Slit Sizes]"));
    EXPECT_EQ(lines[67], row("1", "Default Detector Mode Indexes [1 to Number of Detector Modes]"));
    EXPECT_EQ(lines[68], row("1", "Default Unused Indexes [1 to Number of Unused]"));

    // Read back from the new file, every scaler has no slit sizes or detector modes and default
    // index 1, and its empty slit name comes back as a single blank.
    for (int s = 1; s <= NumberOfScalers(); ++s) {
        EXPECT_EQ(Tables.NumberOfSlitSizes[s], 0);
        EXPECT_EQ(Tables.NumberOfDetectorModes[s], 0);
        EXPECT_EQ(Tables.DefaultSlitSizes[s], 1);
        EXPECT_EQ(Tables.SlitSizeNames[s][1], " ");
    }

    // a second start reads the file it made
    Tables = ReferenceTables{};
    Run();
    EXPECT_FALSE(Shell.ErrorFlag);
}

// One broken row in each file stops the start-up with that reader's message,
// and nothing after it is loaded.
TEST_F(InitDataTest, TheFirstBadRowOfAnyFileEndsTheStartUp) {
    Run();  // creates CHARGES.DAT so that it can be broken too
    ASSERT_FALSE(Shell.ErrorFlag);
    const QString path = program_;
    // The cases set a crystal value to 0.5, an element symbol to LIX, a motor limit so that low is
    // not below high, a scaler crystal to LIX, which no crystal matches, a charge item to 12, and
    // one scaler label to WDS 9 so it no longer agrees with SCALERS.DAT. In the messages, line
    // numbers follow two blanks.
    const struct {
        QString file;
        int line;
        int item;
        QString value;
        QString title;
        QString message;
    } cases[] = {
        {"CRYSTALS.DAT", 2, 1, "0.5", "InitCrystals",
         "Invalid crystal data in " + path + "CRYSTALS.DAT on line  2"},
        {"ELEMENTS.DAT", 26, 4, "\"LIX\"", "InitElements",
         "Invalid element data in " + path + "ELEMENTS.DAT on line  26"},
        {"MOTORS.DAT", 3, 1, "60", "InitMotors",
         "Low is greater than or equal to high in " + path + "MOTORS.DAT on line  3"},
        {"SCALERS.DAT", 7, 4, "\"LIX\"", "InitScalers",
         "Crystal name LIX, on line  7 in " + path +
             "SCALERS.DAT does not match any crystal from " + path + "CRYSTALS.DAT"},
        {"CHARGES.DAT", 8, 2, "12", "InitCharges",
         "Invalid charge data in " + path + "CHARGES.DAT on line  8"},
        {"DETECTORS.DAT", 1, 6, "\"WDS 9\"", "InitDetectors",
         "Invalid scaler labels in " + path + "DETECTORS.DAT (must be the same as those in " +
             path + "SCALERS.DAT)"},
    };
    // Every case expects exactly one exclamation message titled by the reader that failed, then
    // writes the saved good bytes back so the next case starts from a whole folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QByteArray good = ReadFile(program_ + c.file);
        ChangeItem(c.file, c.line, c.item, c.value);
        // Tables are cleared before each run so that values left from the previous case cannot
        // hide a read that stopped early.
        Tables = ReferenceTables{};
        Run();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(MessageTexts().join("|"));
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message);
        EXPECT_EQ(Dialogs().shownMessages[0].title, c.title);
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
        WriteFile(program_ + c.file, good);
    }

    // a failure early on leaves the later tables unread and the files uncreated
    ASSERT_TRUE(QFile::remove(program_ + "CHARGES.DAT"));
    ChangeItem("MOTORS.DAT", 3, 1, "60");
    Tables = ReferenceTables{};
    Run();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Tables.ScalerLabels[1], "");
    EXPECT_FALSE(QFile::exists(program_ + "CHARGES.DAT"));
}

// A program folder its users cannot write into (installed by the
// administrator): a missing default file cannot be created, and the start-up
// ends naming it, with nothing half-written left behind.
TEST_F(InitDataTest, AMissingDefaultFileInAFolderThatCannotBeWrittenEndsTheStartUp) {
    Run();  // CHARGES.DAT made while the folder can be written
    ASSERT_FALSE(Shell.ErrorFlag);
    // QTemporaryDir creates its root for its owner only; read and search rights for group and
    // others are added to it here.
    ASSERT_TRUE(QFile::setPermissions(root_.path(), QFile::permissions(root_.path()) |
                                                        QFile::ReadGroup | QFile::ExeGroup |
                                                        QFile::ReadOther | QFile::ExeOther));
    for (const char* file : {"CHARGES.DAT", "DETECTORS.DAT"}) {
        SCOPED_TRACE(file);
        const QByteArray contents = ReadFile(program_ + file);
        ASSERT_TRUE(QFile::remove(program_ + file));
        // The listing, hidden files included, is compared after the run, so any temporary or
        // half-written file left in the folder fails the test.
        const QStringList before = QDir(program_).entryList(QDir::Files | QDir::Hidden);
        Tables = ReferenceTables{};
        {
            // The folder stays write-protected only inside this block, so the saved contents can
            // be written back at the end of the pass.
            WriteProtectedFolder installed(program_);
            ASSERT_FALSE(installed.writable());
            Run();
        }
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(MessageTexts().join("|"));
        EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith("Unable to create " + program_ +
                                                                file + ": "))
            << qPrintable(Dialogs().shownMessages[0].text);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitData");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
        EXPECT_EQ(QDir(program_).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_EQ(Tables.SlitSizeNames[1][1], "") << "the detector table is not read";
        WriteFile(program_ + file, contents);
    }
}

// InitCheckFiles catches a missing XLINE.DAT with an exclamation message, while InitData reports
// missing CRYSTALS.DAT and SCALERS.DAT as critical. Each file is renamed away and back, so later
// cases see a whole folder.
TEST_F(InitDataTest, MissingFilesEndTheStartUp) {
    const struct {
        QString file;
        QString title;
        int icon;
        QString message;
    } cases[] = {
        {"XLINE.DAT", "InitCheckFiles", MsgBox::Exclamation,
         "The " + program_ + "XLINE.DAT file was not found"},
        {"CRYSTALS.DAT", "InitData", MsgBox::Critical,
         "File not found (" + program_ + "CRYSTALS.DAT)"},
        {"SCALERS.DAT", "InitData", MsgBox::Critical,
         "File not found (" + program_ + "SCALERS.DAT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(QFile::rename(program_ + c.file, program_ + c.file + ".away"));
        Run();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(MessageTexts().join("|"));
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message);
        EXPECT_EQ(Dialogs().shownMessages[0].title, c.title);
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, c.icon);
        ASSERT_TRUE(QFile::rename(program_ + c.file + ".away", program_ + c.file));
    }
}

// FaradayStagePositions 1 to 4 hold X, Y, Z and W. Against the demo limits, X and Y accept 0 and
// 100 but not 100.5 or -1, Z accepts 0 and 5 but not 11, and W accepts 1 and 4 but not 0. When X
// and Y are both out of range, X is the one reported.
TEST_F(InitDataTest, FaradayCupStagePositionMustLieWithinTheStageLimits) {
    Settings.FaradayStagePresent = true;
    const struct {
        float x, y, z, w;
        QString message;
    } cases[] = {
        {50, 50, 5, 1, ""},
        {0, 100, 0, 4, ""},
        {100.5f, 50, 5, 1, "Faraday Cup X Stage Position out of range in "},
        {50, -1, 5, 1, "Faraday Cup Y Stage Position out of range in "},
        {50, 50, 11, 1, "Faraday Cup Z Stage Position out of range in "},
        {50, 50, 5, 0, "Faraday Cup W Stage Position out of range in "},
        {-5, -5, 5, 1, "Faraday Cup X Stage Position out of range in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Settings.FaradayStagePositions[1] = c.x;
        Settings.FaradayStagePositions[2] = c.y;
        Settings.FaradayStagePositions[3] = c.z;
        Settings.FaradayStagePositions[4] = c.w;
        Run();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(Shell.ErrorFlag);
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
            continue;
        }
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        // The message ends with the configuration file's path.
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.message + Settings.IniFileName);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitData");
    }

    // a stage without a W axis has no W limits to hold the cup to
    Settings.NumberOfStageMotors = 3;
    Settings.FaradayStagePositions[4] = 99.0f;
    Settings.FaradayStagePositions[1] = 50.0f;
    Settings.FaradayStagePositions[2] = 50.0f;
    Settings.FaradayStagePositions[3] = 5.0f;
    // Called on its own, the check passes with only X, Y and Z inside their limits.
    InitDataCheckFaradayStagePosition();
    EXPECT_FALSE(Shell.ErrorFlag);
}

// In debug mode the start-up disk log is open before the tables are echoed,
// so it holds everything the log window shows.
TEST_F(InitDataTest, DebugModeStartUpDiskLogHoldsTheTableEcho) {
    // IODumpLog writes out the pending text and IOCloseOUTFile closes the file before its bytes
    // are read. The file is named after the executable, with .OUT, in the program folder.
    Shell.DebugMode = true;
    Run();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(MessageTexts().join("|"));
    IODumpLog();
    IOCloseOUTFile();
    const QByteArray diskLog = ReadFile(program_ + Settings.ExecutableName + ".OUT");
    EXPECT_TRUE(diskLog.contains("Welcome to VELLOGRAPH"));
    EXPECT_TRUE(diskLog.contains("Motors Configuration Information:\r\n"));
    EXPECT_TRUE(diskLog.contains("Scalers Configuration Information:"));
    EXPECT_TRUE(diskLog.contains("Detectors Configuration Information:"));
    // The detector echo prints the default Rowland position 140 for each of the seven scalers, in
    // the same eight-wide fields.
    EXPECT_TRUE(
        diskLog.contains("     140     140     140     140     140     140     140  "
                         "Default Rowland Positions"));
}

// With peak calibration offsets in use, the calibration files are loaded at
// start, and a damaged one ends the start-up.
TEST_F(InitDataTest, CalibrationFilesAreLoadedAtStart) {
    // Two records go to each spectrometer j from 1 to 5, and record i of spectrometer j carries
    // the value j*10+i. Only record 1 of spectrometer 2 names LIF, and its 21 is the only value
    // that lands. The XXX records, such as 11 and 22, leave zeros.
    Settings.UseMultiplePeakCalibrationOffset = true;
    QByteArray records;
    for (int j = 1; j <= 5; ++j) {
        for (int i = 1; i <= 2; ++i) {
            records += QString("%1 \"%2\" 1 \"Si\" \"ka\" 77.5 77.6 1 %1 %3 0 0\r\n")
                           .arg(j)
                           .arg(j == 2 && i == 1 ? QString("LIF") : QString("XXX"))
                           .arg(j * 10 + i)
                           .toLatin1();
        }
    }
    WriteFile(program_ + "TARNIVEX-K.CAL", records);
    Run();
    ASSERT_FALSE(Shell.ErrorFlag) << qPrintable(MessageTexts().join("|"));
    EXPECT_FLOAT_EQ(Tables.PeakOffsetCoefficients.A[2][1][0], 21.0f);  // spectrometer 2, LIF
    EXPECT_FLOAT_EQ(Tables.PeakOffsetCoefficients.A[2][2][0], 0.0f);
    EXPECT_FLOAT_EQ(Tables.PeakOffsetCoefficients.A[1][1][0], 0.0f);

    // The M-line file gets a row with x where a number belongs, so the calibration reader fails
    // with a type mismatch and the start-up ends.
    WriteFile(program_ + "TARNIVEX-M.CAL", "1 \"TAP\" 0 1 0.5 x 0\r\n");
    Run();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "WaveCalibrateReadWrite2");
    EXPECT_TRUE(Dialogs().shownMessages[0].text.startsWith("Type mismatch"));
}

}  // namespace
