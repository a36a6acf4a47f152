/*
 * Decides what kind of file a database path names, reads tables from SQLite or Jet (Access) files,
 * and wraps a named Qt SQLite connection whose errors name the file. DatabaseFileKindOf inspects
 * the path and its first bytes without blocking. DatabaseConnection accepts only SQLite, or a
 * missing path when creating. Before a read-only open it rolls back a hot journal, and it reads
 * the catalogue straight away so that failures surface during construction. ReadDatabaseTable
 * picks the Jet reader or a connection by kind and returns the columns and rows as QVariants.
 * Engine error texts are sorted into locked, damaged and other messages.
 */
#include "positions/database_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>

#include "positions/jet_convert.h"
#include "positions/jet_reader.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/shell_state.h"
#include "shell/log.h"
#include "shell/number_format.h"

namespace {

// Gives each DatabaseConnection a distinct name in Qt's process-wide connection registry; being
// atomic, it never hands one number to two concurrent constructions.
std::atomic<int> connectionCounter{0};

// SQLite's file header, and the text a Jet (or ACE) file carries at byte 4
const QByteArray kSqliteMagic("SQLite format 3\0", 16);
// Both texts are 15 characters long, compared against bytes 4..18 of the header.
const QByteArray kJetMagic("Standard Jet DB");
const QByteArray kAceMagic("Standard ACE DB");

// Matching is by case-insensitive substrings of the engine's message, so the exact wording of a
// lock or busy error does not matter.
bool LooksLocked(const QString& engineText) {
    return engineText.contains("database is locked", Qt::CaseInsensitive) ||
           engineText.contains("database table is locked", Qt::CaseInsensitive) ||
           engineText.contains("busy", Qt::CaseInsensitive);
}

bool LooksDamaged(const QString& engineText) {
    return engineText.contains("file is not a database", Qt::CaseInsensitive) ||
           engineText.contains("malformed", Qt::CaseInsensitive) ||
           engineText.contains("disk image", Qt::CaseInsensitive) ||
           engineText.contains("file is encrypted", Qt::CaseInsensitive) ||
           engineText.contains("corrupt", Qt::CaseInsensitive);
}

// A Jet date (days since 30 December 1899; the fraction is the time of day,
// counted away from day 0 for dates before it) as ISO text.
QString JetDateText(double days) {
    // Values outside this range give an empty text, which JetValueToVariant turns into a null
    // QVariant instead of a far-off date.
    if (!(days > -700000.0 && days < 3000000.0)) return {};
    // Truncating toward zero keeps the fraction as the time of day on both sides of day 0: −1.25
    // gives whole −1, which is 29 December 1899, and fraction 0.25, which is 06:00.
    const double whole = days < 0 ? -std::floor(-days) : std::floor(days);
    const double fraction = std::fabs(days - whole);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    // A fraction that rounds up to 86400000 ms moves the moment into the next day through
    // addMSecs.
    const qint64 ms = std::llround(fraction * 86400000.0);
    const QDateTime moment(date, QTime(0, 0), Qt::UTC);
    return moment.addMSecs(ms).toString("yyyy-MM-dd HH:mm:ss");
}

}  // namespace

JetFile JetReadDatabaseFile(const QString& path, const QString& table) {
    // This is called on both the success and the failure path, so warnings are logged even when
    // the read fails.
    const auto logWarnings = [&] {
        // the library's own words are for whoever debugs, not for the user
        const std::string& warnings = JetLastLibraryWarnings();
        if (Shell.DebugMode && !warnings.empty())
            IOWriteLog("The Jet library's warnings while reading " + path + ":\r\n" +
                       QString::fromStdString(warnings).trimmed().replace("\n", "\r\n"));
    };
    // the windows stay alive while the child reads, and Cancel ends it
    struct WaitStep {
        WaitStep() {
            // The hook is set only for the length of this call; the destructor clears it even when
            // JetReadFile throws.
            JetReadWaitStep = [] {
                YieldToEventLoop();
                return !Shell.CancelRequested;
            };
        }
        ~WaitStep() { JetReadWaitStep = nullptr; }
    } waitStep;
    try {
        JetFile file = JetReadFile(QFile::encodeName(path).toStdString(), table.toStdString());
        logWarnings();
        return file;
    } catch (const JetReadError& e) {
        logWarnings();
        // Only JetReadError is rewritten into a RuntimeFailure that names the path; other
        // exceptions pass through unchanged.
        throw RuntimeFailure("The database file " + path + " could not be read: " +
                             QString::fromStdString(e.what()));
    }
}

QVariant JetValueToVariant(const JetValue& value) {
    // Integers become qlonglong, doubles stay doubles, valid dates become ISO text, strings become
    // QString and bytes become QByteArray; any other alternative ends as a null QVariant.
    if (std::holds_alternative<int64_t>(value))
        return QVariant::fromValue<qlonglong>(std::get<int64_t>(value));
    if (std::holds_alternative<double>(value)) return std::get<double>(value);
    if (std::holds_alternative<JetDate>(value)) {
        const QString text = JetDateText(std::get<JetDate>(value).days);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (std::holds_alternative<std::string>(value))
        return QString::fromStdString(std::get<std::string>(value));
    if (std::holds_alternative<std::vector<uint8_t>>(value)) {
        const auto& bytes = std::get<std::vector<uint8_t>>(value);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }
    return QVariant();
}

DatabaseFileKind DatabaseFileKindOfBytes(const QByteArray& head) {
    if (head.isEmpty()) return DatabaseFileKind::Empty;
    if (head.startsWith(kSqliteMagic)) return DatabaseFileKind::SQLite;
    // A Jet or ACE header is the bytes 00 01 00 00 followed by the 15-character engine text, so at
    // least 19 bytes are needed.
    if (head.size() >= 19 && head.at(0) == 0 && head.at(1) == 1 && head.at(2) == 0 &&
        head.at(3) == 0 && (head.mid(4, 15) == kJetMagic || head.mid(4, 15) == kAceMagic))
        return DatabaseFileKind::Jet;
    return DatabaseFileKind::Other;
}

DatabaseFileKind DatabaseFileKindOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // An empty path counts as Missing without touching the file system.
    if (path.isEmpty()) return DatabaseFileKind::Missing;
    if (::stat(name.constData(), &st) != 0) {
        // stat follows links; when it fails but lstat finds a link, it is the link's target that
        // is missing.
        const bool link = ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
        return link ? DatabaseFileKind::DanglingLink : DatabaseFileKind::Missing;
    }
    if (!S_ISREG(st.st_mode)) return DatabaseFileKind::NotRegular;
    // opened without waiting, and looked at again through the descriptor: a
    // pipe put in its place meanwhile neither blocks the open nor is read
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A file that cannot be opened counts as Other, which DatabaseFileRefusal words as "cannot be
    // read".
    if (fd < 0) return DatabaseFileKind::Other;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return DatabaseFileKind::NotRegular;
    }
    QByteArray head(32, '\0');
    qsizetype got = 0;
    // Reads up to 32 bytes, retrying on EINTR and stopping at end of file or on an error; the
    // buffer is then cut to what arrived, so a zero-length file becomes Empty.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, size_t(head.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    head.truncate(got);
    return DatabaseFileKindOfBytes(head);
}

QString DatabaseFileRefusal(const QString& path, DatabaseFileKind kind) {
    switch (kind) {
        case DatabaseFileKind::Missing: return "File " + path + " does not exist";
        case DatabaseFileKind::Empty:
            return "File " + path + " is empty (zero length): it is not a database file";
        case DatabaseFileKind::Jet:
            return "File " + path +
                   " is a Microsoft Jet (Access) database: it can be read but not changed";
        case DatabaseFileKind::Other:
            return "File " + path +
                   " is not a database file (neither SQLite nor Microsoft Jet), or it cannot "
                   "be read";
        case DatabaseFileKind::NotRegular:
            return "File " + path +
                   " is not a regular file (it is a folder, a pipe, a socket or a device), so it "
                   "is not read as a database file";
        case DatabaseFileKind::DanglingLink:
            return "File " + path + " is a link to " + QFileInfo(path).symLinkTarget() +
                   ", which is missing (is the disk or share it lies on mounted?). The link is "
                   "left as it is; please make its target available and try again";
        // SQLite is the accepted kind, and the empty text means there is no refusal; the return
        // after the switch is reached only for a value outside the enumerators.
        case DatabaseFileKind::SQLite: return {};
    }
    return {};
}

QString DatabaseLockedText(const QString& path) {
    // Example: a BusyTimeoutMs of 5000 is reported as 5 seconds.
    return "The database file " + path + " is in use by another program and stayed locked for" +
           NumberText(PositionDb.BusyTimeoutMs / 1000.0) +
           " seconds. Please try again when the other program has finished with it.";
}

QString DatabaseErrorText(const QString& path, const QString& engineText) {
    // Locked is tested before damaged, so a message that matches both is reported as a lock.
    if (LooksLocked(engineText)) return DatabaseLockedText(path);
    if (LooksDamaged(engineText))
        return "The database file " + path + " is damaged or is not a database (" +
               engineText.trimmed() + ")";
    return engineText.trimmed() + " (database file " + path + ")";
}

DatabaseConnection::DatabaseConnection(const QString& path, Access access)
    : path_(path), name_("vellograph-db-" + QString::number(++connectionCounter)) {
    const DatabaseFileKind kind = DatabaseFileKindOf(path);
    if (access == Access::Create) {
        // Create accepts only a path where nothing exists; every other access accepts only SQLite,
        // so a Jet file is refused here with its own text.
        if (kind != DatabaseFileKind::Missing)
            throw RuntimeFailure("File " + path + " already exists");
    } else if (kind != DatabaseFileKind::SQLite) {
        throw RuntimeFailure(DatabaseFileRefusal(path, kind));
    }

    // A writer killed in the middle of a transaction leaves a hot journal
    // that only a writable connection can roll back; do that first, so that
    // a read-only open sees the file as it was before.
    const QString journal = path + "-journal";
    // A journal path that is a folder, pipe, socket or device is refused before any connection is
    // opened on the database.
    if (DatabaseFileKindOf(journal) == DatabaseFileKind::NotRegular)
        throw RuntimeFailure(DatabaseFileRefusal(journal, DatabaseFileKind::NotRegular));
    if (access == Access::ReadOnly && QFile::exists(journal)) {
        // The recovering connection opens read-write and reads the catalogue, which rolls the
        // journal back, and it is closed when this block ends. Access::ReadWrite keeps the
        // recovery from recursing.
        DatabaseConnection recover(path, Access::ReadWrite);
        recover.run("SELECT count(*) FROM sqlite_master");
    }

    try {
        // A failure from here on goes through close(), so the named connection is removed from
        // Qt's registry before the exception leaves.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        QString options = "QSQLITE_BUSY_TIMEOUT=" + QString::number(PositionDb.BusyTimeoutMs);
        if (access == Access::ReadOnly) options += ";QSQLITE_OPEN_READONLY";
        db.setConnectOptions(options);
        if (!db.open()) fail("open", db.lastError().text());
        // the engine opens lazily: read the catalogue now so a damaged or
        // locked file is reported here, naming the file
        run("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        close();
        throw;
    }
}

DatabaseConnection::~DatabaseConnection() { close(); }

void DatabaseConnection::close() {
    if (!QSqlDatabase::contains(name_)) return;
    {
        // The handle is scoped so that it is destroyed before removeDatabase, which expects no
        // live copies of the connection.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) {
            // Only the connection recorded as holding the pending transaction clears the shared
            // transaction flags.
            if (PositionDb.PendingConnection == name_) {
                // a transaction never committed is rolled back with the connection
                db.rollback();
                PositionDb.TransactionPending = false;
                PositionDb.PendingConnection.clear();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase DatabaseConnection::database() const { return QSqlDatabase::database(name_, false); }

// Every error becomes a RuntimeFailure worded by DatabaseErrorText; `what` does not appear in the
// message.
void DatabaseConnection::fail(const QString& what, const QString& engineText) {
    (void)what;
    throw RuntimeFailure(DatabaseErrorText(path_, engineText));
}

QSqlQuery DatabaseConnection::prepare(const QString& sql) {
    QSqlQuery query(database());
    // Forward-only lets rows stream without being cached; the results can be walked with next()
    // only once.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) fail("prepare", query.lastError().text());
    return query;
}

void DatabaseConnection::run(QSqlQuery& query) {
    if (!query.exec()) fail("run", query.lastError().text());
}

QSqlQuery DatabaseConnection::run(const QString& sql, const QVariantList& values) {
    QSqlQuery query = prepare(sql);
    // The values bind by position to the ? placeholders, in order.
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    run(query);
    return query;
}

bool DatabaseConnection::hasTable(const QString& table) {
    QSqlQuery query =
        run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
            {table});
    // With NOCASE, "Positions" also finds a table named "positions".
    return query.next() && query.value(0).toInt() > 0;
}

bool DatabaseConnection::hasColumn(const QString& table, const QString& column) {
    QSqlQuery query = run("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE",
                          {table, column});
    return query.next() && query.value(0).toInt() > 0;
}

int DatabaseTable::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    // -1 when no column matches, ignoring case.
    return -1;
}

QString SqlIdentifier(const QString& name) {
    QString quoted = name;
    // Embedded quotes are doubled, so a"b becomes "a""b", which reads as one identifier whatever
    // it contains.
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

DatabaseTable ReadDatabaseTable(const QString& path, const QString& table, int maxRows) {
    const DatabaseFileKind kind = DatabaseFileKindOf(path);
    DatabaseTable result;
    // For Jet, the first table of the read file is used. In both branches a maxRows of 0 or less
    // means all rows.
    if (kind == DatabaseFileKind::Jet) {
        const JetFile file = JetReadDatabaseFile(path, table);
        const JetTable& jet = file.tables.front();
        for (const JetColumn& c : jet.columns) result.columns << QString::fromStdString(c.name);
        for (const auto& row : jet.rows) {
            if (maxRows > 0 && static_cast<int>(result.rows.size()) >= maxRows) break;
            std::vector<QVariant> values;
            for (const JetValue& v : row) values.push_back(JetValueToVariant(v));
            result.rows.push_back(std::move(values));
        }
        return result;
    }
    DatabaseConnection connection(path, DatabaseConnection::Access::ReadOnly);
    if (!connection.hasTable(table))
        throw RuntimeFailure("The database file " + path + " has no table " + table);
    // Rows come back in rowid order, and LIMIT caps them when maxRows is positive.
    QString sql = "SELECT * FROM " + SqlIdentifier(table) + " ORDER BY rowid";
    if (maxRows > 0) sql += " LIMIT " + QString::number(maxRows);
    QSqlQuery query = connection.run(sql);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) result.columns << record.fieldName(i);
    while (query.next()) {
        std::vector<QVariant> values;
        for (int i = 0; i < record.count(); ++i) values.push_back(query.value(i));
        result.rows.push_back(std::move(values));
    }
    return result;
}

// The busy pointer stays up for the object's lifetime and is restored when it leaves scope,
// including by an exception.
Hourglass::Hourglass() { SetHourglassPointer(); }
Hourglass::~Hourglass() { SetDefaultPointer(); }
