#pragma once
// Where the program folder is. In order: --program-dir; the executable's own
// folder when it holds TARNIVEX.INI (a folder set up by hand beside the
// program); $VELLOGRAPH_HOME; the user's data folder
// (~/.local/share/vellograph, or $XDG_DATA_HOME/vellograph). The last two are
// prepared from the demo folder that comes with the program on the first start
// (share/vellograph/demo beside bin/, installed or in the build tree).
// All of this happens before any window exists, so that a wrong folder ends
// the program with its message on a terminal without a display.

#include <QString>
#include <QStringList>

struct ProgramFolderChoice {
    QString folder;    // the program folder (absolute); empty when refused
    QString prepared;  // non-empty: the note that the folder was just prepared
    QString error;     // non-empty: why there is no program folder (exit code 2)
};

// `commandLineFolder` is --program-dir (empty when not given); the executable's
// folder and the environment are read here.
ProgramFolderChoice ChooseProgramFolder(const QString& commandLineFolder);

// The demo folder that comes with the program: share/vellograph/demo next to the
// executable's bin/ folder (or the build tree's src/); empty when there is none.
QString BundledDemoFolder(const QString& executableFolder);

// Copies every file of `demoFolder` that `folder` lacks into `folder`, making
// the folder first; false with `error` set when that cannot be done.
bool PrepareProgramFolder(const QString& folder, const QString& demoFolder, QString& error);
