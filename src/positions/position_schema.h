#pragma once
// The position database's schema (shared with the sibling program), how a new
// file is made, its "File" record, its version check and the upgrade of
// older files.
//
// Field types are kept as the sibling's engine has them: Integer is 16-bit,
// Single a 32-bit float, Text(n) at most n characters. SQLite does not hold
// its columns to a type, so every Integer and Text field also carries a CHECK
// of its range or length: a wrong write fails (and its transaction rolls back)
// instead of leaving a value the other program cannot read.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DatabaseConnection;

enum class FieldType { Integer, Single, Text };

struct SchemaField {
    const char* name;
    FieldType type;
    int size = 0;        // characters of a Text field
    float since = 0.0f;  // the file version that first has it (0: every version)
};

struct SchemaTable {
    const char* name;
    std::vector<SchemaField> fields;
    float since = 0.0f;
};

// The tables of a position file in creation order, each with its fields in order.
const std::vector<SchemaTable>& PositionSchema();
const SchemaTable& PositionSchemaTable(const QString& name);

// The SQL declaration of a field: name, type and its CHECK.
QString SchemaFieldDeclaration(const SchemaField& field);

// Creates the position tables as a file of `version` has them (and the
// "Sample Rows" index) on an open connection, inside the caller's transaction.
void PositionCreateTables(DatabaseConnection& connection, float version);
// Adds the "File" table and its one record of `type` and `version`.
void FileInfoCreateTable(DatabaseConnection& connection, const QString& type, float version);

// What a position file of `version` lacks of the tables and fields that file
// must have before the upgrade steps add the rest ("no table Multiple", "no
// field Names in table Sample"); empty when nothing is missing. A field that
// is missing would otherwise read as its own name: SQLite takes an unknown
// name in double quotes for a string.
QStringList PositionSchemaMissing(DatabaseConnection& connection, float version);
// The same for a file known by what it holds: whether it has a table, and a
// field in a table (names in any case), as a Jet file read before conversion.
QStringList PositionSchemaMissing(
    const std::function<bool(const QString& table)>& hasTable,
    const std::function<bool(const QString& table, const QString& field)>& hasField, float version);
// The message refusing the position file `path` that lacks what `missing` names.
QString PositionSchemaRefusal(const QString& path, const QStringList& missing);

void PositionOpenNewFile();
void FileInfoMakeNewTable(int kind, QString path);
// The "File" record's Version after checking its Type; 0 with ErrorFlag set
// (and the message shown) when the file is refused.
float FileInfoGetVersion(const QString& path, const QString& type);
void FileInfoGetMDBFileName(int kind, QString& path);
void PositionUpdateMDBFile();

// Writes a position file as version `version` of the programs made it (the
// upgrade steps then have something to do); for tests and the demo generator.
void PositionWriteFileOfVersion(const QString& path, float version);
