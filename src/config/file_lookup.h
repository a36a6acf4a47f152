#pragma once
// File names in the program folder are written in upper case by the shared
// installation (TARNIVEX.INI, MOTORS.DAT), but a Linux folder may hold them in
// any case. Every lookup takes the exact name first, then a name that differs
// only in case, so that a folder copied from a case-insensitive disk works.

#include <QString>

// The full path of the file `name` in `folder` (exact name first, then a
// case-insensitive match; of several such matches the first in name order),
// or an empty text when there is none (also when `folder` is empty). `folder`
// may end with "/" or not.
QString FindFileInFolder(const QString& folder, const QString& name);

// The same for a sub-folder `name` of `folder`.
QString FindSubfolderInFolder(const QString& folder, const QString& name);

// The path to use for `name` in `folder`: the existing file's path when one is
// found as above, else `folder` + `name` as written (for files made later).
QString FilePathInFolder(const QString& folder, const QString& name);

// True when the file of the full path `path` exists, its last part compared as above.
bool FileExistsAsWritten(const QString& path);
