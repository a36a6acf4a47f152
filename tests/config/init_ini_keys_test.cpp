// One key at a time: the kind rules, the checks, the default and end consequences.

#include <QFile>

#include "ini_fixture.h"

namespace {

using KeyTest = IniFolder;

// One numeric key case for the table below. Captureless lambdas convert to the function pointer,
// and widening every setting to double lets float, integer and bool settings share one table,
// where a bool reads as 1 or 0.
struct NumberCase {
    const char* name;
    const char* lines;
    double (*actual)();
    // The value after reading, or after the fallback when a warning is expected: for "real letters
    // read as 0" the text gives 0, which fails the KiloVolts range, so 15 is expected.
    double expected;
    const char* stem;  // the warning expected, nullptr for none
};

// Reads a file holding only each case's lines. The kinds differ on bad text. A real key with
// letters or an empty value reads 0 and then meets its range check. An empty integer keeps the
// GraphType default 1 with no warning, while letters read 0, which GraphType accepts.
// MaxMenuFileArray is checked after one is added, so 12 stores 13 but 13 falls back to 5. Any
// non-zero integer is a true bool, including 5, 70000 and -1, but "yes" reads 0.
TEST_F(KeyTest, NumberKeysFollowTheirKindAndRange) {
    // Bounds are inclusive: 0.01 is kept for OnPeakCountTime, while 0.0099 sends OffPeakCountTime
    // back to its default 5. Expected floats are written as double(0.01f) so the float comparison
    // below matches the stored float exactly.
    const NumberCase cases[] = {
        // real: leading number, empty keeps 0, checks on the 32-bit value
        {"real in range", "[General]\nKiloVolts=20",
         [] { return double(Settings.DefaultKiloVolts); }, 20, nullptr},
        {"real leading number", "[General]\nBeamCurrent=12.5abc",
         [] { return double(Settings.DefaultBeamCurrent); }, 12.5, nullptr},
        {"real exponent", "[General]\nKiloVolts=1.5e1",
         [] { return double(Settings.DefaultKiloVolts); }, 15, nullptr},
        {"real letters read as 0", "[General]\nKiloVolts=abc",
         [] { return double(Settings.DefaultKiloVolts); }, 15,
         "Default kilovolts out of range in "},
        {"real empty keeps 0",
         "[General]\nKiloVolts=", [] { return double(Settings.DefaultKiloVolts); }, 15,
         "Default kilovolts out of range in "},
        {"real quoted", "[General]\nTakeoff=\"52.5\"",
         [] { return double(Settings.DefaultTakeoff); }, 52.5, nullptr},
        {"real above range", "[General]\nMagnification=10001",
         [] { return double(Settings.DefaultMagnification); }, 400,
         "Default Magnification out of range in "},
        {"real lower bound itself", "[Counting]\nOnPeakCountTime=0.01",
         [] { return double(Settings.OnPeakCountTime); }, double(0.01f), nullptr},
        {"real tiny lower bound itself", "[Hardware]\nOperatingVoltageTolerance=0.0001",
         [] { return double(Settings.OperatingVoltageTolerance); }, double(0.0001f), nullptr},
        {"real just below the bound", "[Counting]\nOffPeakCountTime=0.0099",
         [] { return double(Settings.OffPeakCountTime); }, 5,
         "Default Off Peak Count Time out of range in "},
        {"real timer falls back", "[Software]\nRealTimeInterval=0.05",
         [] { return double(Settings.RealTimeInterval); }, double(0.2f),
         "Real Time Timer Interval out of range in "},
        {"real without check", "[Faraday]\nFaradayStagePositionsX=-12345.5",
         [] { return double(Settings.FaradayStagePositions[1]); }, -12345.5, nullptr},
        // int: leading integer, empty or absent gives the default
        {"int in range", "[Plot]\nGraphType=3", [] { return double(Settings.GraphType); }, 3,
         nullptr},
        {"int leading digits", "[Plot]\nGraphType=2x", [] { return double(Settings.GraphType); }, 2,
         nullptr},
        {"int letters read as 0", "[Plot]\nGraphType=x", [] { return double(Settings.GraphType); },
         0, nullptr},
        {"int empty gives the default",
         "[Plot]\nGraphType=", [] { return double(Settings.GraphType); }, 1, nullptr},
        {"int out of range", "[Plot]\nGraphType=4", [] { return double(Settings.GraphType); }, 1,
         "Default Graph Type is out of range in "},
        {"int fraction cut", "[Standards]\nStandardPointsToAcquire=7.9",
         [] { return double(Settings.StandardPointsToAcquire); }, 7, nullptr},
        {"int negative", "[Hardware]\nCounterTimerType=-1",
         [] { return double(Settings.CounterTimerType); }, -1, nullptr},
        {"int set of values", "[Image]\nImageInterfaceProgrammableGain1=3",
         [] { return double(Settings.ImageInterfaceProgrammableGain1); }, 1,
         "Image Interface Programmable Gain1 is out of range in "},
        {"int member of the set", "[Image]\nImageInterfaceProgrammableGain2=8",
         [] { return double(Settings.ImageInterfaceProgrammableGain2); }, 8, nullptr},
        {"int stored plus one", "[Software]\nMaxMenuFileArray=12",
         [] { return double(Settings.MaxMenuFileArray); }, 13, nullptr},
        {"int plus one after the default", "[Software]\nMaxMenuFileArray=13",
         [] { return double(Settings.MaxMenuFileArray); }, 5, "MaxMenuFileArray out of range in "},
        {"int top of 16 bits", "[Hardware]\nJoyStickXBufferSize=32767",
         [] { return double(Settings.JoyStickXBufferSize); }, 1000,
         "Joystick X Axis Buffer Size out of range in "},
        // the 32-bit key
        {"32-bit beyond 16 bits", "[Software]\nLogWindowBufferSize=10000000",
         [] { return double(Log.LogWindowBufferSize); }, 10000000, nullptr},
        {"32-bit out of range", "[Software]\nLogWindowBufferSize=999",
         [] { return double(Log.LogWindowBufferSize); }, 512000,
         "Log Window Buffer Size out of range in "},
        // bool: any non-zero integer is true
        {"bool non-zero", "[General]\nDebugMode=5", [] { return double(Shell.DebugMode); }, 1,
         nullptr},
        {"bool beyond 16 bits", "[General]\nDebugMode=70000",
         [] { return double(Shell.DebugMode); }, 1, nullptr},
        {"bool letters", "[Software]\nExtendedFormat=yes",
         [] { return double(Shell.ExtendedFormat); }, 0, nullptr},
        {"bool default true", "", [] { return double(Log.LogWindowFontBold); }, 1, nullptr},
        {"bool false over a true default", "[Software]\nSelPrintStartDoc=0",
         [] { return double(Settings.SelPrintStartDoc); }, 0, nullptr},
        {"bool minus one", "[Software]\nFaradayAlwaysOnTop=-1",
         [] { return double(Settings.FaradayAlwaysOnTop); }, 1, nullptr},
    };
    for (const NumberCase& c : cases) {
        // The fixture's setup runs again for every case, because all cases share one test body and
        // one case's settings and messages must not reach the next.
        SetUp();
        Read(c.lines);
        // An out-of-range value only warns and falls back; ErrorFlag, which the end rows below
        // set, must stay false.
        EXPECT_FALSE(Shell.ErrorFlag) << c.name;
        // Compared at float precision: a float setting widened to double would not equal a double
        // literal such as 0.01, while values like 20 or 12.5 are exact either way.
        EXPECT_EQ(float(c.actual()), float(c.expected)) << c.name;
        if (c.stem) {
            // ASSERT rather than EXPECT, so that with no message shown, element 0 is never indexed
            // below.
            ASSERT_EQ(Dialogs().shownMessages.size(), 1) << c.name;
            // The warning text is the stem followed by the configuration file path from Path().
            // Warnings use the Exclamation buttons, while the overflows further down use Critical.
            EXPECT_EQ(Dialogs().shownMessages[0].text, c.stem + Path()) << c.name;
            EXPECT_EQ(Dialogs().shownMessages[0].title, "InitINI") << c.name;
            EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation) << c.name;
        } else {
            // Without a stem, no dialog of any kind may have been shown.
            EXPECT_EQ(MessageTexts(), QStringList()) << c.name;
        }
    }
}

// Like NumberCase, but lines is a QByteArray so a case can append a generated value such as 300
// 't' characters, and actual returns the QString setting by reference.
struct TextCase {
    const char* name;
    QByteArray lines;
    const QString& (*actual)();
    QString expected;
    const char* stem;
};

// Text keys are trimmed, cut at 254 characters and keep commas and semicolons; an empty UserName
// stays empty with no warning. Parity accepts the upper-case letter only, so "e" and an empty
// value both fall back to "N" with a warning. The A/D range loses its quotes and is trimmed and
// lower-cased, giving "bipolar5". The numbered STDPOS keys land at the array index of their
// number, up to 99, and a 128-character SX50SEMDeviceName is kept whole.
TEST_F(KeyTest, TextKeysFollowTheirRules) {
    const TextCase cases[] = {
        {"absent gives the default", "", []() -> const QString& { return Settings.UserName; },
         "User Name", nullptr},
        {"trimmed", "[General]\nUserName=  Jo Smith  ",
         []() -> const QString& { return Settings.UserName; }, "Jo Smith", nullptr},
        {"empty leaves it empty",
         "[General]\nUserName=", []() -> const QString& { return Settings.UserName; }, "", nullptr},
        {"cut at 254 characters", "[General]\nTitle=" + QByteArray(300, 't'),
         []() -> const QString& { return Settings.Title; }, QString(254, 't'), nullptr},
        {"commas and semicolons kept", "[General]\nDescription=a, b; c",
         []() -> const QString& { return Settings.Description; }, "a, b; c", nullptr},
        {"parity letter", "[Serial]\nParity=E",
         []() -> const QString& { return Settings.SerialParity; }, "E", nullptr},
        {"lower-case parity", "[Serial]\nParity=e",
         []() -> const QString& { return Settings.SerialParity; }, "N",
         "Serial Parity out of range in "},
        {"empty parity",
         "[Serial]\nParity=", []() -> const QString& { return Settings.SerialParity; }, "N",
         "Serial Parity out of range in "},
        {"A/D range trimmed and lower-cased", "[Image]\nImageInterfaceADRange=\" BiPolar5 \"",
         []() -> const QString& { return Settings.ImageInterfaceADRange; }, "bipolar5", nullptr},
        {"log font name", "[Software]\nLogWindowFontName=DejaVu Sans Mono",
         []() -> const QString& { return Log.LogWindowFontName; }, "DejaVu Sans Mono", nullptr},
        {"serial device path", "[Serial]\nPortName=/dev/ttyUSB0",
         []() -> const QString& { return Settings.SerialPortName; }, "/dev/ttyUSB0", nullptr},
        {"standard position text", "[Standards]\n7STDPOS=x, y",
         []() -> const QString& { return Settings.STDPOS[7]; }, "x, y", nullptr},
        {"last standard position text", "[Standards]\n99STDPOS=z",
         []() -> const QString& { return Settings.STDPOS[99]; }, "z", nullptr},
        {"device name at its limit", "[Hardware]\nSX50SEMDeviceName=" + QByteArray(128, 'd'),
         []() -> const QString& { return Settings.SX50SEMDeviceName; }, QString(128, 'd'), nullptr},
    };
    for (const TextCase& c : cases) {
        SetUp();
        Read(c.lines);
        EXPECT_FALSE(Shell.ErrorFlag) << c.name;
        EXPECT_EQ(c.actual(), c.expected) << c.name;
        // The whole message list is compared, so exactly one warning must be shown; only the
        // number test checks the title and buttons.
        if (c.stem)
            EXPECT_EQ(MessageTexts(), QStringList{c.stem + Path()}) << c.name;
        else
            EXPECT_EQ(MessageTexts(), QStringList()) << c.name;
    }
}

// A row whose failed check ends the reading. message holds the full expected text with
// placeholders, which the loop below fills in.
struct EndCase {
    const char* name;
    QByteArray lines;
    QString message;  // %1: the configuration file, %2: the program folder
};

// Each end row sets ErrorFlag, shows one Exclamation dialog titled "InitINI" and stops the
// reading, unlike the warnings above. Several cases fail only through a default. InterfaceType=2
// alone leaves the WDS address blank. PHAGainBiasPresent=1 meets its default of 0 boards. 5 fixed
// plus 5 tunable spectrometers make 10, one more than the 9 allowed.
TEST_F(KeyTest, EndRowsStopTheReadingWithTheirMessage) {
    const EndCase cases[] = {
        {"log timer interval", "[Software]\nLogWindowInterval=0.05",
         "Log Window Timer Interval out of range in %1"},
        {"interface type", "[Hardware]\nInterfaceType=9", "Interface Type out of range in %1"},
        {"one stage motor", "[Hardware]\nNumberOfStageMotors=1",
         "Number Of Stage Motors out of range in %1"},
        {"too many spectrometers", "[Hardware]\nNumberOfFixedSpecs=5\nNumberOfTunableSpecs=5",
         "Too many total spectrometers defined in %1"},
        {"blank rlogin login",
         "[Hardware]\nInterfaceType=7\nRlogin_IPAddress=probe\nRlogin_Login= ",
         "Rlogin IP Login (Rlogin interface) is blank in %1"},
        {"blank socket address", "[Hardware]\nInterfaceType=2",
         "WDS IP address (TCP/IP interface) is blank in %1"},
        {"blank EDS port", "[Hardware]\nEDSInterfaceType=2\nEDS_IPAddress=10.0.0.1",
         "EDS IP service port (TCP/IP interface) is blank in %1"},
        {"empty counter-timer name", "[Hardware]\nCounterTimerDeviceName=",
         "Counter-Timer device name is empty or too long in %1"},
        {"long counter-timer name", "[Hardware]\nCounterTimerDeviceName=" + QByteArray(129, 'c'),
         "Counter-Timer device name is empty or too long in %1"},
        {"SX50 pacing", "[Hardware]\nInterfaceType=6\nSX50nPacing=0",
         "SX50 nPacing is out of range in %1"},
        {"column condition type", "[Hardware]\nColumnConditionPresent=1\nColumnConditionType=2",
         "Column Condition Type out of range in %1"},
        {"detector mode type", "[Hardware]\nDetectorModePresent=1\nDetectorModeType=1",
         "Detector Mode Type out of range in %1"},
        {"A/D range", "[Image]\nImageInterfaceADRange=bipolar10",
         "Image Interface A/D Range String is not unipolar5 or bipolar5 in %1"},
        {"Faraday tilt", "[Faraday]\nFaradayStagePositionsT=90.5",
         "Faraday Cup T (tilt) Stage Position out of range in %1"},
        {"PHA channels",
         "[Hardware]\nInterfaceType=1\n[PHA]\nPHAHardwarePresent=1\n"
         "PHAHardwareNumberofBoards=2\nPHAHardwareNumberofChannels=12",
         "PHA Hardware Number of Channels is out of range (must be 8 or 16) in %1"},
        {"PHA boards default fails", "[Hardware]\nInterfaceType=1\n[PHA]\nPHAGainBiasPresent=1",
         "PHA Gain/Bias Number of Boards is out of range in %1"},
        {"TRACOR handshaking", "[Hardware]\nInterfaceType=4\n[Serial]\nHandShaking=2",
         "TRACOR interface requires no serial port handshaking in %1"},
        {"user data folder", "[Software]\nUserDataDirectory=NoSuchFolder",
         "User Data Directory NoSuchFolder is invalid in %1"},
        {"stage map in a folder",
         "[Standards]\nStageBitMapCount=1\nStageBitMapFile=maps\\STAGE.WMF",
         "Stage Bit Map File string maps\\STAGE.WMF in %1, specifies a full path. Please move the "
         "file to the %2 directory and edit the INI entry so that only the actual file name is "
         "specified."},
        {"stage map empty", "[Standards]\nStageBitMapCount=1",
         "Stage Bit Map File string is empty in %1"},
        {"stage map not a metafile", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=STAGE.BMP",
         "Stage Bit Map File STAGE.BMP in %1 is not a Windows MetaFile (.WMF)"},
        {"stage map missing", "[Standards]\nStageBitMapCount=1\nStageBitMapFile=GONE.WMF",
         "Stage Bit Map File GONE.WMF in %1 was not found"},
    };
    for (const EndCase& c : cases) {
        SetUp();
        // [Serial] comes last: a key there shows whether the reading went on
        Read(c.lines + "\n[Serial]\nDataBits=7");
        EXPECT_TRUE(Shell.ErrorFlag) << c.name;
        // For the stage map case, %2 becomes Settings.ApplicationDirectory, the folder the file
        // must be moved to. Messages without placeholders pass through replace unchanged.
        const QString expected =
            QString(c.message).replace("%1", Path()).replace("%2", Settings.ApplicationDirectory);
        // Checked first so that last() below is never called on an empty list. The count check
        // after it only reports, listing every text joined by " | " when more than one dialog
        // appeared.
        ASSERT_FALSE(Dialogs().shownMessages.isEmpty()) << c.name;
        EXPECT_EQ(Dialogs().shownMessages.size(), 1)
            << c.name << ": " << MessageTexts().join(" | ").toStdString();
        EXPECT_EQ(Dialogs().shownMessages.last().text, expected) << c.name;
        EXPECT_EQ(Dialogs().shownMessages.last().title, "InitINI") << c.name;
        EXPECT_EQ(Dialogs().shownMessages.last().buttons, MsgBox::Exclamation) << c.name;
        // DataBits=7 sits in the [Serial] section appended after the case's lines. 8 is its
        // documented default, so it shows the reading stopped before getting there.
        EXPECT_EQ(Settings.SerialDataBits, 8) << c.name;
    }
}

// InitINI is called directly on a name for which no file was written in the folder, so the open
// fails. That ends the reading with ErrorFlag and a single message naming Path().
TEST_F(KeyTest, AMissingFileEndsTheProgram) {
    Settings.IniFileName = folder.filePath("TARNIVEX.INI");
    InitINI();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(MessageTexts(), QStringList{"Unable to open file " + Path()});
}

// Each value is too large for the setting it goes into. 38400 is above 32767, the largest 16-bit
// signed value, and -32769 is below -32768. 2147483648 is 2^31, one past the 32-bit maximum. 1e39
// exceeds the float maximum near 3.4e38, and 1e400 exceeds even a double. The dialog uses Critical
// buttons, starts with "Overflow" and quotes the value text. DataBits staying 8 shows nothing
// after the bad row was read.
TEST_F(KeyTest, AValueTooLargeForItsSettingStopsTheReading) {
    const struct {
        const char* lines;
        const char* valueText;
    } cases[] = {
        {"[Serial]\nBaud=38400\nDataBits=7", "38400"},
        {"[Plot]\nGraphType=-32769\n[Serial]\nDataBits=7", "-32769"},
        {"[Software]\nLogWindowBufferSize=2147483648\n[Serial]\nDataBits=7", "2147483648"},
        {"[General]\nKiloVolts=1e39\n[Serial]\nDataBits=7", "1e39"},
        {"[General]\nKiloVolts=1e400\n[Serial]\nDataBits=7", "1e400"},
    };
    for (const auto& c : cases) {
        SetUp();
        Read(c.lines);
        EXPECT_TRUE(Shell.ErrorFlag) << c.lines;
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << c.lines;
        const ShownMessage& shown = Dialogs().shownMessages[0];
        EXPECT_EQ(shown.title, "InitINI");
        EXPECT_EQ(shown.buttons, MsgBox::Critical);
        EXPECT_TRUE(shown.text.startsWith("Overflow")) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(c.valueText)) << shown.text.toStdString();
        EXPECT_EQ(Settings.SerialDataBits, 8) << c.lines;
    }
}

// Under InterfaceType=0 the Rlogin and WDS address rows are not read at all, so their values stay
// empty and the blank login raises nothing. The column condition and Edax stage rows are skipped
// while their Present keys are 0. The 200-character PHA device name is not read either, leaving
// IOMapper1.
TEST_F(KeyTest, ConditionalKeysAreNotReadOrNotTested) {
    Read(
        "[Hardware]\nInterfaceType=0\nRlogin_IPAddress=probe\nRlogin_Login=\n"
        "WDS_IPAddress=1.2.3.4\nSX50nPacing=0\nColumnConditionPresent=0\n"
        "ColumnConditionType=5\nColumnConditionString=" +
        QByteArray(80, 's') +
        "\n"
        "EdaxStageType=3\n[PHA]\nPHAHardwareDeviceName=" +
        QByteArray(200, 'p') + "\n");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Settings.Rlogin_IPAddress, "");
    EXPECT_EQ(Settings.WDS_IPAddress, "");
    EXPECT_EQ(Settings.SX50nPacing, 0) << "read, tested only for the SX50";
    EXPECT_EQ(Settings.ColumnConditionType, 0);
    EXPECT_EQ(Settings.ColumnConditionString, "");
    EXPECT_EQ(Settings.EdaxStageType, 0);
    EXPECT_EQ(Settings.PHAHardwareDeviceName, "IOMapper1");

    // With InterfaceType=1 the PHA rows are read even when the hardware is absent. The 12 channels
    // are stored without the 8-or-16 check, and the device name is taken.
    SetUp();
    Read(
        "[Hardware]\nInterfaceType=1\n[PHA]\nPHAHardwarePresent=0\n"
        "PHAHardwareNumberofChannels=12\nPHAHardwareDeviceName=MyBoard\n");
    EXPECT_EQ(MessageTexts(), QStringList());
    EXPECT_EQ(Settings.PHAHardwareNumberofChannels, 12) << "read, tested only when present";
    EXPECT_EQ(Settings.PHAHardwareDeviceName, "MyBoard");
}

// Some defaults follow the interface type read earlier. Type 1 gives a Faraday count time of 5,
// minimum counts of 1 and a counts-to-current factor of 100, and adding CounterTimerType=1 brings
// the factor back to 1. Type 6 with column conditioning defaults the condition string to "hv15".
// Type 7 fills the Jeol8900 pre- and post-acquire strings, and it needs the Rlogin address and
// login or it stops as an end row.
TEST_F(KeyTest, DefaultsThatDependOnTheInterface) {
    struct Case {
        const char* lines;
        float countTime, minimumCounts, factor;
        const char* columnCondition;
        const char* preAcquire;
        const char* postAcquire;
    };
    const Case cases[] = {
        {"[Hardware]\nInterfaceType=0\nColumnConditionPresent=1", 1.0f, 0.1f, 1.0f, "", "", ""},
        {"[Hardware]\nInterfaceType=1", 5.0f, 1.0f, 100.0f, "", "", ""},
        {"[Hardware]\nInterfaceType=1\nCounterTimerType=1", 5.0f, 1.0f, 1.0f, "", "", ""},
        {"[Hardware]\nInterfaceType=6\nColumnConditionPresent=1", 1.0f, 0.1f, 1.0f, "hv15", "", ""},
        {"[Hardware]\nInterfaceType=7\nRlogin_IPAddress=probe\nRlogin_Login=user", 1.0f, 0.1f, 1.0f,
         "", "eos_cmd pb off", "eos_cmd pb on"},
    };
    for (const Case& c : cases) {
        SetUp();
        Read(c.lines);
        EXPECT_EQ(MessageTexts(), QStringList()) << c.lines;
        EXPECT_EQ(Settings.FaradayCountTime, c.countTime) << c.lines;
        EXPECT_EQ(Settings.MinimumFaradayCounts, c.minimumCounts) << c.lines;
        EXPECT_EQ(Settings.FaradayCountsToCurrentFactor, c.factor) << c.lines;
        EXPECT_EQ(Settings.ColumnConditionString, c.columnCondition) << c.lines;
        EXPECT_EQ(Settings.Jeol8900PreAcquireString, c.preAcquire) << c.lines;
        EXPECT_EQ(Settings.Jeol8900PostAcquireString, c.postAcquire) << c.lines;
    }
}

}  // namespace
