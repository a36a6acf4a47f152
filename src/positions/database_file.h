#pragma once
// The database files shared with the sibling program (POSITION.MDB, its setup
// databases): which engine a file belongs to, and one short-lived connection
// per operation.
//
// Our own files are SQLite files; files copied from the sibling's Windows
// machines may be genuine Microsoft Jet files, which are only ever read
// (jet_reader.h). The file's first bytes decide which it is, never its name.
//
// A connection is opened for one operation and closed when it goes out of
// scope, so the other program can use the file in between. Writers take the
// file for exclusive use (an exclusive SQLite lock, held for the transaction);
// readers open it read-only. When the other program holds the file, the open
// waits up to PositionDb.BusyTimeoutMs and then ends with a message naming
// the file.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

struct PositionDatabaseState {
    // one transaction flag for every database the program touches
    bool TransactionPending = false;
    // the connection the pending transaction runs on
    QString PendingConnection;
    // how long an open or a write waits for the other program to let go
    int BusyTimeoutMs = 5000;
};
inline PositionDatabaseState PositionDb;

// The version this program writes into the "File" record.
inline constexpr float ProgramVersion = 5.41f;

enum class DatabaseFileKind { Missing, Empty, SQLite, Jet, Other, NotRegular, DanglingLink };

// What the first bytes of `path` say it is. A folder, a pipe, a socket or a
// device is NotRegular and is never read (a pipe would block the read for ever).
// A symbolic link whose target is missing (a shared file on a share that is
// not mounted) is DanglingLink: it is not "no file", and no file may replace it.
DatabaseFileKind DatabaseFileKindOf(const QString& path);
DatabaseFileKind DatabaseFileKindOfBytes(const QByteArray& head);

// The message for a file that cannot be read as a database of ours (empty, a
// Jet file where only ours will do, or not a database); empty for a file of ours.
QString DatabaseFileRefusal(const QString& path, DatabaseFileKind kind);

// The message for a locked file, naming it.
QString DatabaseLockedText(const QString& path);

class DatabaseConnection {
  public:
    enum class Access {
        ReadOnly,   // an existing file, read only
        ReadWrite,  // an existing file, for exclusive use while a transaction runs
        Create,     // a new file (it must not exist yet)
    };

    // Throws RuntimeFailure with a message naming the file when the file is
    // missing, not ours, damaged or locked.
    DatabaseConnection(const QString& path, Access access);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& path() const { return path_; }
    const QString& name() const { return name_; }
    QSqlDatabase database() const;

    // A prepared statement; values go in with bindValue, never into the text.
    QSqlQuery prepare(const QString& sql);
    // Runs a prepared statement; throws RuntimeFailure with the engine's
    // error (a lock ends in the locked message).
    void run(QSqlQuery& query);
    // Prepares and runs a statement with these values bound in order.
    QSqlQuery run(const QString& sql, const QVariantList& values = {});

    // The name of one field of one table as the engine has it ("" when absent).
    bool hasColumn(const QString& table, const QString& column);
    bool hasTable(const QString& table);

  private:
    void close();
    [[noreturn]] void fail(const QString& what, const QString& engineText);

    QString path_;
    QString name_;
};

// Throws when the engine's error says the file is locked or damaged: the
// message names the file.
QString DatabaseErrorText(const QString& path, const QString& engineText);

// A table read whole, from a file of ours or a genuine Jet file.
struct DatabaseTable {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    int column(const QString& name) const;  // -1 when absent (case does not matter)
};

// Reads `table` of the file at `path` read-only, whichever engine it belongs
// to (at most `maxRows` rows; 0 = all). Throws RuntimeFailure naming the file.
DatabaseTable ReadDatabaseTable(const QString& path, const QString& table, int maxRows = 0);

// An SQL identifier in double quotes (for the fixed table and field names of
// the schema, and the names read from a converted file's own catalogue).
QString SqlIdentifier(const QString& name);

// The hourglass while a database operation runs, the default pointer after it
// on every way out.
struct Hourglass {
    Hourglass();
    ~Hourglass();
};
