/*
 * Reads and changes the samples, positions, fiducial sets and multiple setups of the position
 * file, a SQLite file named by Settings.PositionDatabaseFile. The functions on that file open a
 * DatabaseConnection per call, read-only for reading and read-write for changes. Numbers read from
 * rows go through CheckedRow, which throws RuntimeFailure naming the row and field when a value is
 * missing, not a number or out of range. The procedures wrapped in RunProcedure report through
 * ReportFailure and Shell.ErrorFlag; changes run in a transaction, through RunTransaction or, in
 * PositionChangeOrder2, through explicit begin, commit and rollback, with TransactionStatementDone
 * counting statements.
 */
#include "positions/position_data.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/position_schema.h"
#include "positions/transactions.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

using Access = DatabaseConnection::Access;

// Returns the setting itself, read at each call, so a changed setting applies to the next call.
const QString& PositionPath() { return Settings.PositionDatabaseFile; }

// A value outside 16 bits reads as 0 rather than wrapping: 40000 gives 0. A non-number also gives
// 0 through toLongLong.
int16_t Int16Of(const QVariant& value) {
    const long long v = value.toLongLong();
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return 0;
    return static_cast<int16_t>(v);
}

// The fields of one row of the position file. A number field that holds
// nothing, text, or a number beyond what the field's type holds (an Integer
// outside 16 bits, a Single beyond the 32-bit float range, infinity) is
// refused with a message naming the row and the field: read as 0 or "Inf" it
// would be shown, and Go would drive the stage to it. An empty text field
// reads as "".
class CheckedRow {
  public:
    // The query is held by reference, so a CheckedRow must not outlive it; `where` starts generic
    // and is narrowed by setWhere once the row is known.
    CheckedRow(const QSqlQuery& query, QString where) : query_(query), where_(std::move(where)) {}
    void setWhere(QString where) { where_ = std::move(where); }

    int16_t integer(int column, const char* field) const {
        const QVariant value = query_.value(column);
        checkPresent(value, field);
        bool ok = false;
        // Read through a double so that a whole number stored as text or as a real passes; 3.5 or
        // 40000 is refused below.
        const double number = value.toDouble(&ok);
        if (!ok) refuse(field, "holds " + Shown(value) + ", which is not a number");
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(number >= std::numeric_limits<int16_t>::min() &&
              number <= std::numeric_limits<int16_t>::max()) ||
            number != std::trunc(number))
            refuse(field, "holds " + Shown(value) + ", which is not a whole number from -32768 "
                                                   "to 32767");
        return static_cast<int16_t>(number);
    }

    float single(int column, const char* field) const {
        const QVariant value = query_.value(column);
        checkPresent(value, field);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) refuse(field, "holds " + Shown(value) + ", which is not a number");
        // 1e39 exceeds the float range and is refused; a value within range is rounded to float
        // precision by the cast.
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
            refuse(field, "holds " + Shown(value) + ", beyond the range of the field");
        return static_cast<float>(number);
    }

    // A null reads as "" through toString; surrounding blanks are trimmed.
    QString text(int column) const { return query_.value(column).toString().trimmed(); }

  private:
    // Texts over 40 characters are cut with "..." in messages, and text is quoted so that "12"
    // stored as text shows apart from the number 12.
    static QString Shown(const QVariant& value) {
        QString text = value.toString();
        if (text.size() > 40) text = text.left(40) + "...";
        return value.typeId() == QMetaType::QString ? '"' + text + '"' : text;
    }
    void checkPresent(const QVariant& value, const char* field) const {
        if (value.isNull()) refuse(field, "holds no value");
    }
    // Declared noreturn, so integer and single need no return after a refusal.
    [[noreturn]] void refuse(const char* field, const QString& what) const {
        throw RuntimeFailure(where_ + " of " + PositionPath() + ": field " + field + " " + what);
    }

    const QSqlQuery& query_;
    QString where_;
};

QString SampleRowText(int16_t row) { return "Sample row " + QString::number(row); }

// Types 1, 2 and 3 give two-letter abbreviations; any other type gives two spaces, keeping the
// width of the others.
QString TypeAbbreviation(int16_t type) {
    switch (type) {
        case 1: return "St";
        case 2: return "Un";
        case 3: return "Wa";
        default: return "  ";
    }
}

// Texts are read no longer than their fields (Text(64), Text(128)): a file
// written by something else may hold a name of a million characters, which
// would freeze the list, the labels and the editor that show it.
const char* kSampleFields =
    "\"RowOrder\", \"Types\", \"Numbers\", substr(\"Names\", 1, 64), \"TakeOffs\", "
    "\"KiloVolts\", \"BeamCurrents\", \"BeamSizes\", \"FiducialSets\", \"SetupNumbers\", "
    "substr(\"FileSetupNames\", 1, 128), \"FileSetupNumbers\", \"Magnification\", "
    "\"BeamCenterX\", \"BeamCenterY\", \"BeamCenterZ\", \"BeamCenterW\", "
    "\"ColumnConditionMethods\", substr(\"ColumnConditionStrings\", 1, 64)";

void FillSample(const QSqlQuery& query, PositionSampleRecord& s) {
    // Column numbers follow the order of kSampleFields; RowOrder is read first so that every later
    // message names the sample row.
    CheckedRow r(query, "A sample");
    s.row = r.integer(0, "RowOrder");
    r.setWhere(SampleRowText(s.row));
    s.type = r.integer(1, "Types");
    s.number = r.integer(2, "Numbers");
    s.name = r.text(3);
    s.takeOff = r.single(4, "TakeOffs");
    s.kiloVolts = r.single(5, "KiloVolts");
    s.beamCurrent = r.single(6, "BeamCurrents");
    s.beamSize = r.single(7, "BeamSizes");
    s.fiducialSet = r.integer(8, "FiducialSets");
    s.setupNumber = r.integer(9, "SetupNumbers");
    s.fileSetupName = r.text(10);
    s.fileSetupNumber = r.integer(11, "FileSetupNumbers");
    s.magnification = r.single(12, "Magnification");
    static const char* const kBeamCenters[] = {"BeamCenterX", "BeamCenterY", "BeamCenterZ",
                                               "BeamCenterW"};
    // The four beam centres are columns 13 to 16, X, Y, Z and W in that order.
    for (int axis = 0; axis < 4; ++axis)
        s.beamCenter[axis] = r.single(13 + axis, kBeamCenters[axis]);
    s.columnConditionMethod = r.integer(17, "ColumnConditionMethods");
    s.columnConditionString = r.text(18);
}

// The stage coordinates, grain number and autofocus flag of a position row,
// from `first` on.
void FillPosition(const CheckedRow& r, int first, float& x, float& y, float& z, float& w,
                  int16_t& grain, int16_t& focus) {
    x = r.single(first, "StageX");
    y = r.single(first + 1, "StageY");
    z = r.single(first + 2, "StageZ");
    w = r.single(first + 3, "StageW");
    grain = r.integer(first + 4, "GrainNumber");
    focus = r.integer(first + 5, "AutoFocus");
}

// Whether sample `row` exists (a seek on the "Sample Rows" index).
bool SampleExists(DatabaseConnection& connection, int16_t row) {
    QSqlQuery query =
        connection.run("SELECT \"RowOrder\" FROM \"Sample\" WHERE \"RowOrder\" = ?", {row});
    return query.next();
}

}  // namespace

// The abbreviation, the number right-aligned in four places, "Fid", the set number and the name,
// each separated by a space.
QString PositionListEntryText(int16_t type, int16_t number, int16_t fiducialSet,
                              const QString& name) {
    return TypeAbbreviation(type) + " " + RightAligned(NumberText(number), 4) + " Fid " +
           QString::number(fiducialSet) + " " + name;
}

// A type of 0 or less lists every sample whose type is not 0; a positive type lists only that
// type. Rows come in RowOrder, with names cut to 64 characters.
std::vector<PositionListEntry> PositionReadList(int16_t type) {
    Hourglass hourglass;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query =
        type <= 0 ? connection.run("SELECT \"RowOrder\", \"Types\", \"Numbers\", \"FiducialSets\", "
                                   "substr(\"Names\", 1, 64) FROM \"Sample\" WHERE \"Types\" <> 0 "
                                   "ORDER BY \"RowOrder\"")
                  : connection.run("SELECT \"RowOrder\", \"Types\", \"Numbers\", \"FiducialSets\", "
                                   "substr(\"Names\", 1, 64) FROM \"Sample\" WHERE \"Types\" = ? "
                                   "ORDER BY \"RowOrder\"",
                                   {type});
    std::vector<PositionListEntry> entries;
    while (query.next()) {
        CheckedRow r(query, "A sample");
        PositionListEntry entry;
        entry.row = r.integer(0, "RowOrder");
        r.setWhere(SampleRowText(entry.row));
        const int16_t sampleType = r.integer(1, "Types");
        const int16_t number = r.integer(2, "Numbers");
        const int16_t fiducialSet = r.integer(3, "FiducialSets");
        entry.text = PositionListEntryText(sampleType, number, fiducialSet, r.text(4));
        entries.push_back(std::move(entry));
    }
    return entries;
}

int16_t PositionReadLastType() {
    // With no position file yet, type 1 is returned.
    if (!QFileInfo::exists(PositionPath())) return 1;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query = connection.run(
        "SELECT \"Types\" FROM \"Sample\" WHERE \"RowOrder\" <> 0 ORDER BY \"RowOrder\" DESC "
        "LIMIT 1");
    // No sample with a RowOrder other than 0 gives 0; otherwise the type of the sample with the
    // highest RowOrder.
    if (!query.next()) return 0;
    return CheckedRow(query, "The last sample").integer(0, "Types");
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
    // No result row gives 0.
    return query.next() ? query.value(0).toInt() : 0;
}

std::vector<StoredPosition> PositionReadPositions(int16_t row) {
    Hourglass hourglass;
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    // Every position of the row in PosOrder, a PosOrder of 0 included.
    QSqlQuery query = connection.run(
        "SELECT \"PosOrder\", \"StageX\", \"StageY\", \"StageZ\", \"StageW\", \"GrainNumber\", "
        "\"AutoFocus\" FROM \"Position\" WHERE \"PosToRow\" = ? ORDER BY \"PosOrder\"",
        {row});
    std::vector<StoredPosition> positions;
    while (query.next()) {
        CheckedRow r(query, "A position of sample row " + QString::number(row));
        StoredPosition p;
        p.order = r.integer(0, "PosOrder");
        r.setWhere("Position " + QString::number(p.order) + " of sample row " +
                   QString::number(row));
        FillPosition(r, 1, p.x, p.y, p.z, p.w, p.grainNumber, p.autoFocus);
        positions.push_back(p);
    }
    return positions;
}

std::vector<std::pair<QString, int16_t>> PositionReadFiducialSets() {
    std::vector<std::pair<QString, int16_t>> sets;
    // Set 0 always comes first; the DISTINCT applies to number and description together, so a set
    // whose points carry different descriptions appears once per description.
    sets.emplace_back("Fid 0 No Fiducial Set", 0);
    DatabaseConnection connection(PositionPath(), Access::ReadOnly);
    QSqlQuery query = connection.run(
        "SELECT DISTINCT \"FidSetNumber\", substr(\"FidDescription\", 1, 64) FROM \"Fiducial\" "
        "WHERE \"FidSetNumber\" > 0");
    while (query.next()) {
        const int16_t set = CheckedRow(query, "A fiducial point").integer(0, "FidSetNumber");
        sets.emplace_back("Fid " + QString::number(set) + " " + query.value(1).toString().trimmed(),
                          set);
    }
    return sets;
}

void PositionGetSample(int16_t row, PositionSampleRecord& sample) {
    // The sample is built in a local record and assigned only at the end, so a missing row or a
    // refused field leaves the caller's record unchanged.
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
        // Multiple setups are appended in MulOrder.
        while (multiple.next())
            s.multipleSetups.push_back(CheckedRow(multiple, "The multiple setups of " +
                                                                SampleRowText(s.row).toLower())
                                           .integer(0, "MultipleSetupNumbers"));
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
            "\"AutoFocus\", \"PosOrder\" FROM \"Position\" WHERE \"PosToRow\" = ? ";
        // Order 0 takes the first row with a PosOrder other than 0 that the query returns; a
        // positive order collects every match so that duplicates can be reported.
        QSqlQuery query = order == 0
                              ? connection.run(select + "AND \"PosOrder\" <> 0", {row})
                              : connection.run(select + "AND \"PosOrder\" = ?", {row, order});
        std::vector<PositionRecord> found;
        while (query.next()) {
            CheckedRow r(query, "A position of sample row " + QString::number(row));
            const int16_t stored = r.integer(6, "PosOrder");
            r.setWhere("Position " + QString::number(stored) + " of sample row " +
                       QString::number(row));
            PositionRecord p;
            FillPosition(r, 0, p.x, p.y, p.z, p.w, p.grainNumber, p.autoFocus);
            found.push_back(p);
            // For an order of 0 or less only the first row is kept.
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
        // Written only when exactly one position matched.
        position = found.front();
    });
}

void PositionShiftPositions(int16_t row, const std::array<float, 4>& offsets) {
    // Adds offsets to the stage coordinates of the sample's Position and Digitize rows and to the
    // beam centre of its Sample row: three tables times four axes, twelve UPDATEs numbered 1 to
    // 12. Offsets {0.5, 0, 0, 0} add 0.5 to StageX in both tables and to BeamCenterX.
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
                    // The field is the prefix and the axis letter, "Stage" + "X" giving StageX,
                    // quoted by SqlIdentifier.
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
    // Swaps the Numbers of two samples of the same type, both unknowns (2) or wavescans (3): row 5
    // with number 3 and row 8 with number 7 end with 7 and 3.
    RunProcedure("PositionChangeOrder2", [&] {
        Hourglass hourglass;
        const QString& path = PositionPath();
        DatabaseConnection connection(path, Access::ReadWrite);
        TransactionBegin("PositionChangeOrder2", path, connection);
        // A failed begin leaves ErrorFlag set and nothing to roll back.
        if (Shell.ErrorFlag) return;
        // Reports, rolls back and sets the flag; `return refuse(...)` leaves the procedure, since
        // both return nothing.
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
                CheckedRow r(query, SampleRowText(row));
                type = r.integer(0, "Types");
                number = r.integer(1, "Numbers");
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
        // A failed commit is rolled back.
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
        // Reports only when no fiducial point has the set number; success sets nothing.
        if (!query.next())
            ReportFailure("PositionCheckSet", "Fiducial set number " + NumberText(set) +
                                                  " was not found in " + PositionPath());
    });
}

void PositionEditSample(int16_t row, const PositionSampleRecord& sample) {
    // Type, Numbers and RowOrder are not changed. Texts are cut to the lengths the reads use, 64
    // and 128, and the Multiple rows are replaced as a whole.
    RunProcedure("PositionEditSample", [&] {
        Hourglass hourglass;
        const QString& path = PositionPath();
        DatabaseConnection connection(path, Access::ReadWrite);
        // The row is checked before the transaction, so a missing sample reports without starting
        // one.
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
                // Statements are counted on from 2: two setups give statements 3 and 4, inserted
                // with MulOrder 1 and 2.
                TransactionStatementDone(2 + order);
            }
        });
    });
}

// A blank name gives ""; a relative name is joined to Settings.ApplicationDirectory by plain
// concatenation, so "setup.mdb" becomes that directory followed by "setup.mdb".
QString PositionSetupFilePath(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return trimmed;
    return QFileInfo(trimmed).isRelative() ? Settings.ApplicationDirectory + trimmed : trimmed;
}

std::vector<std::pair<QString, int16_t>> PositionReadSetupNumbers(const QString& file) {
    return RunProcedure("PositionEditGetSetupNumbers", [&] {
        std::vector<std::pair<QString, int16_t>> entries;
        // A blank name or a path that is not a file gives an empty list without reporting
        // anything.
        if (file.trimmed().isEmpty() || !QFileInfo(file).isFile()) return entries;
        FileInfoGetVersion(file, "QUORRA");
        if (Shell.ErrorFlag) return entries;
        Shell.ErrorFlag = false;
        Hourglass hourglass;
        const DatabaseTable table = ReadDatabaseTable(file, "SamSetup");
        // column gives a negative index when the field is absent, which is refused below.
        const int number = table.column("SetupRowOrder");
        const int description = table.column("SetupRowDescription");
        if (number < 0 || description < 0)
            throw RuntimeFailure("The setup file " + file +
                                 " has no fields SetupRowOrder and SetupRowDescription in table "
                                 "SamSetup");
        for (const auto& row : table.rows) {
            // Out-of-range setup numbers read as 0 through Int16Of; each entry is the number, a
            // space and the trimmed description.
            const int16_t setup = Int16Of(row[number]);
            entries.emplace_back(
                NumberText(setup) + " " + row[description].toString().trimmed(), setup);
        }
        return entries;
    });
}
