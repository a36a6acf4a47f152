/*
 * Settles the program folder and the data file paths at start, then later checks that the shared
 * installation's reference files are there. InitFiles normalizes ApplicationDirectory, sets the
 * display and help names and the current folder, and points each data file setting at the file
 * found in the program folder in any case. On a first start it also builds the user data folder
 * from copied files. InitCheckFiles reads those same settings and the normalized folder, so it
 * must run after InitFiles.
 */
#include "config/init_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/file_lookup.h"
#include "config/settings.h"
#include "shell/failure.h"
#include "shell/help.h"
#include "shell/misc_text.h"

namespace {

// The executable's name as the windows show it: "VELLOGRAPH" -> "Vellograph".
QString DisplayName(const QString& executableName) {
    // An empty executable name gives an empty display name.
    return executableName.left(1).toUpper() + executableName.mid(1).toLower();
}

// The program folder as an absolute path with exactly one final "/": every
// data file is opened by its full path, and the current folder changes below.
QString ProgramFolder(QString folder) {
    // A blank setting falls back to the executable's folder; a relative one is taken from the
    // current folder, so "prog" from /home/u becomes "/home/u/prog/".
    if (folder.trimmed().isEmpty()) folder = QCoreApplication::applicationDirPath();
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

void SetDataFilePaths(const QString& folder) {
    auto path = [&](const char* name) {
        // Each path is the existing file in whatever case it has, or the upper-case name for a
        // file made later.
        return FilePathInFolder(folder, QString::fromLatin1(name));
    };
    ConfigSettings& s = Settings;
    s.XLineFile = path("XLINE.DAT");
    s.XEdgeFile = path("XEDGE.DAT");
    s.XFlurFile = path("XFLUR.DAT");
    s.AbsorbFile = path("ABSORB.DAT");
    s.XrayDatabaseFile = path("XRAY.MDB");
    s.EmpMacFile = path("EMPMAC.DAT");
    s.EmpApfFile = path("EMPAPF.DAT");
    s.EmpFacFile = path("EMPFAC.DAT");
    s.EmpPhaFile = path("EMPPHA.DAT");
    s.IniFileName = path("TARNIVEX.INI");
    s.ElementsFile = path("ELEMENTS.DAT");
    s.CrystalsFile = path("CRYSTALS.DAT");
    s.MotorsFile = path("MOTORS.DAT");
    s.ScalersFile = path("SCALERS.DAT");
    s.ChargesFile = path("CHARGES.DAT");
    s.DetectorsFile = path("DETECTORS.DAT");
    s.UserDatabaseFile = path("USER.MDB");
    s.PositionDatabaseFile = path("POSITION.MDB");
    s.SetupDatabaseFile = path("SETUP.MDB");
    s.ProcessFlagsFile = path("PROCESS.DAT");
    s.AlphaFactorFile = path("UNTITLED.AFA");
    // Indexes 0, 1 and 2 are the K, L and M line families.
    s.CrystalCalibrationFiles[0] = path("TARNIVEX-K.CAL");
    s.CrystalCalibrationFiles[1] = path("TARNIVEX-L.CAL");
    s.CrystalCalibrationFiles[2] = path("TARNIVEX-M.CAL");
}

// Copies `source` into `folder` under its own name, replacing a file there.
void CopyIntoFolder(const QString& source, const QString& folder) {
    // The target keeps the source's actual case; folder already ends in "/".
    const QString target = folder + QFileInfo(source).fileName();
    // QFile::copy will not overwrite an existing file, so any file already there is removed first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw RuntimeFailure("Unable to replace " + target);
    QFile file(source);
    if (!file.copy(target))
        throw RuntimeFailure("Unable to copy " + source + " to " + target + ": " +
                             file.errorString());
}

// The first start in a program folder makes its user data folder and fills it
// with the shared installation's starting files; later starts leave it alone,
// also when a first start stopped half way.
void PrepareUserDataFolder(const QString& programFolder) {
    // A user data folder of any case counts as present, so nothing is copied and files deleted
    // from it are not restored.
    if (!FindSubfolderInFolder(programFolder, UserDataFolderName).isEmpty()) return;
    const QString userData = programFolder + UserDataFolderName + '/';
    if (!QDir().mkdir(programFolder + UserDataFolderName))
        throw RuntimeFailure("Unable to create the user data folder " + programFolder +
                             UserDataFolderName);
    // Optional files absent from the program folder are skipped without a message.
    for (const QString& name : UserDataOptionalFiles()) {
        const QString source = FindFileInFolder(programFolder, name);
        if (!source.isEmpty()) CopyIntoFolder(source, userData);
    }
    for (const QString& name : UserDataRequiredFiles()) {
        const QString source = FindFileInFolder(programFolder, name);
        // The search ignores case, but the message shows the name as listed.
        if (source.isEmpty())
            throw RuntimeFailure("The " + programFolder + name +
                                 " file was not found, so it cannot be copied into " + userData);
        CopyIntoFolder(source, userData);
    }
}

}  // namespace

const QStringList& UserDataOptionalFiles() {
    static const QStringList names = {"JEOLOX.MDB", "JEOLEL.MDB", "GRIDMIN.DAT",
                                      "XYSCAN.BAS", "XYSCAN.BLN", "XYSCAN.DAT"};
    return names;
}

const QStringList& UserDataRequiredFiles() {
    static const QStringList names = {"MORVAST.DAT",    "MODAL.DAT",      "NISTBIN.DAT",
                                      "GARVELL.DAT",    "AUAGCU2.DAT",    "NISTBINA20.DAT",
                                      "NISTBINZ10.DAT", "GARVELLA20.DAT", "GARVELLZ10.DAT",
                                      "DHZ.DAT",        "SRM.DAT",        "ORE.DAT"};
    return names;
}

void InitFiles() {
    RunProcedure("InitFiles", [] {
        // Set first, so the name exists even when the folder check below fails.
        Settings.ProgramDisplayName = DisplayName(Settings.ExecutableName);

        const QString folder = ProgramFolder(Settings.ApplicationDirectory);
        // Stored normalized before the check, so every later join appends file names without a
        // separator.
        Settings.ApplicationDirectory = folder;
        if (!QFileInfo(folder).isDir()) {
            ReportFailure("InitFiles", "The program folder " + folder + " was not found");
            return;
        }

        Settings.HelpFileName = UserGuidePath();

        // the folder that holds the program folder becomes the current folder,
        // as the programs of the shared installation expect
        MiscChangePath(folder.chopped(1));
        // A failure to change the folder stops the start before any path is set or folder made.
        if (Shell.ErrorFlag) return;

        SetDataFilePaths(folder);
        // Runs after the paths are set; any folder or copy error throws a RuntimeFailure.
        PrepareUserDataFolder(folder);
    });
}

void InitCheckFiles() {
    RunProcedure("InitCheckFiles", [] {
        const QString folder = Settings.ApplicationDirectory;
        // Checked in this order, and the first missing file is the only one reported.
        // STANDARD.MDB, LINEMU.DAT and CITZMU.DAT are joined as written, so FileExistsAsWritten
        // matches only their last part without regard to case.
        const QStringList beforeEmpirical = {
            folder + "STANDARD.MDB", Settings.XLineFile,   Settings.XEdgeFile,  Settings.XFlurFile,
            Settings.ElementsFile,   Settings.AbsorbFile,  Settings.EmpMacFile, Settings.EmpApfFile,
            folder + "LINEMU.DAT",   folder + "CITZMU.DAT"};
        for (const QString& path : beforeEmpirical) {
            if (!FileExistsAsWritten(path)) {
                ReportFailure("InitCheckFiles", "The " + path + " file was not found");
                return;
            }
        }

        // Resolved again from the folder rather than taken from what InitFiles stored, so the
        // settings name these files as they exist now.
        Settings.EmpFacFile = FilePathInFolder(folder, "EMPFAC.DAT");
        Settings.EmpPhaFile = FilePathInFolder(folder, "EMPPHA.DAT");
        for (const QString& path : {Settings.EmpFacFile, Settings.EmpPhaFile}) {
            if (!FileExistsAsWritten(path)) {
                ReportFailure("InitCheckFiles", "The " + path + " file was not found");
                return;
            }
        }
    });
}
