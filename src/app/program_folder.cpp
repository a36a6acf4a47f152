/*
 * Picks the program folder in a fixed order and returns it, a note that it was just prepared, or
 * the reason there is none. A folder given on the command line is taken as is if it is a
 * directory. Otherwise the executable's folder wins when it holds the configuration file, then the
 * user folder. If neither holds it, the user folder is filled from the demo folder beside the
 * executable.
 */
#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "config/file_lookup.h"

namespace {

const QString kConfigurationFile = QStringLiteral("TARNIVEX.INI");

QString ExecutableFolder() {
    // before the application object exists: the link /proc/self/exe names the binary
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // An empty target (the link cannot be read) falls back to Qt's own idea of the application
    // folder.
    const QString target = self.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// $VELLOGRAPH_HOME, else the data folder of the XDG base directories.
QString UserProgramFolder() {
    const QString home = qEnvironmentVariable("VELLOGRAPH_HOME");
    if (!home.isEmpty()) return QDir(home).absolutePath();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("vellograph"));
}

}  // namespace

QString BundledDemoFolder(const QString& executableFolder) {
    const QString demo =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/vellograph/demo"));
    // A demo folder counts only when it holds the configuration file. For example, /usr/bin gives
    // /usr/share/vellograph/demo after cleanPath.
    if (FindFileInFolder(demo, kConfigurationFile).isEmpty()) return {};
    return demo;
}

bool PrepareProgramFolder(const QString& folder, const QString& demoFolder, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = "the program folder " + folder + " cannot be created";
        return false;
    }
    const QDir demo(demoFolder);
    // Only the plain files at the top of the demo folder are copied, not subfolders.
    for (const QString& name : demo.entryList(QDir::Files, QDir::Name)) {
        const QString target = QDir(folder).filePath(name);
        // Files already there are never overwritten, so preparing again only fills in what is
        // missing.
        if (QFileInfo::exists(target)) continue;
        QFile source(demo.filePath(name));
        // The first failed copy ends the preparation, and the files copied before it stay.
        if (!source.copy(target)) {
            error = "cannot copy " + source.fileName() + " to " + target + ": " +
                    source.errorString();
            return false;
        }
        // the installed files are read-only; the program writes its copies
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
    }
    return true;
}

ProgramFolderChoice ChooseProgramFolder(const QString& commandLineFolder) {
    ProgramFolderChoice choice;
    if (!commandLineFolder.isEmpty()) {
        const QFileInfo info(commandLineFolder);
        // A path that exists but is a file is refused with the same message.
        if (!info.exists() || !info.isDir())
            choice.error = "the program folder " + QDir::toNativeSeparators(commandLineFolder) +
                           " does not exist";
        else
            choice.folder = info.absoluteFilePath();
        return choice;
    }
    const QString executableFolder = ExecutableFolder();
    if (!FindFileInFolder(executableFolder, kConfigurationFile).isEmpty()) {
        choice.folder = executableFolder;
        return choice;
    }
    const QString folder = UserProgramFolder();
    if (!FindFileInFolder(folder, kConfigurationFile).isEmpty()) {
        choice.folder = folder;
        return choice;
    }
    const QString demo = BundledDemoFolder(executableFolder);
    if (demo.isEmpty()) {
        // The message names the user folder, because that is the one that would have been
        // prepared.
        choice.error = "the program folder " + folder + " holds no " + kConfigurationFile +
                       " and there is no demo folder to prepare it from (looked for " +
                       QDir::cleanPath(executableFolder + "/../share/vellograph/demo") +
                       "); name a program folder with --program-dir DIR";
        return choice;
    }
    QString error;
    if (!PrepareProgramFolder(folder, demo, error)) {
        choice.error = error;
        return choice;
    }
    choice.folder = folder;
    choice.prepared = "Prepared the program folder " + folder + " from the demo folder " + demo;
    return choice;
}
