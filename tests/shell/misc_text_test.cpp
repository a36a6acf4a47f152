/*
 * Tests the text comparison, table search, path splitting, folder change and name checks, mostly
 * through case tables where each row pins one rule. Text matching ignores case and surrounding
 * blanks; IPOS1 and IPOS3 search tables from index 1 and answer 0 for no match; the path routines
 * split at the last slash or backslash. MiscChangePath, MiscCheckName and MiscParseStringToString
 * report failure through Shell.ErrorFlag and recorded dialogs, which ResetProgramState clears
 * before each case.
 */
#include "shell/misc_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>

#include "test_support.h"

TEST(MiscDifferenceIsSmall, ComparesRelativeToTheFirstValue) {
    struct Case {
        float a, b, tolerance;
        bool small;
    };
    // The difference is measured relative to a, or to b when a is zero. For 100 and 100.5 it is
    // 0.5/100 = 0.005, so a tolerance of exactly 0.005 is not small and the test is strict. For
    // 1e30 and -1e30 it is 2, under the tolerance of 3.
    const Case cases[] = {
        {0, 0, 0, true},  // two zeros match for any tolerance
        {0, 0, -1, true},
        {0, 5, 0.5f, false},  // relative to b: 1
        {0, 5, 2, true},
        {5, 0, 0.5f, false},  // relative to a: 1
        {100, 100.1f, 0.002f, true},
        {100, 100.5f, 0.005f, false},  // the difference equals the tolerance
        {100, 100.5f, 0.0051f, true},
        {-100, -100.1f, 0.002f, true},
        {100, -100, 1.5f, false},
        {1e30f, -1e30f, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiscDifferenceIsSmall(c.a, c.b, c.tolerance), c.small)
            << c.a << " " << c.b << " " << c.tolerance;
    }
}

TEST(MiscTextMatches, IgnoresCaseAndSurroundingBlanks) {
    EXPECT_TRUE(MiscTextMatches(" LiF ", "lif"));
    EXPECT_TRUE(MiscTextMatches("", "   "));
    EXPECT_FALSE(MiscTextMatches("PET", "TAP"));
    EXPECT_FALSE(MiscTextMatches("L iF", "LiF"));
}

// Element 0 is never searched, and names are compared like MiscTextMatches, so " LiF " at index 1
// matches "lif" before "lif" at index 3 is reached.
TEST(IPOS1, FindsTheFirstMatchingNameOfTheCountedPart) {
    const std::array<QString, 5> names = {"unused", " LiF ", "PET", "lif", "TAP"};
    EXPECT_EQ(IPOS1(4, "lif", names), 1);
    EXPECT_EQ(IPOS1(4, "PET ", names), 2);
    EXPECT_EQ(IPOS1(3, "TAP", names), 0);  // beyond the count
    EXPECT_EQ(IPOS1(4, "TAP", names), 4);
    EXPECT_EQ(IPOS1(4, "unused", names), 0);  // element 0 is not searched
    EXPECT_EQ(IPOS1(0, "LiF", names), 0);
    EXPECT_EQ(IPOS1(-3, "LiF", names), 0);
    EXPECT_EQ(IPOS1(200, "TAP", names), 4);  // a count beyond the table is cut to it
    EXPECT_EQ(IPOS1(200, "LDE1", names), 0);
}

// Values must be exactly equal; 1.5 appears at indexes 1 and 3, and the first one wins.
TEST(IPOS3, FindsTheFirstEqualValue) {
    const std::array<float, 4> values = {9.5f, 1.5f, 2.5f, 1.5f};
    EXPECT_EQ(IPOS3(3, 1.5f, values), 1);
    EXPECT_EQ(IPOS3(3, 2.5f, values), 2);
    EXPECT_EQ(IPOS3(1, 2.5f, values), 0);
    EXPECT_EQ(IPOS3(3, 9.5f, values), 0);
    EXPECT_EQ(IPOS3(100, 7, values), 0);
    EXPECT_EQ(IPOS3(0, 1.5f, values), 0);
}

TEST(PathRoutines, SplitFolderAndNameWithEitherSeparator) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* folderWithoutSeparator;
    };
    // The folder keeps its trailing separator, while MiscGetPathOnly2 drops it, so "/scan.out"
    // gives "/" and "". The "/data/data" rows show that the split is made at the last separator,
    // not by searching for the name's text.
    const Case cases[] = {
        {"/data/run/scan.out", "scan.out", "/data/run/", "/data/run"},
        {"C:\\data\\scan.out", "scan.out", "C:\\data\\", "C:\\data"},
        {"mixed\\folder/file.txt", "file.txt", "mixed\\folder/", "mixed\\folder"},
        // a folder named like its file keeps its name
        {"/data/data", "data", "/data/", "/data"},
        {"C:\\data\\data", "data", "C:\\data\\", "C:\\data"},
        {"scan.out", "scan.out", "", ""},
        {"", "", "", ""},
        {"/data/run/", "", "/data/run/", "/data/run"},
        {"/scan.out", "scan.out", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiscGetFileNameOnly(c.path), c.name) << c.path;
        EXPECT_EQ(MiscGetPathOnly(c.path), c.folder) << c.path;
        EXPECT_EQ(MiscGetPathOnly2(c.path), c.folderWithoutSeparator) << c.path;
    }
}

// ".out" stays whole, so a dot at the first position does not start an extension.
TEST(PathRoutines, FileNameWithoutExtensionStopsAtTheFirstDot) {
    EXPECT_EQ(MiscGetFileNameNoExtension("run.1.out"), "run");
    EXPECT_EQ(MiscGetFileNameNoExtension("run."), "run");
    EXPECT_EQ(MiscGetFileNameNoExtension(".out"), ".out");
    EXPECT_EQ(MiscGetFileNameNoExtension("run"), "run");
    EXPECT_EQ(MiscGetFileNameNoExtension(""), "");
}

class MiscChangePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // MiscChangePath changes the current folder of the whole process, so it is saved here and
        // restored in TearDown to keep later tests unaffected.
        saved_ = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(saved_); }
    // Canonical paths are compared so that links inside the temporary folder's path cannot make
    // the same folder look different.
    static QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }
    QString saved_;
};

TEST_F(MiscChangePathTest, MakesTheFolderOfAFileCurrent) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("runs");
    MiscChangePath(folder.path() + "/runs/scan.out");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Canonical(QDir::currentPath()), Canonical(folder.path() + "/runs"));

    // A backslash also ends the folder part, so this makes the temporary folder itself current.
    MiscChangePath(folder.path() + "\\scan.out");  // a name written with the old separator
    EXPECT_EQ(Canonical(QDir::currentPath()), Canonical(folder.path()));
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(MiscChangePathTest, EmptyTextsAndBareNamesLeaveTheFolder) {
    const QString before = QDir::currentPath();
    MiscChangePath("   ");
    // Blank text and a name with no folder part both leave the current folder as it was.
    MiscChangePath("scan.out");
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
}

TEST_F(MiscChangePathTest, AMissingFolderIsARunTimeFailure) {
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    MiscChangePath(folder.path() + "/missing/scan.out");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(QDir::currentPath(), before);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscChangePath");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    // The message names the missing folder with its trailing separator.
    EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(folder.path() + "/missing/"));
}

TEST(MiscCheckName, RefusesTheReservedNamesOfTheSharedInstallation) {
    struct Case {
        int16_t mode;
        QString path;
        bool refused;
    };
    // The mode decides which database may be used: mode 1 allows STANDARD.MDB and mode 2 allows
    // USER.MDB. The match is case-sensitive and finds a reserved name inside a longer one, as in
    // MOTORS.DAT.bak and MYPOSITION.MDB.
    QList<Case> cases = {
        {0, "/data/MOTORS.DAT", true},
        {0, "/data/motors.dat", false},  // the test is case-sensitive
        {0, "/data/MOTORS.DAT.bak", true},
        {0, "/data/run1.out", false},
        {0, "/data/STANDARD.MDB", true},
        {1, "/data/STANDARD.MDB", false},
        {2, "/data/STANDARD.MDB", true},
        {0, "/data/USER.MDB", true},
        {1, "/data/USER.MDB", true},
        {2, "/data/USER.MDB", false},
        {0, "/data/TARNIVEX.INI", true},
        {0, "/data/TARNIVEX-K.CAL", false},
        {0, "/data/POSITION.MDB", true},
        {0, "/data/MYPOSITION.MDB", true},
        {0, "/data/EMPPHA.DAT", true},
    };
    for (const char* name : {"SETUP.MDB", "XRAY.MDB", "TEMP.MDB", "ABSORB.DAT", "ELEMENTS.DAT",
                             "CRYSTALS.DAT", "SCALERS.DAT", "XEDGE.DAT", "XFLUR.DAT", "EMPMAC.DAT",
                             "EMPAPF.DAT", "EMPFAC.DAT"})
        cases.append({0, QString("/data/") + name, true});
    // the file-name stems of the sibling programs of the shared installation
    for (const char* stem : {"QUORRA.", "BRISKELD.", "VANDRILOQ.", "PELTRAWIND."}) {
        // Only the upper-case form is reserved; the lower-case row below must pass.
        cases.append({0, QString("/data/") + stem + "INI", true});
        cases.append({0, QString("/data/") + QString(stem).toLower() + "ini", false});
    }
    for (const Case& c : cases) {
        ResetProgramState();
        // The flag is preset to the opposite of the expected outcome, so the check must set or
        // clear it.
        Shell.ErrorFlag = !c.refused;  // a stale flag must not survive the call
        MiscCheckName(c.mode, c.path);
        EXPECT_EQ(Shell.ErrorFlag, c.refused) << c.mode << " " << c.path.toStdString();
        EXPECT_EQ(Dialogs().shownMessages.size(), c.refused ? 1 : 0) << c.path.toStdString();
    }
}

TEST(MiscCheckName, TheWarningNamesThePath) {
    ResetProgramState();
    MiscCheckName(0, "/data/XLINE.DAT");
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Filename /data/XLINE.DAT is a reserved filename, please select another filename");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscCheckName");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
}

TEST(MiscParseStringToString, SplitsOffTheFirstWord) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    };
    // The word comes back in lower case without quotes, even an unclosed one. The rest keeps the
    // blank that followed the word. An empty quoted word "" is accepted here without error.
    const Case cases[] = {
        {"  Fe ka  ", "fe", " ka"}, {"\"LiF\" 3", "lif", " 3"}, {"single", "single", ""},
        {"\"PET", "pet", ""},       {"TAP\" x", "tap", " x"},   {"\"\"", "", ""},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        QString text = c.text;
        QString word = "stale";
        MiscParseStringToString(text, word);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_FALSE(Shell.ErrorFlag) << c.text;
    }
}

TEST(MiscParseStringToString, WalksAListWordByWordAndRefusesTheEmptyRest) {
    ResetProgramState();
    QString text = "Si  Ka \"PET\"";
    QStringList words;
    // The bound of ten keeps the loop finite. The fourth call, made on the empty rest, sets the
    // flag and shows "Empty string".
    for (int i = 0; i < 10; ++i) {
        QString word;
        MiscParseStringToString(text, word);
        if (Shell.ErrorFlag) break;
        words << word;
    }
    EXPECT_EQ(words, QStringList({"si", "ka", "pet"}));
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Empty string");
    EXPECT_EQ(Dialogs().shownMessages[0].title, "MiscParseStringToString");
}
