/*
 * Fills a position file through one connection held for the object's life. The constructor reads
 * the names of the Sample table's columns and then begins an exclusive transaction. Each add call
 * turns a record into an INSERT through insert, and commit ends the transaction. If commit was
 * never reached, the destructor rolls everything back. WriteSetupFile instead builds a separate
 * setup database from nothing, in a transaction of its own.
 */
#include "positions/position_file_writer.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include "positions/database_file.h"
#include "positions/position_schema.h"

PositionFileWriter::PositionFileWriter(const QString& path)
    : connection_(std::make_unique<DatabaseConnection>(path,
                                                       DatabaseConnection::Access::ReadWrite)) {
    // The column names are read so that insert can drop Sample fields an older file lacks. For
    // example, a 4.75 file has the beam centre fields but neither FileSetupNumbers nor the column
    // condition fields.
    QSqlQuery fields = connection_->run("SELECT name FROM pragma_table_info('Sample')");
    while (fields.next()) sampleFields_.insert(fields.value(0).toString());
    // The exclusive lock is held from here until commit or destruction, so no other writer can
    // interleave with the inserts.
    connection_->run("BEGIN EXCLUSIVE");
}

PositionFileWriter::~PositionFileWriter() {
    // Without a commit, every insert since the constructor is undone; the outcome of the ROLLBACK
    // is not checked.
    if (!committed_) {
        QSqlQuery rollback(connection_->database());
        rollback.exec("ROLLBACK");
    }
}

// Only Sample is filtered; every other table takes all its fields. So fields and values must match
// in length and order. Values are bound to "?" marks rather than written into the statement text.
void PositionFileWriter::insert(const QString& table, const QStringList& fields,
                                const QVariantList& values) {
    QStringList names, marks;
    QVariantList kept;
    for (int i = 0; i < fields.size(); ++i) {
        if (table == "Sample" && !sampleFields_.count(fields[i])) continue;
        names << SqlIdentifier(fields[i]);
        marks << "?";
        kept << values[i];
    }
    connection_->run("INSERT INTO " + SqlIdentifier(table) + " (" + names.join(", ") +
                         ") VALUES (" + marks.join(", ") + ")",
                     kept);
}

void PositionFileWriter::addSample(const PositionSampleRecord& s) {
    // The float members are bound as double, and each value sits at the same index as its field
    // name.
    insert("Sample",
           {"RowOrder", "Numbers", "Types", "FiducialSets", "SetupNumbers", "TakeOffs",
            "KiloVolts", "BeamCurrents", "BeamSizes", "Names", "FileSetupNames",
            "ColumnConditionStrings", "Magnification", "BeamCenterX", "BeamCenterY",
            "BeamCenterZ", "BeamCenterW", "FileSetupNumbers", "ColumnConditionMethods"},
           {s.row, s.number, s.type, s.fiducialSet, s.setupNumber, double(s.takeOff),
            double(s.kiloVolts), double(s.beamCurrent), double(s.beamSize), s.name,
            s.fileSetupName, s.columnConditionString, double(s.magnification),
            double(s.beamCenter[0]), double(s.beamCenter[1]), double(s.beamCenter[2]),
            double(s.beamCenter[3]), s.fileSetupNumber, s.columnConditionMethod});
    // MulOrder counts from 1 in list order. Setups {3, 7} give the rows (row, 1, 3) and (row, 2,
    // 7), and an empty list adds no Multiple rows.
    int16_t order = 0;
    for (int16_t setup : s.multipleSetups)
        insert("Multiple", {"MulToRow", "MulOrder", "MultipleSetupNumbers"},
               {s.row, ++order, setup});
}

void PositionFileWriter::addPosition(int16_t row, const StoredPosition& p) {
    insert("Position",
           {"PosToRow", "PosOrder", "StageX", "StageY", "StageZ", "StageW", "GrainNumber",
            "AutoFocus"},
           {row, p.order, double(p.x), double(p.y), double(p.z), double(p.w), p.grainNumber,
            p.autoFocus});
}

void PositionFileWriter::addDigitize(int16_t row, int16_t order, float x, float y, float z,
                                     float w) {
    insert("Digitize",
           {"DigitizeToRow", "DigitizeOrder", "StageX", "StageY", "StageZ", "StageW"},
           {row, order, double(x), double(y), double(z), double(w)});
}

void PositionFileWriter::addFiducial(int16_t set, int16_t point, float x, float y, float z,
                                     float w, const QString& description) {
    insert("Fiducial",
           {"FidSetNumber", "FidPointNumber", "FidXPosition", "FidYPosition", "FidZPosition",
            "FidWPosition", "FidDescription"},
           {set, point, double(x), double(y), double(z), double(w), description});
}

void PositionFileWriter::commit() {
    connection_->run("COMMIT");
    committed_ = true;
}

void WriteSetupFile(const QString& path, float version,
                    const std::vector<std::pair<int16_t, QString>>& setups) {
    // Any file at path is deleted first, so the result holds only the File record and these
    // setups.
    QFile::remove(path);
    DatabaseConnection connection(path, DatabaseConnection::Access::Create);
    connection.run("BEGIN EXCLUSIVE");
    FileInfoCreateTable(connection, "QUORRA", version);
    connection.run(
        "CREATE TABLE \"SamSetup\" (\"SetupRowOrder\" SMALLINT, \"SetupRowDescription\" "
        "VARCHAR(255))");
    // Each pair's number goes into SetupRowOrder and its text into SetupRowDescription, in vector
    // order; duplicate numbers are not checked.
    for (const auto& [number, description] : setups)
        connection.run(
            "INSERT INTO \"SamSetup\" (\"SetupRowOrder\", \"SetupRowDescription\") VALUES (?, ?)",
            {number, description});
    connection.run("COMMIT");
}
