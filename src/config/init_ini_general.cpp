// [General] and [Software]: operator defaults, timers, the log window and the
// user data folder.

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

#include "config/file_lookup.h"
#include "config/init_ini.h"
#include "config/init_ini_rows.h"
#include "config/settings.h"
#include "shell/log.h"
#include "shell/shell_state.h"

using namespace ini;

namespace {

// The log window takes the font as soon as it is read; the family only when
// the screen has a font of exactly that name.
void ApplyLogFont(Reading&) {
    // Without a hook there is no window to update, so the three font settings are only stored in
    // Log.
    if (!InitApplyLogFontHook) return;
    // QFontDatabase needs a GUI application. Without a QGuiApplication instance, for example in a
    // console-only run, the name counts as missing, and the window then takes only size and
    // weight. The contains test is an exact, case-sensitive match.
    const bool nameExists = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                            QFontDatabase::families().contains(Log.LogWindowFontName);
    InitApplyLogFontHook(nameExists);
}

// Runs right after the MaxMenuFileArray row and adds one to whatever was stored. A configured 4
// becomes 5, and the allowed 0 to 12 becomes 1 to 13.
void StoreMenuFileCountPlusOne(Reading&) { Settings.MaxMenuFileArray += 1; }

// The folder named by the key, or the program folder's "UserData"; it must exist.
void ReadUserDataDirectory(Reading& reading) {
    // This is plain concatenation, so ApplicationDirectory must already end with a separator.
    // Otherwise "UserData" is glued onto the last folder name.
    const QString defaultFolder = Settings.ApplicationDirectory + QStringLiteral("UserData");
    QString folder = reading.readText(QStringLiteral("UserDataDirectory"), defaultFolder);
    // A blank or all-space value falls back to the default folder.
    if (folder.trimmed().isEmpty()) folder = defaultFolder;
    // Removes one trailing separator so the name can later be split into parent and last part. For
    // example, "Data\" becomes "Data", while a lone "/" is kept as the root.
    if (folder.endsWith(u'\\') || (folder.endsWith(u'/') && folder.size() > 1)) folder.chop(1);

    // a folder written with backslashes or relative to the program folder
    QString path = QDir::fromNativeSeparators(folder).replace(u'\\', u'/');
    // Backslashes are swapped for slashes explicitly because fromNativeSeparators changes nothing
    // where '/' is native. A relative result is then placed under ApplicationDirectory, so
    // Data\Sub becomes ApplicationDirectory's Data/Sub.
    if (QFileInfo(path).isRelative()) path = QDir(Settings.ApplicationDirectory).filePath(path);
    // When the path is not an existing folder, FindSubfolderInFolder looks for its last part
    // inside its parent folder. An empty result is reported as invalid below.
    if (!QFileInfo(path).isDir()) {
        const QFileInfo info(path);
        path = FindSubfolderInFolder(info.path(), info.fileName());
    }
    if (path.isEmpty()) {
        // The message shows the folder as configured, after the trailing separator was removed,
        // not the resolved path. Ending the reading here stops the section at this step.
        reading.end(QStringLiteral("User Data Directory ") + folder +
                    QStringLiteral(" is invalid in ") + reading.path());
        return;
    }
    // The found path may end with a slash, so it is removed again, keeping a bare "/". cleanPath
    // then folds "." and ".." parts and doubled slashes.
    if (path.endsWith(u'/') && path.size() > 1) path.chop(1);
    Settings.UserDataDirectory = QDir::cleanPath(path);
}

// Rows are read in this order. All of them write Settings fields except DebugMode, which is stored
// in Shell. Each numeric row carries a range and a message ending in "in ", which the file path
// completes, as with the explicit messages elsewhere.
Section MakeGeneralSection() {
    ConfigSettings& s = Settings;
    return {"General",
            {
                Real("KiloVolts", &s.DefaultKiloVolts, 15, Range(1, 100),
                     "Default kilovolts out of range in "),
                Real("Takeoff", &s.DefaultTakeoff, 40, Range(1, 90),
                     "Default TakeOff out of range in "),
                Real("BeamCurrent", &s.DefaultBeamCurrent, 30, Range(0.1, 1000),
                     "Default Beam Current out of range in "),
                Real("BeamSize", &s.DefaultBeamSize, 2, Range(0, 500),
                     "Default Beam Size out of range in "),
                Real("Magnification", &s.DefaultMagnification, 400, Range(10, 10000),
                     "Default Magnification out of range in "),
                Int("OxideOrElemental", &s.OxideOrElemental, 2, Range(1, 2),
                    "Default OxideOrElemental Mode out of range in "),
                Int("PeakCenterMethod", &s.PeakCenterMethod, 1, Range(0, 2),
                    "Default Peak Center Method out of range in "),
                Bool("DebugMode", &Shell.DebugMode, false),
                Text("UserName", &s.UserName, "User Name"),
                Text("Title", &s.Title, "File Title"),
                Text("Description", &s.Description, "File Description"),
                // the old default NOTEPAD.EXE does not exist here; the desktop's
                // opener shows a text file in the user's viewer
                Text("FileViewer", &s.FileViewer, "xdg-open"),
                Text("CustomLabel1", &s.CustomLabel1, "Department"),
                Text("CustomLabel2", &s.CustomLabel2, "Account #"),
                Text("CustomLabel3", &s.CustomLabel3, "Group"),
                Text("CustomText1", &s.CustomText1, ""),
                Text("CustomText2", &s.CustomText2, ""),
                Text("CustomText3", &s.CustomText3, ""),
                Text("SMTPServerAddress", &s.SMTPServerAddress, ""),
                Text("SMTPAddressFrom", &s.SMTPAddressFrom, ""),
                Text("SMTPAddressTo", &s.SMTPAddressTo, ""),
                Text("UseWavFileAfterAutomationString", &s.UseWavFileAfterAutomationString, ""),
            }};
}

// Besides Settings, rows write to Log (the font and buffer size) and to Shell (ExtendedFormat).
// The plain functions in the list run at their place in the order. ApplyLogFont comes after all
// three log font keys. StoreMenuFileCountPlusOne comes right after MaxMenuFileArray.
// ReadUserDataDirectory comes between the motor-limit flag and ExtendedMenu.
Section MakeSoftwareSection() {
    ConfigSettings& s = Settings;
    // LogWindowBufferSize uses an Int32 row because its default of 512000 and its upper limit of
    // 10000000 exceed 16 bits.
    return {
        "Software",
        {
            Text("LogWindowFontName", &Log.LogWindowFontName, "Courier New"),
            Int("LogWindowFontSize", &Log.LogWindowFontSize, 10, Range(6, 32),
                "Default LogWindowFontSize out of range in "),
            Bool("LogWindowFontBold", &Log.LogWindowFontBold, true),
            Int("AcquirePositionFontSize", &s.AcquirePositionFontSize, 12, Range(6, 32),
                "AcquirePositionFontSize out of range in "),
            Int("AcquireCountFontSize", &s.AcquireCountFontSize, 12, Range(6, 32),
                "AcquireCountFontSize out of range in "),
            ApplyLogFont,
            Real("LogWindowInterval", &s.LogWindowInterval, 0.5, Range(0.1, 10),
                 "Log Window Timer Interval out of range in ")
                .ends(),
            Real("RealTimeInterval", &s.RealTimeInterval, 0.2, Range(0.1, 10),
                 "Real Time Timer Interval out of range in "),
            Real("AutomateConfirmDelay", &s.AutomateConfirmDelay, 10.0, Range(0, 100),
                 "Automate Confirm Delay out of range in "),
            Bool("EnterPositionsRelative", &s.EnterPositionsRelative, false),
            Bool("UpdatePeakWaveScanPositions", &s.UpdatePeakWaveScanPositions, false),
            Int("MaxMenuFileArray", &s.MaxMenuFileArray, 4, Range(0, 12),
                "MaxMenuFileArray out of range in "),
            StoreMenuFileCountPlusOne,
            Bool("ExtendedFormat", &Shell.ExtendedFormat, false),
            Int("MACTypeFlag", &s.MACTypeFlag, 1, Range(1, 5), "MAC Type Flag out of range in "),
            Int("PositionImportExportFileType", &s.PositionImportExportFileType, 1, Range(1, 2),
                "Position Import Export File Type out of range in "),
            Int("DeadtimeCorrectionType", &s.DeadtimeCorrectionType, 1, Range(1, 2),
                "Deadtime Correction Type out of range in "),
            Int("AutoFocusStyle", &s.AutoFocusStyle, 1, Range(1, 4),
                "Auto Focus Style out of range in "),
            Int("AutoFocusInterval", &s.AutoFocusInterval, 5, Range(1, 1000),
                "Auto Focus Interval out of range in "),
            Real("BiasChangeDelay", &s.BiasChangeDelay, 2.0, Range(0, 100),
                 "Bias Change Delay out of range in "),
            Bool("UseEmpiricalPHADefaults", &s.UseEmpiricalPHADefaults, false),
            Real("KilovoltChangeDelay", &s.KilovoltChangeDelay, 5.0, Range(0, 100),
                 "Kilovolt Change Delay out of range in "),
            Real("BeamCurrentChangeDelay", &s.BeamCurrentChangeDelay, 5.0, Range(0, 100),
                 "Beam Current Change Delay out of range in "),
            Real("BeamSizeChangeDelay", &s.BeamSizeChangeDelay, 5.0, Range(0, 100),
                 "Beam Size Change Delay out of range in "),
            // this program only runs on the platform the old NT-family default was for
            Int32("LogWindowBufferSize", &Log.LogWindowBufferSize, 512000, Range(1000, 10000000),
                  "Log Window Buffer Size out of range in "),
            Int("CommandPacingInterval", &s.CommandPacingInterval, 0, Range(0, 100),
                "Command Pacing Interval out of range in "),
            Bool("PeakOnAssignedStandards", &s.PeakOnAssignedStandards, false),
            Bool("PrintAnalyzedAndSpecifiedOnSameLine", &s.PrintAnalyzedAndSpecifiedOnSameLine,
                 false),
            Bool("NoMotorPositionLimitsChecking", &s.NoMotorPositionLimitsChecking, false),
            ReadUserDataDirectory,
            Bool("ExtendedMenu", &s.ExtendedMenu, false),
            Bool("AutoAnalyze", &s.AutoAnalyze, false),
            Bool("StatusAlwaysOnTop", &s.StatusAlwaysOnTop, false),
            Bool("FaradayAlwaysOnTop", &s.FaradayAlwaysOnTop, false),
            Real("ColumnConditionChangeDelay", &s.ColumnConditionChangeDelay, 10.0, Range(0, 100),
                 "Column Condition Change Delay out of range in "),
            Int("SurferOutputVersionNumber", &s.SurferOutputVersionNumber, 6, Range(6, 7),
                "Surfer Output Version Number out of range in "),
            Bool("SelPrintStartDoc", &s.SelPrintStartDoc, true),
            Bool("UseMultiplePeakCalibrationOffset", &s.UseMultiplePeakCalibrationOffset, false),
        }};
}

}  // namespace

// Built once on the first call and reused by every later call.
const Section& GeneralSection() {
    static const Section section = MakeGeneralSection();
    return section;
}

// Same one-time construction. The ApplyLogFont and ReadUserDataDirectory steps still run each time
// the section is read.
const Section& SoftwareSection() {
    static const Section section = MakeSoftwareSection();
    return section;
}
