/*
 * Describes the position database's tables together with the version in which each table or field
 * first appeared, and uses that description to create, check and upgrade files. CreateTable and
 * PositionCreateTables build what a given version has. PositionSchemaMissing lists what an opened
 * file lacks for its stated version. PositionUpdateMDBFile then adds, in one transaction, every
 * field and table that came after the file's version and stamps the program version.
 * PositionOpenNewFile builds a new file under a temporary name and renames it into place, while
 * FileInfoGetVersion reads and vets the version before any of this.
 */
#include "positions/position_schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/transactions.h"
#include "realtime/realtime_state.h"
#include "shell/dialogs.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

// Short aliases keep the field lists below compact.
constexpr FieldType I = FieldType::Integer;
constexpr FieldType S = FieldType::Single;
constexpr FieldType T = FieldType::Text;

// the versions whose files first have a field or table
constexpr float kBeamCenters = 4.75f;
constexpr float kFileSetupNumbers = 4.81f;
constexpr float kMultiple = 4.82f;
constexpr float kColumnConditions = 4.85f;

// Fields are declared in this order. A field or table whose since is 0 is treated by Has as
// present in every version, while Multiple as a whole carries since 4.82.
const std::vector<SchemaTable> kSchema = {
    {"Sample",
     {{"RowOrder", I},
      {"Numbers", I},
      {"Types", I},
      {"FiducialSets", I},
      {"SetupNumbers", I},
      {"TakeOffs", S},
      {"KiloVolts", S},
      {"BeamCurrents", S},
      {"BeamSizes", S},
      {"Names", T, 64},
      {"FileSetupNames", T, 128},
      {"ColumnConditionStrings", T, 64, kColumnConditions},
      {"Magnification", S, 0, kBeamCenters},
      {"BeamCenterX", S, 0, kBeamCenters},
      {"BeamCenterY", S, 0, kBeamCenters},
      {"BeamCenterZ", S, 0, kBeamCenters},
      {"BeamCenterW", S, 0, kBeamCenters},
      {"FileSetupNumbers", I, 0, kFileSetupNumbers},
      {"ColumnConditionMethods", I, 0, kColumnConditions}}},
    {"Position",
     {{"PosToRow", I},
      {"PosOrder", I},
      {"StageX", S},
      {"StageY", S},
      {"StageZ", S},
      {"StageW", S},
      {"GrainNumber", I},
      {"AutoFocus", I}}},
    {"Digitize",
     {{"DigitizeToRow", I},
      {"DigitizeOrder", I},
      {"StageX", S},
      {"StageY", S},
      {"StageZ", S},
      {"StageW", S}}},
    {"Fiducial",
     {{"FidSetNumber", I},
      {"FidPointNumber", I},
      {"FidXPosition", S},
      {"FidYPosition", S},
      {"FidZPosition", S},
      {"FidWPosition", S},
      {"FidDescription", T, 64}}},
    {"Multiple", {{"MulToRow", I}, {"MulOrder", I}, {"MultipleSetupNumbers", I}}, kMultiple},
};

// The File record table is kept out of kSchema, so PositionCreateTables and PositionSchemaMissing
// skip it. PositionSchemaTable still finds it by name.
const SchemaTable kFileTable = {"File",
                                {{"Type", T, 8},
                                 {"Version", S},
                                 {"Title", T, 64},
                                 {"User", T, 64},
                                 {"Description", T, 255},
                                 {"Custom1", T, 64},
                                 {"Custom2", T, 64},
                                 {"Custom3", T, 64}}};

// A since of 0 means the item is always present. For example, Has(4.81, 4.82) is false and
// Has(4.82, 4.82) is true.
bool Has(float version, float since) { return since == 0.0f || version >= since; }

// Whether a file of `version` must already have what came with `since`: the
// column condition step runs up to 4.85 inclusive and adds its fields then.
bool MustHave(float version, float since) {
    // MustHave(4.85, 4.85) is false where Has would be true. So a 4.85 file lacking the column
    // condition fields is not refused, and the update's version <= 4.85 step adds them instead.
    if (since == kColumnConditions) return version > since;
    return Has(version, since);
}

// Only the fields the version has are declared, in schema order. For 4.81, Sample gets the beam
// centres and FileSetupNumbers but no column condition fields. The table's own since is left to
// the callers to check.
void CreateTable(DatabaseConnection& connection, const SchemaTable& table, float version) {
    QStringList fields;
    for (const SchemaField& field : table.fields)
        if (Has(version, field.since)) fields << SchemaFieldDeclaration(field);
    connection.run("CREATE TABLE " + SqlIdentifier(table.name) + " (" + fields.join(", ") + ")");
}

// A field a file already has is kept as it is (a 4.85 file has the column
// condition fields and still takes their step).
void AddField(DatabaseConnection& connection, const char* table, const char* name) {
    // This check makes the step repeatable: a field that already exists gets no second ALTER. A
    // name that is not in the table's schema adds nothing.
    if (connection.hasColumn(table, name)) return;
    for (const SchemaField& field : PositionSchemaTable(table).fields)
        if (QString(field.name) == name) {
            connection.run("ALTER TABLE " + SqlIdentifier(table) + " ADD COLUMN " +
                           SchemaFieldDeclaration(field));
            return;
        }
}

float StageMotorPosition(int16_t motor) {
    // A motor setting outside 1 to MaxMotors, such as 0, yields 0 instead of an index into
    // MotorPositions.
    if (motor < 1 || motor > MaxMotors) return 0.0f;
    return RealTime.MotorPositions[motor];
}

}  // namespace

const std::vector<SchemaTable>& PositionSchema() { return kSchema; }

// kSchema is searched first, then the File table. Any other name throws, so a misspelt name in
// AddField or in the update surfaces as a failure.
const SchemaTable& PositionSchemaTable(const QString& name) {
    for (const SchemaTable& table : kSchema)
        if (name == table.name) return table;
    if (name == kFileTable.name) return kFileTable;
    throw RuntimeFailure("No table " + name + " in the position schema");
}

// Integers become SMALLINT, checked to the int16_t range, with NULL allowed. Text becomes VARCHAR
// of the schema size with an empty default and a length check; Names, for example, is limited to
// 64 characters.
QString SchemaFieldDeclaration(const SchemaField& field) {
    const QString name = SqlIdentifier(field.name);
    switch (field.type) {
        case FieldType::Integer:
            return name + " SMALLINT CHECK (" + name + " IS NULL OR (" + name +
                   " BETWEEN -32768 AND 32767))";
        case FieldType::Single: return name + " FLOAT";
        case FieldType::Text:
            return name + " VARCHAR(" + QString::number(field.size) + ") DEFAULT '' CHECK (" +
                   name + " IS NULL OR length(" + name + ") <= " + QString::number(field.size) +
                   ")";
    }
    // This is reached only for a type outside the three cases, and yields the bare quoted name.
    return name;
}

// The lookups are passed in as functions, so the rule can be applied without a live connection. A
// missing table is reported once, not once per field. For example, a 4.81 file with no Multiple
// table is not reported, because MustHave(4.81, 4.82) is false.
QStringList PositionSchemaMissing(
    const std::function<bool(const QString& table)>& hasTable,
    const std::function<bool(const QString& table, const QString& field)>& hasField,
    float version) {
    QStringList missing;
    for (const SchemaTable& table : kSchema) {
        if (!MustHave(version, table.since)) continue;
        if (!hasTable(table.name)) {
            missing << QStringLiteral("no table %1").arg(table.name);
            continue;
        }
        for (const SchemaField& field : table.fields)
            if (MustHave(version, field.since) && !hasField(table.name, field.name))
                missing << QStringLiteral("no field %1 in table %2").arg(field.name, table.name);
    }
    return missing;
}

QStringList PositionSchemaMissing(DatabaseConnection& connection, float version) {
    // This binds the rule to the connection's own table and column lookups.
    return PositionSchemaMissing([&](const QString& table) { return connection.hasTable(table); },
                                 [&](const QString& table, const QString& field) {
                                     return connection.hasColumn(table, field);
                                 },
                                 version);
}

QString PositionSchemaRefusal(const QString& path, const QStringList& missing) {
    return "The position database " + path + " cannot be used: it has " + missing.join(", ");
}

// Tables newer than the version are skipped, so a 4.81 file gets no Multiple table. Only Sample
// gets an index, and it is unique on RowOrder, so no two samples can share a row number.
void PositionCreateTables(DatabaseConnection& connection, float version) {
    for (const SchemaTable& table : kSchema) {
        if (!Has(version, table.since)) continue;
        CreateTable(connection, table, version);
        if (QString(table.name) == "Sample")
            connection.run("CREATE UNIQUE INDEX \"Sample Rows\" ON \"Sample\" (\"RowOrder\")");
    }
}

void FileInfoCreateTable(DatabaseConnection& connection, const QString& type, float version) {
    CreateTable(connection, kFileTable, version);
    // Each text is cut to its field size before binding, so the length checks in the declarations
    // cannot reject the record. The version is stored as a double.
    connection.run(
        "INSERT INTO \"File\" (\"Type\", \"Version\", \"Title\", \"User\", \"Description\", "
        "\"Custom1\", \"Custom2\", \"Custom3\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {type.left(8), static_cast<double>(version), Settings.Title.left(64),
         Settings.UserName.left(64), Settings.Description.left(255), Settings.CustomText1.left(64),
         Settings.CustomText2.left(64), Settings.CustomText3.left(64)});
}

void FileInfoGetMDBFileName(int kind, QString& path) {
    // A non-blank path is left as it is. A blank one becomes the program folder's POSITION.MDB
    // only for kind 5; for any other kind it stays blank.
    if (!path.trimmed().isEmpty()) return;
    if (kind == 5) path = Settings.ApplicationDirectory + "POSITION.MDB";
}

void FileInfoMakeNewTable(int kind, QString path) {
    // The path is taken by value so that the default name fills a copy. The file must already
    // exist, because it is opened read-write rather than created, and the File record goes in
    // through its own RunTransaction.
    RunProcedure("FileInfoMakeNewTable", [&] {
        FileInfoGetMDBFileName(kind, path);
        if (kind != 5) throw RuntimeFailure("Only position databases are made here");
        DatabaseConnection connection(path, DatabaseConnection::Access::ReadWrite);
        RunTransaction("FileInfoMakeNewTable", connection,
                       [&] { FileInfoCreateTable(connection, "POSITION", ProgramVersion); });
    });
}

void PositionOpenNewFile() {
    RunProcedure("PositionOpenNewFile", [] {
        const QString path = Settings.PositionDatabaseFile;
        // only where nothing is: a link whose target is missing is no place
        // for a new file, which would take the link's place
        const DatabaseFileKind kind = DatabaseFileKindOf(path);
        if (kind == DatabaseFileKind::DanglingLink) {
            ReportFailure("PositionOpenNewFile", DatabaseFileRefusal(path, kind));
            return;
        }
        // An existing file at path is never overwritten.
        if (kind != DatabaseFileKind::Missing) {
            ReportFailure("PositionOpenNewFile", "File " + path + " already exists");
            return;
        }
        IOMsgBox("Creating a new Position database: " + path, MsgBox::Information,
                 "PositionOpenNewFile");
        Hourglass hourglass;
        // The file is built beside under another name and renamed into place
        // once complete, so a failure half-way never leaves a file without
        // its "File" record that every later open would refuse.
        const QString building = path + ".new";
        // Leftovers of an earlier failed build, its journal included, are removed so the build
        // starts from nothing.
        QFile::remove(building);
        QFile::remove(building + "-journal");
        try {
            {
                // The inner braces close this connection before FileInfoMakeNewTable opens its own
                // on the same file, and before the rename.
                DatabaseConnection connection(building, DatabaseConnection::Access::Create);
                if (!RunTransaction("PositionOpenNewFile", connection,
                                    [&] { PositionCreateTables(connection, ProgramVersion); }))
                    throw RuntimeFailure("");
            }
            FileInfoMakeNewTable(5, building);
            // FileInfoMakeNewTable reports through ErrorFlag instead of throwing, so the flag is
            // turned into the same empty-message throw.
            if (Shell.ErrorFlag) throw RuntimeFailure("");
            // The file takes its final name only after both the tables and the File record are in.
            if (std::rename(QFile::encodeName(building).constData(),
                            QFile::encodeName(path).constData()) != 0)
                throw RuntimeFailure("The new position database could not be moved into place as " +
                                     path);
        } catch (const RuntimeFailure& e) {
            // The partial file is removed on every failure. Only failures with a message are
            // reported here; the others were already reported.
            QFile::remove(building);
            QFile::remove(building + "-journal");
            if (*e.what() == '\0') {  // already reported
                Shell.ErrorFlag = true;
                return;
            }
            ReportRuntimeFailure("PositionOpenNewFile", QString::fromStdString(e.what()));
            TransactionRollback("PositionOpenNewFile", path);
            Shell.ErrorFlag = true;
        }
    });
}

float FileInfoGetVersion(const QString& path, const QString& type) {
    // Returns 0 after reporting a blank name, a wrong type, a version newer than the program, or
    // one below 4. For example, 4.9 is refused when ProgramVersion is 4.85. Thrown failures are
    // left to RunProcedure.
    return RunProcedure("FileInfoGetVersion", [&]() -> float {
        if (path.trimmed().isEmpty()) {
            ReportFailure("FileInfoGetVersion", "Database file name is blank");
            return 0.0f;
        }
        Hourglass hourglass;
        const DatabaseTable file = ReadDatabaseTable(path, "File", 1);
        const int typeColumn = file.column("Type");
        const int versionColumn = file.column("Version");
        // A missing Type or Version column is treated like an empty File table. Only the first row
        // counts.
        if (file.rows.empty() || typeColumn < 0 || versionColumn < 0)
            throw RuntimeFailure("The database file " + path +
                                 " has no file record (table File is empty or incomplete)");
        // The type is compared after trimming and without regard to case, so "position " matches
        // "POSITION".
        const QString fileType = file.rows[0][typeColumn].toString().trimmed();
        if (fileType.compare(type, Qt::CaseInsensitive) != 0) {
            ReportFailure("FileInfoGetVersion", "File " + path + " is not a " + type + " database");
            return 0.0f;
        }
        const float version = static_cast<float>(file.rows[0][versionColumn].toDouble());
        if (version > ProgramVersion) {
            ReportFailure("FileInfoGetVersion",
                          "The database file version number (v. " + NumberText(version) + ") is " +
                              "newer than the program version number (v. " +
                              NumberText(ProgramVersion) + "). " +
                              "Please upgrade the program files to v. " + NumberText(version) +
                              " or higher and try again.");
            return 0.0f;
        }
        if (version < 4.0f) {
            ReportFailure("FileInfoGetVersion",
                          "The database file version number (v. " + NumberText(version) +
                              ") indicates " + "that " + path +
                              " is a 16 bit database. Please convert the database file to the " +
                              "new 32 bit database format by using the appropriate Import "
                              "feature.");
            return 0.0f;
        }
        return version;
    });
}

void PositionUpdateMDBFile() {
    // A blank setting gets the default name, and a missing file is skipped silently. A file that
    // is refused by version or schema is left untouched; any other file takes every step newer
    // than its version.
    RunProcedure("PositionUpdateMDBFile", [] {
        if (Settings.PositionDatabaseFile.isEmpty())
            FileInfoGetMDBFileName(5, Settings.PositionDatabaseFile);
        const QString path = Settings.PositionDatabaseFile;
        if (DatabaseFileKindOf(path) == DatabaseFileKind::Missing) return;
        const float version = FileInfoGetVersion(path, "POSITION");
        if (Shell.ErrorFlag) return;
        {
            // a file without a table or field it must have is refused before
            // anything is read from it or added to it
            Hourglass hourglass;
            DatabaseConnection connection(path, DatabaseConnection::Access::ReadOnly);
            const QStringList missing = PositionSchemaMissing(connection, version);
            if (!missing.isEmpty()) {
                ReportFailure("PositionUpdateMDBFile", PositionSchemaRefusal(path, missing));
                return;
            }
        }
        // a file that is up to date is only read: no write lock is taken, so
        // the sibling program writing meanwhile is not kept waiting (nor is this one)
        if (version > 4.85f && version >= kMultiple) return;
        Hourglass hourglass;
        DatabaseConnection connection(path, DatabaseConnection::Access::ReadWrite);
        RunTransaction("PositionUpdateMDBFile", connection, [&] {
            bool changed = false;
            int statement = 0;
            // The steps run in ascending version order, so a 4.70 file takes all four. Each step
            // adds its fields and then sets them in every existing sample: magnification from the
            // settings, and beam centres from the current stage motor positions.
            if (version < kBeamCenters) {
                for (const char* field :
                     {"Magnification", "BeamCenterX", "BeamCenterY", "BeamCenterZ", "BeamCenterW"})
                    AddField(connection, "Sample", field);
                connection.run(
                    "UPDATE \"Sample\" SET \"Magnification\" = ?, \"BeamCenterX\" = ?, "
                    "\"BeamCenterY\" = ?, \"BeamCenterZ\" = ?, \"BeamCenterW\" = ?",
                    {static_cast<double>(Settings.DefaultMagnification),
                     static_cast<double>(StageMotorPosition(Settings.XMotor)),
                     static_cast<double>(StageMotorPosition(Settings.YMotor)),
                     static_cast<double>(StageMotorPosition(Settings.ZMotor)),
                     static_cast<double>(StageMotorPosition(Settings.WMotor))});
                TransactionStatementDone(++statement);
                changed = true;
            }
            // Existing samples get setup number 0 in the new field.
            if (version < kFileSetupNumbers) {
                AddField(connection, "Sample", "FileSetupNumbers");
                connection.run("UPDATE \"Sample\" SET \"FileSetupNumbers\" = 0");
                TransactionStatementDone(++statement);
                changed = true;
            }
            if (version < kMultiple) {
                // The table is created with ProgramVersion, so it gets all its fields. The
                // hasTable guard keeps a file that already holds Multiple from failing on a second
                // CREATE.
                if (!connection.hasTable("Multiple"))
                    CreateTable(connection, PositionSchemaTable("Multiple"), ProgramVersion);
                TransactionStatementDone(++statement);
                changed = true;
            }
            // Because of the <= test, a 4.85 file also has its column condition values overwritten
            // with the settings. The string is cut to 64 so that it fits the field's check.
            if (version <= 4.85f) {
                AddField(connection, "Sample", "ColumnConditionMethods");
                AddField(connection, "Sample", "ColumnConditionStrings");
                connection.run(
                    "UPDATE \"Sample\" SET \"ColumnConditionMethods\" = ?, "
                    "\"ColumnConditionStrings\" = ?",
                    {Settings.ColumnConditionMethod, Settings.ColumnConditionString.left(64)});
                TransactionStatementDone(++statement);
                changed = true;
            }
            // The new version is written in the same transaction as the steps, so a failure leaves
            // both the schema and the stated version as they were.
            if (changed)
                connection.run("UPDATE \"File\" SET \"Version\" = ?",
                               {static_cast<double>(ProgramVersion)});
        });
    });
}

void PositionWriteFileOfVersion(const QString& path, float version) {
    // Builds a file exactly as the given version would have it, replacing whatever was at path.
    // Both the tables and the File record carry that version, and everything happens in one
    // transaction.
    QFile::remove(path);
    DatabaseConnection connection(path, DatabaseConnection::Access::Create);
    connection.run("BEGIN EXCLUSIVE");
    PositionCreateTables(connection, version);
    FileInfoCreateTable(connection, "POSITION", version);
    connection.run("COMMIT");
}
