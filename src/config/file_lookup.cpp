/*
 * Resolves a name inside one folder, tolerating a difference in letter case. FindEntry first tests
 * the exact path, then scans the folder listing for a case-insensitive match. The public lookups
 * are thin wrappers that pick files or sub-folders. FilePathInFolder falls back to the name as
 * written, and FileExistsAsWritten splits a full path so the file lookup can run on its last part.
 */
#include "config/file_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString FindEntry(const QString& folder, const QString& name, QDir::Filters kind) {
    // A name holding '/' would reach below the folder, so it never matches; an empty folder or
    // name also gives no match.
    if (folder.isEmpty() || name.isEmpty() || name.contains('/')) return {};
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    const bool wantFiles = kind.testFlag(QDir::Files);
    if (wantFiles ? exact.isFile() : exact.isDir()) return exact.filePath();
    // Hidden and system entries are listed too, so such files still match; the name sort makes the
    // result repeatable when several entries differ only in case.
    const QStringList entries =
        dir.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

}  // namespace

QString FindFileInFolder(const QString& folder, const QString& name) {
    return FindEntry(folder, name, QDir::Files);
}

QString FindSubfolderInFolder(const QString& folder, const QString& name) {
    return FindEntry(folder, name, QDir::Dirs);
}

QString FilePathInFolder(const QString& folder, const QString& name) {
    const QString found = FindFileInFolder(folder, name);
    if (!found.isEmpty()) return found;
    // With no file found, the name is joined as written: "data" or "data/" with "X.DAT" both give
    // "data/X.DAT", and an empty folder gives "X.DAT".
    return folder.endsWith('/') || folder.isEmpty() ? folder + name : folder + '/' + name;
}

bool FileExistsAsWritten(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return !FindFileInFolder(info.path(), info.fileName()).isEmpty();
}
