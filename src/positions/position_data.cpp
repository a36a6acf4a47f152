#include "positions/position_data.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/position_schema.h"
#include "positions/transactions.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

using Access = DatabaseConnection::Access;

const QString& PositionPath() { return Settings.PositionDatabaseFile; }

int16_t Int16Of(const QVariant& value) {
    const long long v = value.toLongLong();
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return 0;
    return static_cast<int16_t>(v);
}

float FloatOf(const QVariant& value) { return static_cast<float>(value.toDouble()); }

QString TypeAbbreviation(int16_t type) {
    switch (type) {
        case 1: return "St";
        case 2: return "Un";
        case 3: return "Wa";
        default: return "  ";
    }
}

const char* kSampleFields =
    "\"RowOrder\", \"Types\", \"Numbers\", \"Names\", \"TakeOffs\", \"KiloVolts\", "
    "\"BeamCurrents\", \"BeamSizes\", \"FiducialSets\", \"SetupNumbers\", \"FileSetupNames\", "
    "\"FileSetupNumbers\", \"Magnification\", \"BeamCenterX\", \"BeamCenterY\", \"BeamCenterZ\", "
    "\"BeamCenterW\", \"ColumnConditionMethods\", \"ColumnConditionStrings\"";

void FillSample(const QSqlQuery& query, PositionSampleRecord& s) {
    s.row = Int16Of(query.value(0));
    s.type = Int16Of(query.value(1));
    s.number = Int16Of(query.value(2));
    s.name = query.value(3).toString().trimmed();
    s.takeOff = FloatOf(query.value(4));
    s.kiloVolts = FloatOf(query.value(5));
    s.beamCurrent = FloatOf(query.value(6));
    s.beamSize = FloatOf(query.value(7));
    s.fiducialSet = Int16Of(query.value(8));
    s.setupNumber = Int16Of(query.value(9));
    s.fileSetupName = query.value(10).toString().trimmed();
    s.fileSetupNumber = Int16Of(query.value(11));
    s.magnification = FloatOf(query.value(12));
    for (int axis = 0; axis < 4; ++axis) s.beamCenter[axis] = FloatOf(query.value(13 + axis));
    s.columnConditionMethod = Int16Of(query.value(17));
    s.columnConditionString = query.value(18).toString().trimmed();
}

// Whether sample `row` exists (a seek on the "Sample Rows" index).
bool SampleExists(DatabaseConnection& connection, int16_t row) {
    QSqlQuery query =
        connection.run("SELECT \"RowOrder\" FROM \"Sample\" WHERE \"RowOrder\" = ?", {row});
    return query.next();
}

}  // namespace

QString PositionListEntryText(int16_t type, int16_t number, int16_t fiducialSet,
                              const QString& name) {
    return TypeAbbreviation(type) + " " + RightAligned(NumberText(number), 4) + " Fid " +
           QString::number(fiducialSet) + " " + name;
}

std::vector<PositionListEntry> PositionReadList(int16_t type) {
    Hourglass hourglass;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query =
        type <= 0 ? connection.run("SELECT \"RowOrder\", \"Types\", \"Numbers\", \"FiducialSets\", "
                                   "\"Names\" FROM \"Sample\" WHERE \"Types\" <> 0 "
                                   "ORDER BY \"RowOrder\"")
                  : connection.run("SELECT \"RowOrder\", \"Types\", \"Numbers\", \"FiducialSets\", "
                                   "\"Names\" FROM \"Sample\" WHERE \"Types\" = ? "
                                   "ORDER BY \"RowOrder\"",
                                   {type});
    std::vector<PositionListEntry> entries;
    while (query.next()) {
        PositionListEntry entry;
        entry.row = Int16Of(query.value(0));
        entry.text = PositionListEntryText(Int16Of(query.value(1)), Int16Of(query.value(2)),
                                           Int16Of(query.value(3)),
                                           query.value(4).toString().trimmed());
        entries.push_back(std::move(entry));
    }
    return entries;
}

int16_t PositionReadLastType() {
    if (!QFileInfo::exists(PositionPath())) return 1;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query = connection.run(
        "SELECT \"Types\" FROM \"Sample\" WHERE \"RowOrder\" <> 0 ORDER BY \"RowOrder\" DESC "
        "LIMIT 1");
    return query.next() ? Int16Of(query.value(0)) : 0;
}

int PositionCountPositions(int16_t type) {
    Hourglass hourglass;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query =
        type <= 0
            ? connection.run("SELECT count(*) FROM \"Position\", \"Sample\" WHERE "
                             "\"Sample\".\"Types\" > 0 AND "
                             "\"Position\".\"PosToRow\" = \"Sample\".\"RowOrder\"")
            : connection.run("SELECT count(*) FROM \"Position\", \"Sample\" WHERE "
                             "\"Sample\".\"Types\" = ? AND "
                             "\"Position\".\"PosToRow\" = \"Sample\".\"RowOrder\"",
                             {type});
    return query.next() ? query.value(0).toInt() : 0;
}

std::vector<StoredPosition> PositionReadPositions(int16_t row) {
    Hourglass hourglass;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query = connection.run(
        "SELECT \"PosOrder\", \"StageX\", \"StageY\", \"StageZ\", \"StageW\", \"GrainNumber\", "
        "\"AutoFocus\" FROM \"Position\" WHERE \"PosToRow\" = ? ORDER BY \"PosOrder\"",
        {row});
    std::vector<StoredPosition> positions;
    while (query.next()) {
        StoredPosition p;
        p.order = Int16Of(query.value(0));
        p.x = FloatOf(query.value(1));
        p.y = FloatOf(query.value(2));
        p.z = FloatOf(query.value(3));
        p.w = FloatOf(query.value(4));
        p.grainNumber = Int16Of(query.value(5));
        p.autoFocus = Int16Of(query.value(6));
        positions.push_back(p);
    }
    return positions;
}

std::vector<std::pair<QString, int16_t>> PositionReadFiducialSets() {
    std::vector<std::pair<QString, int16_t>> sets;
    sets.emplace_back("Fid 0 No Fiducial Set", 0);
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query = connection.run(
        "SELECT DISTINCT \"FidSetNumber\", \"FidDescription\" FROM \"Fiducial\" "
        "WHERE \"FidSetNumber\" > 0");
    while (query.next()) {
        const int16_t set = Int16Of(query.value(0));
        sets.emplace_back("Fid " + QString::number(set) + " " + query.value(1).toString().trimmed(),
                          set);
    }
    return sets;
}

void PositionGetSample(int16_t row, PositionSampleRecord& sample) {
    RunProcedure("PositionGetSample", [&] {
        Hourglass hourglass;
        DatabaseConnection connection(PositionPath(), Access::ReadOnly);
        QSqlQuery query = connection.run(QString("SELECT ") + kSampleFields +
                                             " FROM \"Sample\" WHERE \"RowOrder\" = ?",
                                         {row});
        if (!query.next()) {
            ReportFailure("PositionGetSample", "Position sample not found in " + PositionPath());
            return;
        }
        PositionSampleRecord s;
        FillSample(query, s);
        QSqlQuery multiple = connection.run(
            "SELECT \"MultipleSetupNumbers\" FROM \"Multiple\" WHERE \"MulToRow\" = ? "
            "ORDER BY \"MulOrder\" ASC",
            {row});
        while (multiple.next()) s.multipleSetups.push_back(Int16Of(multiple.value(0)));
        sample = std::move(s);
    });
}

void PositionGetPosition(int16_t row, int16_t order, PositionRecord& position) {
    RunProcedure("PositionGetPosition", [&] {
        Hourglass hourglass;
        const QString& path = PositionPath();
        DatabaseConnection connection(path, Access::ReadOnly);
        if (!SampleExists(connection, row)) {
            ReportFailure("PositionGetPosition", "Position sample row " + NumberText(row) +
                                                     " was not found in " + path);
            return;
        }
        const QString select =
            "SELECT \"StageX\", \"StageY\", \"StageZ\", \"StageW\", \"GrainNumber\", "
            "\"AutoFocus\" FROM \"Position\" WHERE \"PosToRow\" = ? ";
        QSqlQuery query = order == 0
                              ? connection.run(select + "AND \"PosOrder\" <> 0", {row})
                              : connection.run(select + "AND \"PosOrder\" = ?", {row, order});
        std::vector<PositionRecord> found;
        while (query.next()) {
            PositionRecord p;
            p.x = FloatOf(query.value(0));
            p.y = FloatOf(query.value(1));
            p.z = FloatOf(query.value(2));
            p.w = FloatOf(query.value(3));
            p.grainNumber = Int16Of(query.value(4));
            p.autoFocus = Int16Of(query.value(5));
            found.push_back(p);
            if (order <= 0) break;
        }
        if (found.empty()) {
            ReportFailure("PositionGetPosition", "No position data was found for grid row " +
                                                     NumberText(order) +
                                                     " of position sample row " + NumberText(row) +
                                                     " in " + path);
            return;
        }
        if (found.size() > 1) {
            ReportFailure("PositionGetPosition", "Duplicate positions for position sample row " +
                                                     NumberText(row) + " for grid row " +
                                                     NumberText(order) + " in " + path);
            return;
        }
        position = found.front();
    });
}

void PositionShiftPositions(int16_t row, const std::array<float, 4>& offsets) {
    RunProcedure("PositionUpdatePositions", [&] {
        Hourglass hourglass;
        DatabaseConnection connection(PositionPath(), Access::ReadWrite);
        RunTransaction("PositionUpdatePositions", connection, [&] {
            static const char* const kAxes = "XYZW";
            int statement = 0;
            const struct {
                const char* table;
                const char* prefix;
                const char* key;
            } targets[] = {{"Position", "Stage", "PosToRow"},
                           {"Digitize", "Stage", "DigitizeToRow"},
                           {"Sample", "BeamCenter", "RowOrder"}};
            for (const auto& target : targets)
                for (int axis = 0; axis < 4; ++axis) {
                    const QString field =
                        SqlIdentifier(QString(target.prefix) + QChar(kAxes[axis]));
                    connection.run("UPDATE " + SqlIdentifier(target.table) + " SET " + field +
                                       " = " + field + " + ? WHERE " + SqlIdentifier(target.key) +
                                       " = ?",
                                   {static_cast<double>(offsets[axis]), row});
                    TransactionStatementDone(++statement);
                }
        });
    });
}

void PositionChangeOrder2(int16_t row1, int16_t row2) {
    RunProcedure("PositionChangeOrder2", [&] {
        Hourglass hourglass;
        const QString& path = PositionPath();
        DatabaseConnection connection(path, Access::ReadWrite);
        TransactionBegin("PositionChangeOrder2", path, connection);
        if (Shell.ErrorFlag) return;
        auto refuse = [&](const QString& text) {
            ReportFailure("PositionChangeOrder2", text);
            TransactionRollback("PositionChangeOrder2", path);
            Shell.ErrorFlag = true;
        };
        try {
            auto read = [&](int16_t row, int16_t& type, int16_t& number) {
                QSqlQuery query = connection.run(
                    "SELECT \"Types\", \"Numbers\" FROM \"Sample\" WHERE \"RowOrder\" = ?", {row});
                if (!query.next()) return false;
                type = Int16Of(query.value(0));
                number = Int16Of(query.value(1));
                return true;
            };
            int16_t type1 = 0, number1 = 0, type2 = 0, number2 = 0;
            if (!read(row1, type1, number1))
                return refuse("Position sample one " + NumberText(row1) + " not found");
            if (!read(row2, type2, number2))
                return refuse("Position sample two " + NumberText(row2) + " not found");
            if (type1 < 2 || type1 > 3 || type2 < 2 || type2 > 3)
                return refuse("Samples must be unknowns or wavescans");
            if (type1 != type2) return refuse("Both samples must be the same type");
            connection.run("UPDATE \"Sample\" SET \"Numbers\" = ? WHERE \"RowOrder\" = ?",
                           {number2, row1});
            TransactionStatementDone(1);
            connection.run("UPDATE \"Sample\" SET \"Numbers\" = ? WHERE \"RowOrder\" = ?",
                           {number1, row2});
            TransactionStatementDone(2);
        } catch (const std::exception& e) {
            ReportRuntimeFailure("PositionChangeOrder2", QString::fromStdString(e.what()));
            TransactionRollback("PositionChangeOrder2", path);
            Shell.ErrorFlag = true;
            return;
        }
        TransactionCommit("ChangeOrder2", path);
        if (Shell.ErrorFlag) {
            TransactionRollback("PositionChangeOrder2", path);
            Shell.ErrorFlag = true;
        }
    });
}

void PositionCheckSet(int16_t set) {
    RunProcedure("PositionCheckSet", [&] {
        DatabaseConnection connection(PositionPath(), Access::ReadOnly);
        QSqlQuery query = connection.run(
            "SELECT \"FidSetNumber\" FROM \"Fiducial\" WHERE \"FidSetNumber\" = ?", {set});
        if (!query.next())
            ReportFailure("PositionCheckSet", "Fiducial set number " + NumberText(set) +
                                                  " was not found in " + PositionPath());
    });
}

void PositionEditSample(int16_t row, const PositionSampleRecord& sample) {
    RunProcedure("PositionEditSample", [&] {
        Hourglass hourglass;
        const QString& path = PositionPath();
        DatabaseConnection connection(path, Access::ReadWrite);
        if (!SampleExists(connection, row)) {
            ReportFailure("PositionEditSample",
                          "Position sample row " + NumberText(row) + " was not found");
            return;
        }
        RunTransaction("PositionEditSample", connection, [&] {
            connection.run(
                "UPDATE \"Sample\" SET \"Names\" = ?, \"FiducialSets\" = ?, \"TakeOffs\" = ?, "
                "\"KiloVolts\" = ?, \"BeamCurrents\" = ?, \"BeamSizes\" = ?, "
                "\"ColumnConditionMethods\" = ?, \"ColumnConditionStrings\" = ?, "
                "\"SetupNumbers\" = ?, \"FileSetupNames\" = ?, \"FileSetupNumbers\" = ?, "
                "\"Magnification\" = ?, \"BeamCenterX\" = ?, \"BeamCenterY\" = ?, "
                "\"BeamCenterZ\" = ?, \"BeamCenterW\" = ? WHERE \"RowOrder\" = ?",
                {sample.name.left(64), sample.fiducialSet, static_cast<double>(sample.takeOff),
                 static_cast<double>(sample.kiloVolts), static_cast<double>(sample.beamCurrent),
                 static_cast<double>(sample.beamSize), sample.columnConditionMethod,
                 sample.columnConditionString.left(64), sample.setupNumber,
                 sample.fileSetupName.left(128), sample.fileSetupNumber,
                 static_cast<double>(sample.magnification),
                 static_cast<double>(sample.beamCenter[0]),
                 static_cast<double>(sample.beamCenter[1]),
                 static_cast<double>(sample.beamCenter[2]),
                 static_cast<double>(sample.beamCenter[3]), row});
            TransactionStatementDone(1);
            connection.run("DELETE FROM \"Multiple\" WHERE \"MulToRow\" = ?", {row});
            TransactionStatementDone(2);
            int16_t order = 0;
            for (int16_t setup : sample.multipleSetups) {
                connection.run(
                    "INSERT INTO \"Multiple\" (\"MulToRow\", \"MulOrder\", "
                    "\"MultipleSetupNumbers\") VALUES (?, ?, ?)",
                    {row, ++order, setup});
                TransactionStatementDone(2 + order);
            }
        });
    });
}

std::vector<std::pair<QString, int16_t>> PositionReadSetupNumbers(const QString& file) {
    return RunProcedure("PositionEditGetSetupNumbers", [&] {
        std::vector<std::pair<QString, int16_t>> entries;
        if (file.trimmed().isEmpty() || !QFileInfo::exists(file)) return entries;
        FileInfoGetVersion(file, "QUORRA");
        if (Shell.ErrorFlag) return entries;
        Shell.ErrorFlag = false;
        Hourglass hourglass;
        const DatabaseTable table = ReadDatabaseTable(file, "SamSetup");
        const int number = table.column("SetupRowOrder");
        const int description = table.column("SetupRowDescription");
        if (number < 0 || description < 0)
            throw RuntimeFailure("The setup file " + file +
                                 " has no fields SetupRowOrder and SetupRowDescription in table "
                                 "SamSetup");
        for (const auto& row : table.rows) {
            const int16_t setup = Int16Of(row[number]);
            entries.emplace_back(
                NumberText(setup) + " " + row[description].toString().trimmed(), setup);
        }
        return entries;
    });
}
