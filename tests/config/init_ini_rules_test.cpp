// The rules beyond single keys: derived settings, checks that combine keys,
// the user data folder, the stage maps, the log font and an empty file.

#include <QFontDatabase>
#include <QSet>
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "config/init_ini_rows.h"
#include "ini_fixture.h"
#include "test_paths.h"

namespace {

using RuleTest = IniFolder;

// The default of every key of the configuration file's key tables, as the
// documentation of the shared installation gives it, for an empty file: no
// interface type set (0), so the defaults that depend on it are those of the
// other types. Booleans are written as stored, -1 true and 0 false. The
// stage map lists, the keys 1STDPOS to 99STDPOS (all empty), the rotation
// motor (read by a rule) and the user data folder are checked below.
struct DocumentedDefault {
    // Section name as written in the table; the lookup below ignores case in both section and key.
    const char* section;
    const char* key;
    // The default as text, converted by the type of the setting: "-1" is true for a bool, "10.0"
    // reads as 10 for a float, and the remaining types go through toInt.
    const char* value;
};
// Order does not matter here. Each entry is found by name, and the reverse check after the walk
// requires every entry to match some row.
const DocumentedDefault kDocumentedDefaults[] = {
        {"General", "KiloVolts", "15"},
        {"General", "Takeoff", "40"},
        {"General", "BeamCurrent", "30"},
        {"General", "BeamSize", "2"},
        {"General", "Magnification", "400"},
        {"General", "OxideOrElemental", "2"},
        {"General", "PeakCenterMethod", "1"},
        {"General", "DebugMode", "0"},
        {"General", "UserName", "User Name"},
        {"General", "Title", "File Title"},
        {"General", "Description", "File Description"},
        {"General", "FileViewer", "xdg-open"},  // NOTEPAD.EXE on Windows; see the README
        {"General", "CustomLabel1", "Department"},
        {"General", "CustomLabel2", "Account #"},
        {"General", "CustomLabel3", "Group"},
        {"General", "CustomText1", ""},
        {"General", "CustomText2", ""},
        {"General", "CustomText3", ""},
        {"General", "SMTPServerAddress", ""},
        {"General", "SMTPAddressFrom", ""},
        {"General", "SMTPAddressTo", ""},
        {"General", "UseWavFileAfterAutomationString", ""},
        {"Software", "LogWindowFontName", "Courier New"},
        {"Software", "LogWindowFontSize", "10"},
        {"Software", "LogWindowFontBold", "-1"},
        {"Software", "AcquirePositionFontSize", "12"},
        {"Software", "AcquireCountFontSize", "12"},
        {"Software", "LogWindowInterval", "0.5"},
        {"Software", "RealTimeInterval", "0.2"},
        {"Software", "AutomateConfirmDelay", "10.0"},
        {"Software", "EnterPositionsRelative", "0"},
        {"Software", "UpdatePeakWaveScanPositions", "0"},
        {"Software", "MaxMenuFileArray", "5"},  // 4, stored plus one
        {"Software", "ExtendedFormat", "0"},
        {"Software", "MACTypeFlag", "1"},
        {"Software", "PositionImportExportFileType", "1"},
        {"Software", "DeadtimeCorrectionType", "1"},
        {"Software", "AutoFocusStyle", "1"},
        {"Software", "AutoFocusInterval", "5"},
        {"Software", "BiasChangeDelay", "2.0"},
        {"Software", "UseEmpiricalPHADefaults", "0"},
        {"Software", "KilovoltChangeDelay", "5.0"},
        {"Software", "BeamCurrentChangeDelay", "5.0"},
        {"Software", "BeamSizeChangeDelay", "5.0"},
        {"Software", "LogWindowBufferSize", "512000"},
        {"Software", "CommandPacingInterval", "0"},
        {"Software", "PeakOnAssignedStandards", "0"},
        {"Software", "PrintAnalyzedAndSpecifiedOnSameLine", "0"},
        {"Software", "NoMotorPositionLimitsChecking", "0"},
        {"Software", "ExtendedMenu", "0"},
        {"Software", "AutoAnalyze", "0"},
        {"Software", "StatusAlwaysOnTop", "0"},
        {"Software", "FaradayAlwaysOnTop", "0"},
        {"Software", "ColumnConditionChangeDelay", "10.0"},
        {"Software", "SurferOutputVersionNumber", "6"},
        {"Software", "SelPrintStartDoc", "-1"},
        {"Software", "UseMultiplePeakCalibrationOffset", "0"},
        {"Counting", "OnPeakCountTime", "10.0"},
        {"Counting", "OffPeakCountTime", "5.0"},
        {"Counting", "PeakingCountTime", "8.0"},
        {"Counting", "WavescanCountTime", "6.0"},
        {"Counting", "QuickscanCountTime", "0.5"},
        {"Plot", "MinimumKLMDisplay", "0.5"},
        {"Plot", "GraphType", "1"},
        {"Standards", "IncrementXForAdditionalPoints", "0"},
        {"Standards", "IncrementYForReStandardizations", "0"},
        {"Standards", "StandardPointsToAcquire", "5"},
        {"Standards", "StageBitMapCount", "0"},
        {"Serial", "Port", "1"},
        {"Serial", "HandShaking", "1"},
        {"Serial", "Baud", "9600"},
        {"Serial", "Parity", "N"},
        {"Serial", "DataBits", "8"},
        {"Serial", "StopBits", "1"},
        {"Serial", "PortName", ""},  // our own key (README)
        // our own section: nothing configured means no library
        {"Libraries", "CounterTimer", ""},
        {"Libraries", "PHA", ""},
        {"Libraries", "MotionController", ""},
        {"Libraries", "SX50", ""},
        {"Libraries", "Elionix", ""},
        {"Libraries", "EdaxStage", ""},
        {"Hardware", "InterfaceType", "0"},
        {"Hardware", "NumberOfFixedSpecs", "0"},
        {"Hardware", "NumberOfTunableSpecs", "0"},
        {"Hardware", "NumberOfStageMotors", "0"},
        {"Hardware", "JoyStickPresent", "0"},
        {"Hardware", "JoyStickType", "0"},
        {"Hardware", "JoyStickXDeadBand", "2000"},
        {"Hardware", "JoyStickYDeadBand", "2000"},
        {"Hardware", "JoyStickZDeadBand", "2000"},
        {"Hardware", "JoyStickXPolarity", "0"},
        {"Hardware", "JoyStickYPolarity", "0"},
        {"Hardware", "JoyStickZPolarity", "0"},
        {"Hardware", "JoyStickXBufferSize", "1000"},
        {"Hardware", "JoyStickYBufferSize", "1000"},
        {"Hardware", "JoyStickZBufferSize", "100"},
        {"Hardware", "RotationMotorDirectionType", "0"},
        {"Hardware", "SpecBacklashFlag", "0"},
        {"Hardware", "StageBacklashFlag", "0"},
        {"Hardware", "SpecBacklashType", "1"},
        {"Hardware", "StageBacklashType", "1"},
        {"Hardware", "FilamentStandbyPresent", "0"},
        {"Hardware", "FilamentStandbyType", "0"},
        {"Hardware", "EDSInterfacePresent", "0"},
        {"Hardware", "EDSInterfaceType", "0"},
        {"Hardware", "EDSThinWindowPresent", "0"},
        {"Hardware", "EDS_IPAddress", ""},
        {"Hardware", "EDS_ServicePort", ""},
        {"Hardware", "WDS_IPAddress", ""},
        {"Hardware", "WDS_ServicePort", ""},
        {"Hardware", "Rlogin_IPAddress", ""},
        {"Hardware", "Rlogin_Login", ""},
        {"Hardware", "Rlogin_Password", ""},
        {"Hardware", "OperatingVoltagePresent", "0"},
        {"Hardware", "BeamCurrentPresent", "0"},
        {"Hardware", "BeamSizePresent", "0"},
        {"Hardware", "OperatingVoltageType", "0"},
        {"Hardware", "BeamCurrentType", "0"},
        {"Hardware", "BeamSizeType", "0"},
        {"Hardware", "OperatingVoltageTolerance", "0.002"},
        {"Hardware", "BeamCurrentTolerance", "0.02"},
        {"Hardware", "MagnificationPresent", "0"},
        {"Hardware", "MagnificationType", "0"},
        {"Hardware", "AutoFocusPresent", "0"},
        {"Hardware", "AutoFocusType", "0"},
        {"Hardware", "ROMPeakingPresent", "0"},
        {"Hardware", "ROMPeakingType", "0"},
        {"Hardware", "CounterTimerType", "0"},
        {"Hardware", "CounterTimerDeviceName", "IOMapper0"},  // split into a list by a rule
        {"Hardware", "CounterTimerbeamChannel", "1"},
        {"Hardware", "ReadOnlySpecPositions", "0"},
        {"Hardware", "ReadOnlyStagePositions", "0"},
        {"Hardware", "WriteOnlyPHAHardware", "-1"},
        {"Hardware", "StageMotorsAlwaysOn", "0"},
        {"Hardware", "SX50InterfaceBoardType", "1"},
        {"Hardware", "SX50SEMDeviceName", "IOMapper5"},
        {"Hardware", "SX50WDSDeviceName", "IOMapper6"},
        {"Hardware", "SX50PreAcquireString", ""},
        {"Hardware", "SX50PostAcquireString", ""},
        {"Hardware", "SX50nPacing", "2"},
        {"Hardware", "SX50UseTripleRedundancyMotor", "0"},
        {"Hardware", "SX50UseTripleRedundancyCounter", "0"},
        {"Hardware", "SX50UseDriverLocking", "0"},
        {"Hardware", "ColumnConditionPresent", "0"},
        {"Hardware", "ColumnConditionType", "0"},
        {"Hardware", "ColumnConditionMethod", "0"},
        {"Hardware", "ColumnConditionString", ""},
        {"Hardware", "ScanRotationPresent", "0"},
        {"Hardware", "ScanRotation", "0.0"},
        {"Hardware", "DetectorSlitSizePresent", "0"},
        {"Hardware", "DetectorSlitPositionPresent", "0"},
        {"Hardware", "DetectorModePresent", "0"},
        {"Hardware", "DetectorSlitSizeType", "0"},
        {"Hardware", "DetectorSlitPositionType", "0"},
        {"Hardware", "DetectorModeType", "0"},
        {"Hardware", "EdaxStagePresent", "0"},
        {"Hardware", "EdaxStageType", "0"},
        {"Hardware", "TiltRotationPresent", "0"},
        {"Hardware", "TiltRotationType", "0"},
        {"Hardware", "MoveAllStageMotorsHardwarePresent", "0"},
        {"Hardware", "Jeol8900PreAcquireString", ""},
        {"Hardware", "Jeol8900PostAcquireString", ""},
        {"Image", "ImageInterfacePresent", "0"},
        {"Image", "ImageInterfaceType", "0"},
        {"Image", "ImageInterfaceNameChan1", "Not Assigned"},
        {"Image", "ImageInterfaceNameChan2", "Not Assigned"},
        {"Image", "ImageInterfacePolarityChan1", "0"},
        {"Image", "ImageInterfacePolarityChan2", "0"},
        {"Image", "ImageInterfaceImageIxIy", "1.0"},
        {"Image", "ImageInterfaceCalKeV", "15.0"},
        {"Image", "ImageInterfaceCalMag", "400.0"},
        {"Image", "ImageInterfaceCalXMicrons", "300.0"},
        {"Image", "ImageInterfaceCalYMicrons", "200.0"},
        {"Image", "ImageInterfaceADRange", "bipolar5"},
        {"Image", "ImageInterfaceBaseAddress", "576"},
        {"Image", "ImageInterfaceProgrammableGain1", "1"},
        {"Image", "ImageInterfaceProgrammableGain2", "1"},
        {"Image", "ImageInterfaceControlLogic", "0"},
        {"Image", "ImageInterfaceBeamXPolarity", "0"},
        {"Image", "ImageInterfaceBeamYPolarity", "0"},
        {"Image", "ImageInterfaceStageXPolarity", "0"},
        {"Image", "ImageInterfaceStageYPolarity", "0"},
        {"Faraday", "FaradayCupPresent", "0"},
        {"Faraday", "FaradayCupType", "0"},
        {"Faraday", "FaradayCountTime", "1"},
        {"Faraday", "FaradayWaitInTime", "0.5"},
        {"Faraday", "FaradayWaitOutTime", "0.5"},
        {"Faraday", "DefaultBlankBeamFlag", "-1"},
        {"Faraday", "AbsorbedCurrentPresent", "0"},
        {"Faraday", "AbsorbedCurrentType", "0"},
        {"Faraday", "MinimumFaradayCounts", "0.1"},
        {"Faraday", "FaradayCountsToCurrentFactor", "1.0"},
        {"Faraday", "FaradayBeamCurrentSafeThreshold", "500.0"},
        {"Faraday", "FaradayStagePresent", "0"},
        {"Faraday", "FaradayStagePositionsX", "0.0"},
        {"Faraday", "FaradayStagePositionsY", "0.0"},
        {"Faraday", "FaradayStagePositionsZ", "0.0"},
        {"Faraday", "FaradayStagePositionsW", "0.0"},
        {"Faraday", "FaradayStagePositionsT", "0.0"},
        {"Faraday", "FaradayStagePositionsR", "0.0"},
        {"PHA", "PHAHardwarePresent", "0"},
        {"PHA", "PHAHardwareType", "0"},
        {"PHA", "PHAHardwareDeviceName", "IOMapper1"},
        {"PHA", "PHAHardwareNumberofBoards", "0"},
        {"PHA", "PHAHardwareNumberofChannels", "0"},
        {"PHA", "PHAGainBiasPresent", "0"},
        {"PHA", "PHAGainBiasType", "0"},
        {"PHA", "PHAGainBiasDeviceName", "IOMapper2"},
        {"PHA", "PHAGainBiasNumberofBoards", "0"},
        {"PHA", "PHAGainBiasNumberofChannels", "0"},
        {"PHA", "PHAInteDiffPresent", "0"},
        {"PHA", "PHAInteDiffType", "0"},
        {"PHA", "PHAInteDiffDeviceName", "IOMapper3"},
        {"PHA", "PHAInteDiffNumberofBoards", "0"},
        {"PHA", "PHAInteDiffNumberofChannels", "0"},
        {"PHA", "PHADeadtimePresent", "0"},
        {"PHA", "PHADeadtimeType", "0"},
        {"PHA", "PHADeadtimeDeviceName", "IOMapper4"},
        {"PHA", "PHADeadtimeNumberofBoards", "0"},
        {"PHA", "PHADeadtimeNumberofChannels", "0"},
        {"PHA", "PHACountTime", "0.5"},
        {"PHA", "PHAIntervals", "20"},
};

// Reads an empty file and walks every key row of the eleven section tables. Each row is matched to
// its documented entry by "section/key" without regard to case, and the stored setting is checked
// against it. A row with no entry is allowed only for the STDPOS keys, which must be empty, and
// for UserDataDirectory; any other row fails. The reverse check then catches documented keys that
// no table reads.
TEST_F(RuleTest, AnEmptyFileGivesEveryKeyItsDocumentedDefaultAndNoMessage) {
    Read("");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());

    QSet<QString> checked;
    QStringList stdpos;
    for (const ini::Section* section :
         {&GeneralSection(), &SoftwareSection(), &HardwareSection(), &ImageSection(),
          &FaradaySection(), &CountingSection(), &PHASection(), &PlotSection(), &StandardsSection(),
          &SerialSection(), &LibrariesSection()}) {
        // Steps are variants; only KeyRow steps carry a key and a setting, and other step kinds
        // are skipped.
        for (const ini::Step& step : section->steps) {
            const auto* row = std::get_if<ini::KeyRow>(&step);
            if (!row) continue;
            const QString name = section->name + "/" + row->key;
            const auto documented =
                std::find_if(std::begin(kDocumentedDefaults), std::end(kDocumentedDefaults),
                             [&](const DocumentedDefault& d) {
                                 return name.compare(QString(d.section) + "/" + d.key,
                                                     Qt::CaseInsensitive) == 0;
                             });
            if (documented == std::end(kDocumentedDefaults)) {
                if (row->key.endsWith("STDPOS")) {
                    stdpos << row->key;
                    // std::get expects the STDPOS setting to be a QString pointer and throws
                    // otherwise, which fails the test.
                    EXPECT_EQ(std::get<QString*>(row->setting)->toStdString(), "");
                } else if (row->key != "UserDataDirectory") {
                    ADD_FAILURE() << name.toStdString() << " is read but has no documented default";
                }
                continue;
            }
            // Stored in the table's spelling, the form the reverse check below looks up.
            checked << QString(documented->section) + "/" + documented->key;
            const QString expected = documented->value;
            // std::visit calls the lambda with the setting pointer's own type, and if constexpr
            // picks the comparison so each branch compiles only for its type. QString is compared
            // as std::string for readable failure output. Floats are compared within
            // EXPECT_FLOAT_EQ's few units in the last place, so "0.002" matches the stored 0.002f.
            std::visit(
                [&](auto* setting) {
                    using Type = std::remove_cvref_t<decltype(*setting)>;
                    if constexpr (std::is_same_v<Type, QString>)
                        EXPECT_EQ(setting->toStdString(), expected.toStdString())
                            << name.toStdString();
                    else if constexpr (std::is_same_v<Type, bool>)
                        EXPECT_EQ(*setting, expected == "-1") << name.toStdString();
                    else if constexpr (std::is_same_v<Type, float>)
                        EXPECT_FLOAT_EQ(*setting, expected.toFloat()) << name.toStdString();
                    else
                        EXPECT_EQ(*setting, expected.toInt()) << name.toStdString();
                },
                row->setting);
        }
    }
    for (const DocumentedDefault& d : kDocumentedDefaults)
        EXPECT_TRUE(checked.contains(QString(d.section) + "/" + d.key))
            << d.section << "/" << d.key << " is documented but not read";

    // value() returns an empty string rather than failing on a short list, so a missing STDPOS row
    // shows as a plain mismatch.
    EXPECT_EQ(stdpos.size(), 99);
    EXPECT_EQ(stdpos.value(0), "1STDPOS");
    EXPECT_EQ(stdpos.value(98), "99STDPOS");
    // With no UserDataDirectory key, the UserData folder in the test folder is taken, and the path
    // is stored cleaned.
    EXPECT_EQ(Settings.UserDataDirectory, QDir::cleanPath(folder.filePath("UserData")));
    EXPECT_EQ(Settings.RotationMotorIndexNumber, 4);
    // The default "IOMapper0" goes through the list split and lands at index 1.
    EXPECT_EQ(Settings.CounterTimerDeviceNames[1], "IOMapper0");
    EXPECT_EQ(Settings.StageBitMapCount, 0);
}

// Section and key names match in any case. Each value is trimmed and loses its quotes, spaces
// inside are kept, and a key that is absent or empty gives an empty text.
TEST_F(RuleTest, TheLibrariesSectionGivesEachLibraryItsTextTrimmed) {
    Read("[libraries]\ncountertimer=  simulated  \nPHA=/opt/lab/lib pha.so\n"
         "MotionController=libmcapi.so\nSX50=\nEdaxStage=\"simulated\"");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.CounterTimer, "simulated");
    EXPECT_EQ(Settings.PHA, "/opt/lab/lib pha.so");
    EXPECT_EQ(Settings.MotionController, "libmcapi.so");
    EXPECT_EQ(Settings.SX50, "");
    EXPECT_EQ(Settings.Elionix, "");
    EXPECT_EQ(Settings.EdaxStage, "simulated");
}

// Stage motors are numbered after the tunable spectrometers only. With 3 tunable ones, X is 4, Y
// is 5, Z is 6 and W is 7, while the 2 fixed ones add nothing. W gets its number even though only
// three stage motors are set. With both counts non-zero, nothing is logged.
TEST_F(RuleTest, StageMotorNumbersFollowTheSpectrometers) {
    Read("[Hardware]\nNumberOfFixedSpecs=2\nNumberOfTunableSpecs=3\nNumberOfStageMotors=3");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.XMotor, 4);
    EXPECT_EQ(Settings.YMotor, 5);
    EXPECT_EQ(Settings.ZMotor, 6);
    EXPECT_EQ(Settings.WMotor, 7);
    EXPECT_EQ(Log.PendingLogText, "");
}

// With no spectrometers and no stage motors, each lack is appended to the pending log text as a
// "Warning-" line naming the file and ending in "\r\n". No dialog appears and reading goes on.
// With 0 tunable spectrometers, X is motor 1.
TEST_F(RuleTest, MissingSpectrometersAndStageMotorsAreLoggedNotShown) {
    Read("[Hardware]\nNumberOfStageMotors=0");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Log.PendingLogText, "Warning- No spectrometers defined in " + Path() +
                                      "\r\nWarning- No stage motors defined in " + Path() + "\r\n");
    EXPECT_EQ(Settings.XMotor, 1);
}

// 3 fixed plus 6 tunable is 9, which still reads; the end-row case with 10 stops. W is 10 because
// X follows the 6 tunable spectrometers at 7.
TEST_F(RuleTest, NineSpectrometersAreAllowed) {
    Read("[Hardware]\nNumberOfFixedSpecs=3\nNumberOfTunableSpecs=6\nNumberOfStageMotors=4");
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.WMotor, 10);
}

// Asking for peak center method 2 without ROMPeakingPresent only warns and falls back to method 1.
// With the hardware present, 2 is kept and nothing is shown.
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

// StageBacklashFlag sets the X, Y and Z stage flags together and leaves SpecBacklashFlag alone. A
// negative RotationMotorIndexNumber becomes 0, while 6 is kept. The device name list is split from
// index 1 into a six-element array, so five names fit: the empty piece stays empty and "dev5" is
// dropped.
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

// The stored folder is cleaned. A trailing backslash or slash and surrounding quotes go. "data"
// finds the existing "Data" regardless of case. A relative name is taken inside the test folder,
// with backslashes read as separators. A blank or empty value gives the UserData default.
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
        // Made again after each SetUp so every case finds it.
        QDir(folder.path()).mkdir("Data");
        Read("[Software]\n" + c.value);
        EXPECT_EQ(MessageTexts(), QStringList()) << c.value.constData();
        EXPECT_EQ(Settings.UserDataDirectory, c.expected) << c.value.constData();
    }
}

// A configuration file saved by a Windows editor: in its code page or as
// UTF-8, with or without a byte-order mark in front of the first section.
TEST_F(RuleTest, AUserDataFolderWithAccentsIsFoundInEveryEncoding) {
    // The folder name is written with Unicode escapes, so the test does not depend on its own
    // source encoding; each file below spells it another way.
    const QString daeta = QStringLiteral("D\u00E4t\u00E4");
    // \xE4 is ä in Windows-1252, \xC3\xA4 is its UTF-8 form, and \xEF\xBB\xBF is the UTF-8
    // byte-order mark; all four files must resolve to the same folder.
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
        // mkdir fails if the folder already exists, so the rmdir at the end of each case keeps the
        // next case's ASSERT passing.
        ASSERT_TRUE(QDir(folder.path()).mkdir(daeta));
        Read(c.file);
        EXPECT_EQ(MessageTexts(), QStringList()) << c.name;
        EXPECT_EQ(Settings.UserDataDirectory, QDir::cleanPath(folder.filePath(daeta))) << c.name;
        QDir(folder.path()).rmdir(daeta);
    }
}

// A folder spelled "userdata" still satisfies the default UserData. When neither spelling exists
// after the setup, the default fails as an end row naming ApplicationDirectory followed by
// "UserData".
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

// Only StageBitMapCount files are kept: the third name is dropped and index 3 stays empty. Each
// name is matched against the folder without regard to case and stored as found there, so
// STAGE2.WMF becomes stage2.wmf. Edges are real lists read by their leading numbers, so "7abc"
// gives 7.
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
    // The one-element X lists give map 2 no X edges, so its X min and max are both 0. That equal
    // pair ends the reading with a message naming map 2 and its file, and DataBits stays at its
    // default 8.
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
        // Map 1 fails in both forms, and only one message appears, so the check stops at the first
        // map with equal edges.
        SetUp();
        Read(QByteArray(files) + edges);
        EXPECT_TRUE(Shell.ErrorFlag) << edges;
        EXPECT_EQ(MessageTexts(),
                  QStringList{"Stage Bit Map  1 X or Y min and max values are equal for A.WMF in " +
                              Path()})
            << edges;
    }
}

// InitApplyLogFontHook records each call to the font-applying step together with the values read
// so far. It must run exactly once, after the three font keys and before LogWindowInterval, which
// still holds 0.5. A family that is not installed gives applyName false, while the name, bold flag
// and size are still stored. Size 40 is out of range and falls back to 10 with a warning.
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
    // A name known to be installed is needed for the remaining checks, so they are skipped where
    // no font families exist.
    if (families.isEmpty()) GTEST_SKIP() << "no screen fonts here";
    const QString family = families.first();
    SetUp();
    calls.clear();
    // The hook is set again after the setup, before the read.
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
    // An upper-cased family is applied only when it equals the installed spelling, because the
    // name match is case-sensitive.
    EXPECT_EQ(calls[0].applyName, family.toUpper() == family) << "the name must match exactly";
}

// None of these damaged inputs may set ErrorFlag: 200000 bytes of repeatable noise, unclosed
// section brackets, a key repeated both in its section and in one differing only in case, a 1 MiB
// value, and lines without "=". Any messages shown are put in the failure output.
TEST_F(RuleTest, DamagedConfigurationFilesEndInMessagesNotCrashes) {
    QByteArray garbage;
    // A fixed byte sequence, every byte below 251, the same on every run.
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
    // 20 comes from the first KiloVolts, not from the later "abc" or the 30 under "[general]".
    EXPECT_EQ(Settings.DefaultKiloVolts, 20.0f);
    SetUp();
    Read(files[3]);
    // The 1 MiB name is cut to 254 characters, like any text key.
    EXPECT_EQ(Settings.UserName.size(), 254);
}

}  // namespace

namespace {

// Reads the full installation file kept in the source tree and spot-checks settings from several
// sections. Its two stage map files are written first, because a named map not found in the folder
// ends the reading.
TEST_F(RuleTest, AFullInstallationFileReadsWithoutAMessage) {
    WriteFile(folder.filePath("STAGE1.WMF"), "x");
    WriteFile(folder.filePath("STAGE2.WMF"), "x");
    Read(ReadFile(SourceDir() + "/tests/config/full_tarnivex.ini"));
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
