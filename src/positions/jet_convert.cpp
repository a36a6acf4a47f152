#include "positions/jet_convert.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QFileInfo>
#include <cstdio>

#include "positions/database_file.h"
#include "positions/position_schema.h"
#include "shell/failure.h"
#include "shell/log.h"

namespace {

// The declared type of a field of a table that is not in the position schema.
QString GenericDeclaration(const JetColumn& column) {
    switch (column.type) {
        case JetType::Bool: return "BOOLEAN";
        case JetType::Byte: return "TINYINT";
        case JetType::Int16: return "SMALLINT";
        case JetType::Int32: return "INTEGER";
        case JetType::Money: return "MONEY";
        case JetType::Single: return "FLOAT";
        case JetType::Double: return "DOUBLE";
        case JetType::DateTime: return "DATETIME";
        case JetType::Text: return "VARCHAR(" + QString::number(std::max(column.size, 1)) + ")";
        case JetType::Memo: return "TEXT";
        case JetType::ReplicationId: return "VARCHAR(38)";
        case JetType::Numeric: return "DECIMAL";
        default: return "BLOB";
    }
}

// The position schema's own declaration of this field, when it has one.
QString SchemaDeclaration(const QString& table, const QString& field) {
    for (const SchemaTable& t : PositionSchema()) {
        if (table.compare(t.name, Qt::CaseInsensitive) != 0) continue;
        for (const SchemaField& f : t.fields)
            if (field.compare(f.name, Qt::CaseInsensitive) == 0) return SchemaFieldDeclaration(f);
    }
    if (table.compare("File", Qt::CaseInsensitive) == 0)
        for (const SchemaField& f : PositionSchemaTable("File").fields)
            if (field.compare(f.name, Qt::CaseInsensitive) == 0) return SchemaFieldDeclaration(f);
    return {};
}

}  // namespace

QString JetOriginalName(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + "-jet-original");
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name); ++n) name = stem + "-" + QString::number(n) + suffix;
    return name;
}

void JetWriteSqlite(const JetFile& file, const QString& target) {
    DatabaseConnection connection(target, DatabaseConnection::Access::Create);
    connection.run("BEGIN EXCLUSIVE");
    for (const JetTable& table : file.tables) {
        const QString name = QString::fromStdString(table.name);
        QStringList fields, marks;
        for (const JetColumn& column : table.columns) {
            const QString field = QString::fromStdString(column.name);
            QString declaration = SchemaDeclaration(name, field);
            if (declaration.isEmpty())
                declaration = SqlIdentifier(field) + " " + GenericDeclaration(column);
            fields << declaration;
            marks << "?";
        }
        if (fields.isEmpty()) continue;
        connection.run("CREATE TABLE " + SqlIdentifier(name) + " (" + fields.join(", ") + ")");
        QSqlQuery insert = connection.prepare("INSERT INTO " + SqlIdentifier(name) + " VALUES (" +
                                              marks.join(", ") + ")");
        for (const auto& row : table.rows) {
            for (int i = 0; i < static_cast<int>(row.size()); ++i)
                insert.bindValue(i, JetValueToVariant(row[i]));
            connection.run(insert);
        }
        if (name.compare("Sample", Qt::CaseInsensitive) == 0 && connection.hasColumn(name, "RowOrder"))
            connection.run("CREATE UNIQUE INDEX \"Sample Rows\" ON " + SqlIdentifier(name) +
                           " (\"RowOrder\")");
    }
    connection.run("COMMIT");
}

void JetConvertPositionFile(const QString& path) {
    RunProcedure("JetConvertPositionFile", [&] {
        Hourglass hourglass;
        JetFile file;
        try {
            file = JetReadFile(QFile::encodeName(path).toStdString());
        } catch (const JetReadError& e) {
            throw RuntimeFailure("The database file " + path + " could not be read: " +
                                 QString::fromStdString(e.what()));
        }
        const QString building = path + ".new";
        QFile::remove(building);
        QFile::remove(building + "-journal");
        try {
            JetWriteSqlite(file, building);
        } catch (...) {
            QFile::remove(building);
            QFile::remove(building + "-journal");
            throw;
        }
        const QString original = JetOriginalName(path);
        if (std::rename(QFile::encodeName(path).constData(),
                        QFile::encodeName(original).constData()) != 0) {
            QFile::remove(building);
            throw RuntimeFailure("The database file " + path + " could not be renamed to " +
                                 original);
        }
        if (std::rename(QFile::encodeName(building).constData(),
                        QFile::encodeName(path).constData()) != 0) {
            std::rename(QFile::encodeName(original).constData(), QFile::encodeName(path).constData());
            QFile::remove(building);
            throw RuntimeFailure("The converted database could not be moved into place as " + path);
        }
        IOWriteLog("\r\nThe Microsoft Jet position database " + path +
                   " was converted; the original is kept as " + original);
    });
}
