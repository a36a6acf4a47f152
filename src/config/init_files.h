#pragma once
// The program folder and the data files in it.
//
// InitFiles runs once at start, before the configuration file is read: it
// fixes ApplicationDirectory, builds every data file path setting from it,
// names the help file and, on the first start in a folder, makes the user
// data folder and fills it with the shared installation's starting files.
// InitCheckFiles, run later while the reference tables are loaded, stops the
// start when a reference file the shared installation must provide is missing.

#include <QString>
#include <QStringList>

// Files copied into a new user data folder when they are in the program
// folder, then the files whose absence stops the first start.
const QStringList& UserDataOptionalFiles();
const QStringList& UserDataRequiredFiles();

// The name of the user data folder made in the program folder.
inline const QString UserDataFolderName = QStringLiteral("UserData");

void InitFiles();
void InitCheckFiles();
