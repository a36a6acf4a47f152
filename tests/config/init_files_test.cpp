/*
 * Tests the start-up steps that locate the program folder and its files. InitFiles turns
 * Settings.ApplicationDirectory into an absolute path ending in one slash, fills in every data
 * file path, makes the folder above the program folder current, and on the first start creates
 * UserData and copies the user data files into it. InitCheckFiles then checks the required
 * reference files in a fixed order. Both steps report failure through Shell.ErrorFlag and a single
 * recorded message. The lookup helpers match a file name exactly first and otherwise in any letter
 * case.
 */
#include "config/init_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

#include "config/file_lookup.h"
#include "config/init_ini.h"
#include "config/settings.h"
#include "shell/help.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "test_paths.h"

namespace {

// The files InitCheckFiles requires, by name in the program folder.
const QStringList kRequiredReferenceFiles = {
    "STANDARD.MDB", "XLINE.DAT",  "XEDGE.DAT",  "XFLUR.DAT",  "ELEMENTS.DAT", "ABSORB.DAT",
    "EMPMAC.DAT",   "EMPAPF.DAT", "LINEMU.DAT", "CITZMU.DAT", "EMPFAC.DAT",   "EMPPHA.DAT"};

// The files every first start copies into the user data folder.
const QStringList kUserDataFiles = {
    "MORVAST.DAT",    "MODAL.DAT",      "NISTBIN.DAT",    "GARVELL.DAT", "AUAGCU2.DAT",
    "NISTBINA20.DAT", "NISTBINZ10.DAT", "GARVELLA20.DAT", "GARVELLZ10.DAT", "DHZ.DAT",
    "SRM.DAT",        "ORE.DAT"};

// Each fake file holds its own name, so a copy can be traced to its source; the ore.dat copy below
// still reads "content of ORE.DAT".
QByteArray ContentOf(const QString& name) { return "content of " + name.toLatin1() + "\r\n"; }

// Each test gets a program folder "program" inside a temporary folder, so that
// the folder above it (which becomes the current folder) is also temporary.
class InitFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // InitFiles changes the current folder, so the current folder is saved here and put back
        // in TearDown.
        savedCurrent_ = QDir::currentPath();
        ASSERT_TRUE(root_.isValid());
        program_ = root_.path() + "/program/";
        ASSERT_TRUE(QDir().mkpath(program_));
    }
    void TearDown() override { QDir::setCurrent(savedCurrent_); }

    void WriteProgramFiles(const QStringList& names) {
        for (const QString& name : names) WriteFile(program_ + name, ContentOf(name));
    }
    void WriteCompleteProgramFolder() {
        WriteProgramFiles(kUserDataFiles);
        WriteProgramFiles(kRequiredReferenceFiles);
    }
    // The folder is set anew before each run, so a run after ResetProgramState still finds it.
    void RunInitFiles() {
        Settings.ApplicationDirectory = program_;
        InitFiles();
    }
    // The entries are sorted by name so the list can be compared with a sorted expected list.
    QStringList UserDataEntries() const {
        return QDir(program_ + "UserData").entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir root_;
    QString program_;
    QString savedCurrent_;
};

TEST(FindFileInFolder, ExactNameFirstThenAnyLetterCase) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    WriteFile(folder + "MOTORS.DAT", "exact");
    WriteFile(folder + "motors.dat", "lower");
    WriteFile(folder + "crystals.dat", "lower only");
    WriteFile(folder + "Sub/inner.dat", "in a sub-folder");
    QDir().mkpath(folder + "XLINE.DAT");  // a folder is not a file

    struct Case {
        QString folder;
        QString name;
        QString found;  // empty: none
    };
    // Traced: with both MOTORS.DAT and motors.dat present, the exact name wins, and Crystals.DAT
    // finds crystals.dat. A folder named XLINE.DAT is not a file. A name holding a slash, an empty
    // name and an empty folder all find nothing. A folder given without its slash still yields a
    // path with one.
    const Case cases[] = {
        {folder, "MOTORS.DAT", folder + "MOTORS.DAT"},
        {folder, "motors.dat", folder + "motors.dat"},
        {folder, "Crystals.DAT", folder + "crystals.dat"},
        {dir.path(), "CRYSTALS.DAT", folder + "crystals.dat"},  // folder without "/"
        {folder, "SCALERS.DAT", ""},
        {folder, "XLINE.DAT", ""},
        {folder, "SUB", ""},
        {folder, "Sub/inner.dat", ""},  // names only, never paths
        {folder, "", ""},
        {"", "MOTORS.DAT", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFileInFolder(c.folder, c.name), c.found)
            << qPrintable(c.folder + " " + c.name);

    // FindSubfolderInFolder matches folders only, in any letter case. FilePathInFolder gives the
    // real name of a file it finds and otherwise the name as given in that folder, which is how
    // CHARGES.DAT gets a path before it exists. FileExistsAsWritten is true for CRYSTALS.DAT
    // although only crystals.dat exists.
    EXPECT_EQ(FindSubfolderInFolder(folder, "sub"), folder + "Sub");
    EXPECT_EQ(FindSubfolderInFolder(folder, "MOTORS.DAT"), "");
    EXPECT_EQ(FilePathInFolder(folder, "CRYSTALS.DAT"), folder + "crystals.dat");
    EXPECT_EQ(FilePathInFolder(folder, "CHARGES.DAT"), folder + "CHARGES.DAT");
    EXPECT_EQ(FilePathInFolder(dir.path(), "CHARGES.DAT"), folder + "CHARGES.DAT");
    EXPECT_TRUE(FileExistsAsWritten(folder + "CRYSTALS.DAT"));
    EXPECT_FALSE(FileExistsAsWritten(folder + "CHARGES.DAT"));
    EXPECT_FALSE(FileExistsAsWritten(""));
}

TEST_F(InitFilesTest, ProgramFolderEndsWithExactlyOneSlashAndIsAbsolute) {
    WriteCompleteProgramFolder();
    const QString expected = QDir(program_).absolutePath() + "/";
    QDir::setCurrent(root_.path());
    // Five spellings of one folder: as made, with a second slash, without the slash, and two
    // relative forms. Each must end as the same absolute path with one slash, and IniFileName is
    // built from that path.
    const QString given[] = {program_, program_ + "/", program_.chopped(1), "program",
                             "./program/"};
    for (const QString& folder : given) {
        ResetProgramState();
        QDir::setCurrent(root_.path());  // the relative forms are relative to this
        Settings.ApplicationDirectory = folder;
        InitFiles();
        EXPECT_FALSE(Shell.ErrorFlag) << qPrintable(folder);
        EXPECT_EQ(Settings.ApplicationDirectory, expected) << qPrintable(folder);
        EXPECT_EQ(Settings.IniFileName, expected + "TARNIVEX.INI") << qPrintable(folder);
    }
}

TEST_F(InitFilesTest, SetsEveryPathTheHelpFileAndTheDisplayName) {
    WriteCompleteProgramFolder();
    // Only motors.dat exists, with no upper-case MOTORS.DAT, so MotorsFile takes the lower-case
    // name, while absent files such as XRAY.MDB and CHARGES.DAT get the name as given.
    WriteFile(program_ + "motors.dat", "written in lower case by a copy");
    Settings.ExecutableName = "VELLOGRAPH";
    RunInitFiles();
    ASSERT_FALSE(Shell.ErrorFlag);

    const QString dir = Settings.ApplicationDirectory;
    // VELLOGRAPH becomes Vellograph for display.
    EXPECT_EQ(Settings.ProgramDisplayName, "Vellograph");
    EXPECT_EQ(Settings.HelpFileName, UserGuidePath());
    const std::pair<QString, QString> paths[] = {
        {Settings.XLineFile, "XLINE.DAT"},
        {Settings.XEdgeFile, "XEDGE.DAT"},
        {Settings.XFlurFile, "XFLUR.DAT"},
        {Settings.AbsorbFile, "ABSORB.DAT"},
        {Settings.XrayDatabaseFile, "XRAY.MDB"},
        {Settings.EmpMacFile, "EMPMAC.DAT"},
        {Settings.EmpApfFile, "EMPAPF.DAT"},
        {Settings.EmpFacFile, "EMPFAC.DAT"},
        {Settings.EmpPhaFile, "EMPPHA.DAT"},
        {Settings.IniFileName, "TARNIVEX.INI"},
        {Settings.ElementsFile, "ELEMENTS.DAT"},
        {Settings.CrystalsFile, "CRYSTALS.DAT"},
        {Settings.MotorsFile, "motors.dat"},  // found in another letter case
        {Settings.ScalersFile, "SCALERS.DAT"},
        {Settings.ChargesFile, "CHARGES.DAT"},
        {Settings.DetectorsFile, "DETECTORS.DAT"},
        {Settings.UserDatabaseFile, "USER.MDB"},
        {Settings.PositionDatabaseFile, "POSITION.MDB"},
        {Settings.SetupDatabaseFile, "SETUP.MDB"},
        {Settings.ProcessFlagsFile, "PROCESS.DAT"},
        {Settings.AlphaFactorFile, "UNTITLED.AFA"},
        {Settings.CrystalCalibrationFiles[0], "TARNIVEX-K.CAL"},
        {Settings.CrystalCalibrationFiles[1], "TARNIVEX-L.CAL"},
        {Settings.CrystalCalibrationFiles[2], "TARNIVEX-M.CAL"},
    };
    for (const auto& [setting, name] : paths) EXPECT_EQ(setting, dir + name);

    // the folder that holds the program folder becomes the current folder
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(root_.path()).canonicalPath());
}

TEST_F(InitFilesTest, FirstStartMakesAndFillsTheUserDataFolderOnlyOnce) {
    WriteCompleteProgramFolder();
    // Optional files are copied only when present; these two are present, and the other optional
    // files are not.
    WriteProgramFiles({"GRIDMIN.DAT", "XYSCAN.DAT"});  // two of the optional files
    RunInitFiles();
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());

    QStringList expected = kUserDataFiles;
    expected << "GRIDMIN.DAT"
             << "XYSCAN.DAT";
    expected.sort();
    EXPECT_EQ(UserDataEntries(), expected);
    for (const QString& name : expected)
        EXPECT_EQ(ReadFile(program_ + "UserData/" + name), ContentOf(name)) << qPrintable(name);

    // a later start leaves the folder as the user has made it
    QFile::remove(program_ + "UserData/ORE.DAT");
    WriteFile(program_ + "UserData/SRM.DAT", "edited by the user");
    WriteProgramFiles({"JEOLOX.MDB"});
    // On this second start the folder exists and nothing is copied: ORE.DAT stays deleted, SRM.DAT
    // keeps the user's text, and the newly added JEOLOX.MDB is not copied in.
    RunInitFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    expected.removeOne("ORE.DAT");
    EXPECT_EQ(UserDataEntries(), expected);
    EXPECT_EQ(ReadFile(program_ + "UserData/SRM.DAT"), "edited by the user");
}

TEST_F(InitFilesTest, UserDataFolderInAnotherLetterCaseCountsAsPresent) {
    WriteCompleteProgramFolder();
    // An existing userdata folder counts as the user data folder, so no UserData folder is made
    // and nothing is copied into it.
    QDir().mkpath(program_ + "userdata");
    RunInitFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_FALSE(QFileInfo::exists(program_ + "UserData"));
    EXPECT_TRUE(QDir(program_ + "userdata").isEmpty());
}

TEST_F(InitFilesTest, DataFilesFoundInAnotherLetterCaseAreCopiedUnderTheirOwnName) {
    WriteCompleteProgramFolder();
    // The copy keeps the program folder's real name, ore.dat, not the listed ORE.DAT.
    QFile::rename(program_ + "ORE.DAT", program_ + "ore.dat");
    RunInitFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(ReadFile(program_ + "UserData/ore.dat"), ContentOf("ORE.DAT"));
}

TEST_F(InitFilesTest, MissingUserDataFileStopsTheFirstStartButNotTheNext) {
    WriteCompleteProgramFolder();
    // SRM.DAT comes before ORE.DAT in the list, so it is copied before copying stops at the
    // missing file with one critical message naming its path.
    QFile::remove(program_ + "ORE.DAT");
    RunInitFiles();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    const ShownMessage& message = Dialogs().shownMessages[0];
    EXPECT_EQ(message.title, "InitFiles");
    EXPECT_EQ(message.buttons, MsgBox::Critical);
    EXPECT_TRUE(message.text.contains(Settings.ApplicationDirectory + "ORE.DAT"))
        << qPrintable(message.text);

    // the folder was made and the files before ORE.DAT were copied
    EXPECT_TRUE(QFileInfo(program_ + "UserData").isDir());
    EXPECT_TRUE(QFileInfo::exists(program_ + "UserData/SRM.DAT"));

    // The next start finds the user data folder and copies nothing, so it passes even though
    // ORE.DAT is still missing.
    ResetProgramState();
    RunInitFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(InitFilesTest, ProgramFolderThatDoesNotExistIsReported) {
    Settings.ApplicationDirectory = root_.path() + "/nowhere";
    InitFiles();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "InitFiles");
    // The message shows the folder with the slash InitFiles adds, and the missing folder is not
    // created.
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "The program folder " + root_.path() + "/nowhere/ was not found");
    EXPECT_FALSE(QFileInfo::exists(root_.path() + "/nowhere"));
}

TEST_F(InitFilesTest, UserDataFolderThatCannotBeMadeIsReported) {
    WriteCompleteProgramFolder();
    // A plain file named UserData stands where the folder must be made, so making the folder
    // fails.
    WriteFile(program_ + "UserData", "a file where the folder should be");
    RunInitFiles();
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "InitFiles");
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Unable to create the user data folder " +
                                                   Settings.ApplicationDirectory + "UserData");
}

TEST_F(InitFilesTest, CheckFilesPassesWhenEveryRequiredFileIsThere) {
    WriteCompleteProgramFolder();
    RunInitFiles();
    InitCheckFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(InitFilesTest, CheckFilesStopsAtTheFirstMissingFileInOrder) {
    WriteCompleteProgramFolder();
    RunInitFiles();
    ASSERT_FALSE(Shell.ErrorFlag);
    // This is read after RunInitFiles has made the folder absolute, since the messages use that
    // form.
    const QString dir = Settings.ApplicationDirectory;
    // Each pass hides the file at position i and every later one, so only a check that goes in
    // list order and stops at the first missing file names file i. The names are restored at the
    // end of the pass.
    for (qsizetype i = 0; i < kRequiredReferenceFiles.size(); ++i) {
        const QString& name = kRequiredReferenceFiles[i];
        SCOPED_TRACE(name.toStdString());
        Dialogs().resetScripted();
        // this one and every later one are missing: the message names this one
        for (qsizetype j = i; j < kRequiredReferenceFiles.size(); ++j)
            QFile::rename(dir + kRequiredReferenceFiles[j],
                          dir + "gone-" + kRequiredReferenceFiles[j]);
        InitCheckFiles();
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, "The " + dir + name + " file was not found");
        EXPECT_EQ(Dialogs().shownMessages[0].title, "InitCheckFiles");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
        for (qsizetype j = i; j < kRequiredReferenceFiles.size(); ++j)
            QFile::rename(dir + "gone-" + kRequiredReferenceFiles[j],
                          dir + kRequiredReferenceFiles[j]);
    }
}

TEST_F(InitFilesTest, CheckFilesAcceptsRequiredFilesInAnotherLetterCase) {
    WriteCompleteProgramFolder();
    RunInitFiles();
    for (const QString& name : kRequiredReferenceFiles)
        QFile::rename(program_ + name, program_ + name.toLower());
    InitCheckFiles();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

// The demo folder holds every file a first start copies and the required
// files of the shared installation, except the reference tables and the
// x-ray line table, which come from their own generators.
TEST_F(InitFilesTest, DemoFolderStartsWithoutMessages) {
    const QDir demo(SourceDir() + "/demo");
    ASSERT_TRUE(demo.exists());
    for (const QString& name : demo.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(demo.filePath(name), program_ + name)) << qPrintable(name);
    ASSERT_FALSE(QFileInfo::exists(program_ + "UserData"));
    // A placeholder is written only when FindFileInFolder finds no such file in any letter case.
    for (const char* name : {"XLINE.DAT", "ELEMENTS.DAT"})
        if (FindFileInFolder(program_, name).isEmpty()) WriteFile(program_ + name, "generated");

    RunInitFiles();
    ASSERT_FALSE(Shell.ErrorFlag);
    for (const QString& name : kUserDataFiles)
        EXPECT_TRUE(QFileInfo::exists(program_ + "UserData/" + name)) << qPrintable(name);
    InitCheckFiles();
    EXPECT_FALSE(Shell.ErrorFlag);

    // its configuration describes a whole instrument and passes every check
    InitINI();
    EXPECT_FALSE(Shell.ErrorFlag);
    // The demo configuration has interface type 0, two fixed and five tunable spectrometers, four
    // stage motors and a Faraday cup.
    EXPECT_EQ(Settings.InterfaceType, 0);
    EXPECT_EQ(Settings.NumberOfFixedSpecs, 2);
    EXPECT_EQ(Settings.NumberOfTunableSpecs, 5);
    EXPECT_EQ(Settings.NumberOfStageMotors, 4);
    EXPECT_TRUE(Settings.FaradayCupPresent);
    ASSERT_EQ(Settings.StageBitMapCount, 2);
    for (int map = 1; map <= Settings.StageBitMapCount; ++map) {
        // a placeable metafile, drawn to the stage's proportions
        const QByteArray picture = ReadFile(program_ + Settings.StageBitMapFile[map]);
        ASSERT_GE(picture.size(), 22) << map;
        EXPECT_EQ(picture.left(4), QByteArray("\xD7\xCD\xC6\x9A", 4)) << map;
        // Reads a little-endian signed 16-bit word at byte offset at.
        const auto word = [&](int at) {
            return static_cast<int16_t>(static_cast<uint8_t>(picture[at]) |
                                        static_cast<uint8_t>(picture[at + 1]) << 8);
        };
        // The differences of the words at offsets 10 and 6, and at 12 and 8, give the picture's
        // width and height; their ratio must match the stage map's width over height within 0.01.
        const double pictureRatio = double(word(10) - word(6)) / (word(12) - word(8));
        const double stageRatio =
            std::abs(Settings.StageBitMapXmax[map] - Settings.StageBitMapXmin[map]) /
            std::abs(Settings.StageBitMapYmax[map] - Settings.StageBitMapYmin[map]);
        EXPECT_NEAR(pictureRatio, stageRatio, 0.01) << map;
    }
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

}  // namespace
