// The rules beyond single keys: derived settings, checks that combine keys,
// the user data folder, the stage maps, the log font and an empty file.

#include <QFontDatabase>
#include <cstddef>

#include "config/init_ini_rows.h"
#include "ini_fixture.h"

namespace {

using RuleTest = IniFolder;

TEST_F(RuleTest, AnEmptyFileGivesEveryKeyItsDefaultAndNoMessage) {
    Read("");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());

    // every setting a row fills holds the same value as a fresh state's initialiser,
    // so the tables and the initialisers agree
    const ConfigSettings freshSettings;
    const LogState freshLog;
    const ShellState freshShell;
    auto freshCopyOf = [&](const auto* member) {
        using Type = std::remove_cvref_t<decltype(*member)>;
        const auto address = reinterpret_cast<const char*>(member);
        auto inside = [&](const auto& object) {
            const auto start = reinterpret_cast<const char*>(&object);
            return address >= start && address < start + sizeof(object);
        };
        auto at = [&](const auto& live, const auto& fresh) {
            const std::ptrdiff_t offset = address - reinterpret_cast<const char*>(&live);
            return reinterpret_cast<const Type*>(reinterpret_cast<const char*>(&fresh) + offset);
        };
        if (inside(Settings)) return at(Settings, freshSettings);
        if (inside(Log)) return at(Log, freshLog);
        EXPECT_TRUE(inside(Shell));
        return at(Shell, freshShell);
    };
    int rows = 0;
    for (const ini::Section* section :
         {&GeneralSection(), &SoftwareSection(), &HardwareSection(), &ImageSection(),
          &FaradaySection(), &CountingSection(), &PHASection(), &PlotSection(), &StandardsSection(),
          &SerialSection()}) {
        for (const ini::Step& step : section->steps) {
            const auto* row = std::get_if<ini::KeyRow>(&step);
            if (!row) continue;
            ++rows;
            std::visit(
                [&](auto* setting) {
                    EXPECT_EQ(*setting, *freshCopyOf(setting)) << row->key.toStdString();
                },
                row->setting);
        }
    }
    EXPECT_GT(rows, 250);
    EXPECT_EQ(Settings.UserDataDirectory, QDir::cleanPath(folder.filePath("UserData")));
    EXPECT_EQ(Settings.MaxMenuFileArray, 5);
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 4);
    EXPECT_EQ(Settings.CounterTimerDeviceNames[1], "IOMapper0");
}

TEST_F(RuleTest, StageMotorNumbersFollowTheSpectrometers) {
    Read("[Hardware]\nNumberOfFixedSpecs=2\nNumberOfTunableSpecs=3\nNumberOfStageMotors=3");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.XMotor, 4);
    EXPECT_EQ(Settings.YMotor, 5);
    EXPECT_EQ(Settings.ZMotor, 6);
    EXPECT_EQ(Settings.WMotor, 7);
    EXPECT_EQ(Log.PendingLogText, "");
}

TEST_F(RuleTest, MissingSpectrometersAndStageMotorsAreLoggedNotShown) {
    Read("[Hardware]\nNumberOfStageMotors=0");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Log.PendingLogText, "Warning- No spectrometers defined in " + Path() +
                                      "\r\nWarning- No stage motors defined in " + Path() + "\r\n");
    EXPECT_EQ(Settings.XMotor, 1);
}

TEST_F(RuleTest, NineSpectrometersAreAllowed) {
    Read("[Hardware]\nNumberOfFixedSpecs=3\nNumberOfTunableSpecs=6\nNumberOfStageMotors=4");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.WMotor, 10);
}

TEST_F(RuleTest, ROMPeakingMethodNeedsTheHardware) {
    Read("[General]\nPeakCenterMethod=2");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList{"ROM Peaking was specified as the default peak center "
                                          "method, however ROM Peaking is not available in " +
                                          Path()});
    EXPECT_EQ(Settings.PeakCenterMethod, 1);

    SetUp();
    Read("[General]\nPeakCenterMethod=2\n[Hardware]\nROMPeakingPresent=1");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.PeakCenterMethod, 2);
}

TEST_F(RuleTest, SmallRulesOfHardwareKeys) {
    Read(
        "[Hardware]\nStageBacklashFlag=1\nRotationMotorIndexNumber=-3\n"
        "CounterTimerDeviceName=dev0,dev1,,dev3,dev4,dev5");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_TRUE(Settings.StageBacklashFlagX);
    EXPECT_TRUE(Settings.StageBacklashFlagY);
    EXPECT_TRUE(Settings.StageBacklashFlagZ);
    EXPECT_FALSE(Settings.SpecBacklashFlag);
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 0);
    const QStringList names(std::begin(Settings.CounterTimerDeviceNames),
                            std::end(Settings.CounterTimerDeviceNames));
    EXPECT_EQ(names, (QStringList{"", "dev0", "dev1", "", "dev3", "dev4"}));

    SetUp();
    Read("[Hardware]\nRotationMotorIndexNumber=6\nCounterTimerDeviceName=only");
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 6);
    EXPECT_FALSE(Settings.StageBacklashFlagX);
    EXPECT_EQ(Settings.CounterTimerDeviceNames[1], "only");
    EXPECT_EQ(Settings.CounterTimerDeviceNames[2], "");
}

TEST_F(RuleTest, UserDataFolderForms) {
    QDir(folder.path()).mkdir("Data");
    QDir(folder.path()).mkpath("Nested/Deeper");
    const QString data = QDir::cleanPath(folder.filePath("Data"));
    const struct {
        QByteArray value;
        QString expected;
    } cases[] = {
        {"UserDataDirectory=" + data.toLocal8Bit() + "\\", data},
        {"UserDataDirectory=" + data.toLocal8Bit() + "/", data},
        {"UserDataDirectory=\"" + data.toLocal8Bit() + "\"", data},
        {"UserDataDirectory=   ", QDir::cleanPath(folder.filePath("UserData"))},
        {"UserDataDirectory=", QDir::cleanPath(folder.filePath("UserData"))},
        {"UserDataDirectory=data", data},
        {"UserDataDirectory=Nested\\Deeper", QDir::cleanPath(folder.filePath("Nested/Deeper"))},
    };
    for (const auto& c : cases) {
        SetUp();
        QDir(folder.path()).mkdir("Data");
        Read("[Software]\n" + c.value);
        EXPECT_EQ(MessageTexts(), QStringList()) << c.value.constData();
        EXPECT_EQ(Settings.UserDataDirectory, c.expected) << c.value.constData();
    }
}

// A configuration file saved by a Windows editor: in its code page or as
// UTF-8, with or without a byte-order mark in front of the first section.
TEST_F(RuleTest, AUserDataFolderWithAccentsIsFoundInEveryEncoding) {
    const QString daeta = QStringLiteral("D\u00E4t\u00E4");
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"Windows-1252", "[Software]\nUserDataDirectory=D\xE4t\xE4"},
        {"Windows-1252 with a mark", "\xEF\xBB\xBF[Software]\nUserDataDirectory=D\xE4t\xE4"},
        {"UTF-8", "[Software]\nUserDataDirectory=D\xC3\xA4t\xC3\xA4"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF[Software]\nUserDataDirectory=D\xC3\xA4t\xC3\xA4"},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir(daeta));
        Read(c.file);
        EXPECT_EQ(MessageTexts(), QStringList()) << c.name;
        EXPECT_EQ(Settings.UserDataDirectory, QDir::cleanPath(folder.filePath(daeta))) << c.name;
        QDir(folder.path()).rmdir(daeta);
    }
}

TEST_F(RuleTest, UserDataFolderInAnyCaseIsFound) {
    QDir(folder.path()).rmdir("UserData");
    QDir(folder.path()).mkdir("userdata");
    Read("");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.UserDataDirectory, QDir::cleanPath(folder.filePath("userdata")));

    SetUp();
    QDir(folder.path()).rmdir("userdata");
    QDir(folder.path()).rmdir("UserData");
    Read("");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList{"User Data Directory " + Settings.ApplicationDirectory +
                                          "UserData is invalid in " + Path()});
}

TEST_F(RuleTest, StageMapsAreCheckedAndFilled) {
    WriteFile(folder.filePath("STAGE1.WMF"), "x");
    WriteFile(folder.filePath("stage2.wmf"), "x");
    Read(
        "[Standards]\nStageBitMapCount=2\nStageBitMapFile=STAGE1.WMF,STAGE2.WMF,extra.wmf\n"
        "StageBitMapXmin=-10,-20.5\nStageBitMapXmax=10,20\nStageBitMapYmin=-5,0\n"
        "StageBitMapYmax=5,7abc");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.StageBitMapFile[1], "STAGE1.WMF");
    EXPECT_EQ(Settings.StageBitMapFile[2], "stage2.wmf") << "the name found in the folder";
    EXPECT_EQ(Settings.StageBitMapFile[3], "") << "beyond the count";
    EXPECT_EQ(Settings.StageBitMapXmin[2], -20.5f);
    EXPECT_EQ(Settings.StageBitMapXmax[1], 10.0f);
    EXPECT_EQ(Settings.StageBitMapYmin[2], 0.0f);
    EXPECT_EQ(Settings.StageBitMapYmax[2], 7.0f);
}

TEST_F(RuleTest, MissingStageMapEdgesAreZeroAndEqualEdgesEndTheProgram) {
    WriteFile(folder.filePath("A.WMF"), "x");
    WriteFile(folder.filePath("B.WMF"), "x");
    const char* files = "[Standards]\nStageBitMapCount=2\nStageBitMapFile=A.WMF,B.WMF\n";
    Read(QByteArray(files) +
         "StageBitMapXmin=1\nStageBitMapXmax=5\nStageBitMapYmin=1,1\n"
         "StageBitMapYmax=2,2\n[Serial]\nDataBits=7");
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList{"Stage Bit Map  2 X or Y min and max values are equal "
                                          "for B.WMF in " +
                                          Path()});
    EXPECT_EQ(Settings.SerialDataBits, 8);

    // absent edges are "0.0", empty ones give an empty list: both leave the edges equal
    for (const char* edges : {"", "StageBitMapXmin=\nStageBitMapXmax=\n"}) {
        SetUp();
        Read(QByteArray(files) + edges);
        EXPECT_TRUE(Shell.ErrorFlag) << edges;
        EXPECT_EQ(MessageTexts(),
                  QStringList{"Stage Bit Map  1 X or Y min and max values are equal for A.WMF in " +
                              Path()})
            << edges;
    }
}

TEST_F(RuleTest, TheLogFontIsAppliedOnceWhenItHasBeenRead) {
    struct Call {
        bool applyName;
        QString name;
        int size;
        bool bold;
        float logInterval;  // not yet read when the font is applied
    };
    QList<Call> calls;
    const auto record = [&](bool applyName) {
        calls << Call{applyName, Log.LogWindowFontName, Log.LogWindowFontSize,
                      Log.LogWindowFontBold, Settings.LogWindowInterval};
    };

    InitApplyLogFontHook = record;
    Read(
        "[Software]\nLogWindowFontName=No Such Font Family\nLogWindowFontSize=40\n"
        "LogWindowFontBold=0\nLogWindowInterval=2");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls[0].applyName);
    EXPECT_EQ(calls[0].name, "No Such Font Family");
    EXPECT_EQ(calls[0].size, 10) << "out of range: the default";
    EXPECT_FALSE(calls[0].bold);
    EXPECT_EQ(calls[0].logInterval, 0.5f);
    EXPECT_EQ(MessageTexts(), QStringList{"Default LogWindowFontSize out of range in " + Path()});

    const QStringList families = QFontDatabase::families();
    if (families.isEmpty()) GTEST_SKIP() << "no screen fonts here";
    const QString family = families.first();
    SetUp();
    calls.clear();
    InitApplyLogFontHook = record;
    Read("[Software]\nLogWindowFontName=" + family.toLatin1() + "\nLogWindowFontSize=12");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].applyName);
    EXPECT_EQ(calls[0].size, 12);

    SetUp();
    calls.clear();
    InitApplyLogFontHook = record;
    Read("[Software]\nLogWindowFontName=" + family.toUpper().toLatin1());
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].applyName, family.toUpper() == family) << "the name must match exactly";
}

TEST_F(RuleTest, DamagedConfigurationFilesEndInMessagesNotCrashes) {
    QByteArray garbage;
    for (int i = 0; i < 200000; ++i) garbage.append(char((i * 7919 + 13) % 251));
    const QByteArray files[] = {
        garbage,
        "[General\nKiloVolts=20\n[Software",
        "[General]\nKiloVolts=20\nKiloVolts=abc\n[general]\nKiloVolts=30\n",
        "[General]\nUserName=" + QByteArray(1 << 20, 'u') + "\n",
        "no equals sign anywhere\n[General]\nKiloVolts\n",
    };
    for (const QByteArray& file : files) {
        SetUp();
        Read(file);
        EXPECT_FALSE(Shell.ErrorFlag) << MessageTexts().join(" | ").toStdString();
    }
    // the repeated key: the first wins
    SetUp();
    Read(files[2]);
    EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f);
    SetUp();
    Read(files[3]);
    EXPECT_EQ(Settings.UserName.size(), 254);
}

}  // namespace

namespace {

TEST_F(RuleTest, AFullInstallationFileReadsWithoutAMessage) {
    WriteFile(folder.filePath("STAGE1.WMF"), "x");
    WriteFile(folder.filePath("STAGE2.WMF"), "x");
    Read(ReadFile(VELLOGRAPH_SOURCE_DIR "/tests/config/full_tarnivex.ini"));
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.UserName, "Probe Lab");
    EXPECT_EQ(Settings.DefaultTakeoff, 52.5f);
    EXPECT_EQ(Settings.InterfaceType, 1);
    EXPECT_EQ(Settings.WMotor, 8);
    EXPECT_EQ(Settings.CounterTimerDeviceNames[2], "IOMapper7");
    EXPECT_EQ(Settings.FaradayStagePositions[2], -3.25f);
    EXPECT_EQ(Settings.PHAGainBiasNumberofChannels, 8);
    EXPECT_EQ(Settings.StageBitMapYmax[2], 15000.0f);
    EXPECT_EQ(Settings.STDPOS[99], "Standard 99");
    EXPECT_EQ(Settings.SerialHandShaking, 0);
    EXPECT_TRUE(Settings.StageBacklashFlagZ);
}

}  // namespace
