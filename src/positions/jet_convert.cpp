/*
 * Converts a Jet position database into an SQLite file under the same name, keeping the Jet file
 * beside it, and finishes or undoes a conversion that stopped partway. JetConvertPositionFile
 * reads the Jet file and has JetWriteSqlite build the SQLite copy under a scratch name. Each
 * column's declaration comes from SchemaDeclaration, or from GenericDeclaration when the schema
 * has none. The Jet file then gets a second "-jet-original" name before the scratch file is
 * renamed over it. JetFinishCutShortConversion reads the leftovers, scratch file and original
 * names, to finish or undo that sequence, and JetPositionSchemaMissing reports the schema tables
 * and fields a Jet file lacks.
 */
#include "positions/jet_convert.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "positions/database_file.h"
#include "positions/position_schema.h"
#include "shell/failure.h"
#include "shell/log.h"

namespace {

// The declared type of a field of a table that is not in the position schema.
QString GenericDeclaration(const JetColumn& column) {
    // Any Jet type not listed here falls to BLOB, so every column still gets a declared type.
    switch (column.type) {
        case JetType::Bool: return "BOOLEAN";
        case JetType::Byte: return "TINYINT";
        case JetType::Int16: return "SMALLINT";
        case JetType::Int32: return "INTEGER";
        case JetType::Money: return "MONEY";
        case JetType::Single: return "FLOAT";
        case JetType::Double: return "DOUBLE";
        case JetType::DateTime: return "DATETIME";
        // The size is kept at least 1, so a Text column of size 0 becomes VARCHAR(1) and one of
        // size 50 becomes VARCHAR(50).
        case JetType::Text: return "VARCHAR(" + QString::number(std::max(column.size, 1)) + ")";
        case JetType::Memo: return "TEXT";
        case JetType::ReplicationId: return "VARCHAR(38)";
        case JetType::Numeric: return "DECIMAL";
        default: return "BLOB";
    }
}

// The position schema's own declaration of this field, when it has one.
QString SchemaDeclaration(const QString& table, const QString& field) {
    // Table and field names are matched case-insensitively, so "sample"/"rowOrder" in the Jet file
    // still finds the schema's Sample/RowOrder.
    for (const SchemaTable& t : PositionSchema()) {
        if (table.compare(t.name, Qt::CaseInsensitive) != 0) continue;
        for (const SchemaField& f : t.fields)
            if (field.compare(f.name, Qt::CaseInsensitive) == 0) return SchemaFieldDeclaration(f);
    }
    // A File table is also looked up through PositionSchemaTable, so its fields can get schema
    // declarations when the loop above found none.
    if (table.compare("File", Qt::CaseInsensitive) == 0)
        for (const SchemaField& f : PositionSchemaTable("File").fields)
            if (field.compare(f.name, Qt::CaseInsensitive) == 0) return SchemaFieldDeclaration(f);
    // An empty result makes the caller fall back to the generic declaration.
    return {};
}

}  // namespace

// Lookups over the Jet file's tables and columns, both case-insensitive, are handed to
// PositionSchemaMissing with the version, and its list is returned unchanged.
QStringList JetPositionSchemaMissing(const JetFile& file, float version) {
    // The pointer refers into file.tables and stays valid only while `file` lives.
    const auto findTable = [&](const QString& name) -> const JetTable* {
        for (const JetTable& table : file.tables)
            if (name.compare(QString::fromStdString(table.name), Qt::CaseInsensitive) == 0)
                return &table;
        return nullptr;
    };
    return PositionSchemaMissing(
        [&](const QString& table) { return findTable(table) != nullptr; },
        [&](const QString& table, const QString& field) {
            const JetTable* found = findTable(table);
            if (!found) return false;
            for (const JetColumn& column : found->columns)
                if (field.compare(QString::fromStdString(column.name), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        },
        version);
}

// The first free name wins: "pos.mdb" gives "pos-jet-original.mdb", then "pos-jet-original-2.mdb"
// and so on, and "pos" with no suffix gives "pos-jet-original".
QString JetOriginalName(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + "-jet-original");
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QString name = stem + suffix;
    // Numbering starts at 2 because the unnumbered name counts as the first, the same scheme
    // OriginalNamesInUse walks.
    for (int n = 2; QFileInfo::exists(name); ++n) name = stem + "-" + QString::number(n) + suffix;
    return name;
}

// COMMIT is reached only after every table and row has been written.
void JetWriteSqlite(const JetFile& file, const QString& target) {
    DatabaseConnection connection(target, DatabaseConnection::Access::Create);
    connection.run("BEGIN EXCLUSIVE");
    for (const JetTable& table : file.tables) {
        const QString name = QString::fromStdString(table.name);
        QStringList fields, marks;
        for (const JetColumn& column : table.columns) {
            const QString field = QString::fromStdString(column.name);
            // A schema declaration is used as the whole column definition, while the generic
            // fallback puts the quoted field name in front itself.
            QString declaration = SchemaDeclaration(name, field);
            if (declaration.isEmpty())
                declaration = SqlIdentifier(field) + " " + GenericDeclaration(column);
            fields << declaration;
            marks << "?";
        }
        // A table with no columns is skipped, since CREATE TABLE needs at least one.
        if (fields.isEmpty()) continue;
        connection.run("CREATE TABLE " + SqlIdentifier(name) + " (" + fields.join(", ") + ")");
        QSqlQuery insert = connection.prepare("INSERT INTO " + SqlIdentifier(name) + " VALUES (" +
                                              marks.join(", ") + ")");
        // One prepared insert is reused, with values bound by position, so each row's values must
        // be in table.columns order.
        for (const auto& row : table.rows) {
            for (int i = 0; i < static_cast<int>(row.size()); ++i)
                insert.bindValue(i, JetValueToVariant(row[i]));
            connection.run(insert);
        }
        // The unique RowOrder index is built after the rows go in, so duplicate RowOrder values in
        // the Jet data make this statement fail.
        if (name.compare("Sample", Qt::CaseInsensitive) == 0 && connection.hasColumn(name, "RowOrder"))
            connection.run("CREATE UNIQUE INDEX \"Sample Rows\" ON " + SqlIdentifier(name) +
                           " (\"RowOrder\")");
    }
    connection.run("COMMIT");
}

QString JetConversionScratchName(const QString& path) { return path + ".converting"; }

namespace {

// std::rename replaces an existing target, which QFile::rename refuses to do, and the conversion
// renames onto the Jet file's own name.
bool Rename(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
           0;
}

// The "-journal" file SQLite may leave beside the database goes as well.
void RemoveDatabaseFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + "-journal");
}

// Whether `a` and `b` name the same file: one inode, or the same bytes (a copy
// made where the file system has no hard links).
bool SameFile(const QString& a, const QString& b) {
    // If either file cannot be stat'ed, the two are treated as different.
    struct stat sa {}, sb {};
    if (stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    // Equal sizes are followed by a byte comparison in 1 MiB chunks.
    if (sa.st_size != sb.st_size) return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20)) return false;
    return true;
}

// The names JetOriginalName has given out beside `path`, the newest last.
QStringList OriginalNamesInUse(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + "-jet-original");
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QStringList names;
    // The walk stops at the first missing name, so a gap hides any later numbered names.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + suffix : stem + "-" + QString::number(n) + suffix;
        if (!QFileInfo::exists(name)) break;
        names << name;
    }
    return names;
}

}  // namespace

void JetConvertPositionFile(const QString& path) {
    RunProcedure("JetConvertPositionFile", [&] {
        Hourglass hourglass;
        const JetFile file = JetReadDatabaseFile(path);
        // a scratch name of its own: a new empty database is built under
        // another one, so neither can take the other's leftovers for its own
        const QString building = JetConversionScratchName(path);
        // Leftovers from a stopped run are cleared, so the new database starts empty.
        RemoveDatabaseFile(building);
        try {
            JetWriteSqlite(file, building);
        } catch (...) {
            RemoveDatabaseFile(building);
            throw;
        }
        // The original's second name is made before the converted file takes
        // the first, so the position file is never missing: a stop at any
        // point leaves either the Jet file or the converted one under its name.
        const QString original = JetOriginalName(path);
        // A hard link is tried first; a plain copy is used only when linking fails.
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(original).constData()) !=
                0 &&
            !QFile::copy(path, original)) {
            RemoveDatabaseFile(building);
            throw RuntimeFailure("The database file " + path + " could not be kept as " +
                                 original);
        }
        // The rename swaps the converted file in for the Jet file in one step; on failure the
        // extra name is dropped, so only the Jet file remains.
        if (!Rename(building, path)) {
            QFile::remove(original);
            RemoveDatabaseFile(building);
            throw RuntimeFailure("The converted database could not be moved into place as " + path);
        }
        IOWriteLog("\r\nThe Microsoft Jet position database " + path +
                   " was converted; the original is kept as " + original);
    });
}

// Recovers from a stop inside JetConvertPositionFile, judged by which of the position file,
// scratch files and original names exist.
void JetFinishCutShortConversion(const QString& path) {
    RunProcedure("JetFinishCutShortConversion", [&] {
        const QString scratch = JetConversionScratchName(path);
        // an earlier version built the converted file as ".new", the name a
        // new empty database is built under, and renamed the Jet file away first
        const QString earlierScratch = path + ".new";
        const QStringList originals = OriginalNamesInUse(path);
        // The position file is missing: a scratch file is promoted only if it is an SQLite
        // database and an original name exists, so the Jet data is known to be kept.
        if (DatabaseFileKindOf(path) == DatabaseFileKind::Missing) {
            for (const QString& built : {scratch, earlierScratch}) {
                if (!QFileInfo::exists(built) || originals.isEmpty()) continue;
                if (DatabaseFileKindOf(built) != DatabaseFileKind::SQLite) continue;
                if (!Rename(built, path))
                    throw RuntimeFailure("The converted database " + built +
                                         " could not be moved into place as " + path);
                IOWriteLog("\r\nThe conversion of the Microsoft Jet position database " + path +
                           " had been cut short; it is now finished (the original is kept as " +
                           originals.last() + ")");
                // Only the first qualifying candidate is moved, and ".converting" is tried before
                // ".new".
                return;
            }
            return;
        }
        // The position file exists and no scratch file does, so there is nothing to undo.
        if (!QFileInfo::exists(scratch)) return;
        // stopped before the converted file took the name: as if never begun
        RemoveDatabaseFile(scratch);
        // The newest original is deleted only while the position file is still the Jet file and
        // the same file as that original, so a kept original from a finished conversion survives.
        if (DatabaseFileKindOf(path) == DatabaseFileKind::Jet && !originals.isEmpty() &&
            SameFile(originals.last(), path))
            QFile::remove(originals.last());
        IOWriteLog("\r\nThe conversion of the Microsoft Jet position database " + path +
                   " had been cut short; it has been undone and the file is as it was");
    });
}
