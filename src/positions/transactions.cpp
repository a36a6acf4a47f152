/*
 * Begins, commits and rolls back SQLite transactions, keeping the one open transaction in
 * PositionDb.TransactionPending and the name of its connection in PositionDb.PendingConnection.
 * TransactionBegin records that name only after BEGIN EXCLUSIVE succeeds, and commit and rollback
 * look the connection up by that name, so they act on whichever connection began. RunTransaction
 * chains the three around a body and turns an exception or a failed commit into a rollback with
 * ErrorFlag set. A second begin, or a commit or rollback with nothing pending, is shown as a
 * warning and the call carries on.
 */
#include "positions/transactions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "shell/dialogs.h"
#include "shell/failure.h"

namespace {

const QString kCrLf = "\r\n";

// Clears the pending state before the statement runs, so even when the statement throws, nothing
// is left marked pending. It is used both to commit a stray transaction and to roll back.
void RunOnPending(const QString& sql) {
    // Passing false looks the connection up without opening it; a name that is no longer
    // registered gives a database that is not open, and the check below returns early.
    QSqlDatabase db = QSqlDatabase::database(PositionDb.PendingConnection, false);
    PositionDb.TransactionPending = false;
    PositionDb.PendingConnection.clear();
    // a connection that has been closed took its transaction with it
    if (!db.isOpen()) return;
    QSqlQuery query(db);
    // the engine may already have rolled back on its own (a full disk)
    if (!query.exec(sql) && !query.lastError().text().contains("no transaction is active"))
        throw RuntimeFailure(query.lastError().text());
}

}  // namespace

void TransactionBegin(const QString& procedure, const QString& path,
                      DatabaseConnection& connection) {
    RunProcedure("TransactionBegin", [&] {
        if (PositionDb.TransactionPending) {
            IOMsgBox("A BEGIN transaction process was attempted by procedure " + procedure +
                         " on database " + path + " " +
                         "before the current transaction was committed. This " +
                         "is not a good thing generally and may indicate that " +
                         "an uncomitted transaction is pending. The program will " +
                         "attempt to commit the current transaction and " +
                         "continue with the new BEGIN transaction. " + kCrLf + kCrLf +
                         "However it is strongly suggested that this warning " +
                         "(including the procedure and database names above) " +
                         "be reported to Zylmark technical support " +
                         "immediately (if not sooner).",
                     MsgBox::Exclamation, "TransactionBegin");
            // The earlier transaction is committed rather than rolled back, so its writes are kept
            // before the new begin.
            RunOnPending("COMMIT");
        }
        QSqlQuery query(connection.database());
        // On failure nothing is marked pending, so a failed begin needs no rollback.
        if (!query.exec("BEGIN EXCLUSIVE"))
            throw RuntimeFailure(DatabaseErrorText(path, query.lastError().text()));
        // The connection name is recorded so that commit and rollback can find this connection
        // without being passed it.
        PositionDb.TransactionPending = true;
        PositionDb.PendingConnection = connection.name();
    });
}

void TransactionCommit(const QString& procedure, const QString& path) {
    RunProcedure("TransactionCommit", [&] {
        if (!PositionDb.TransactionPending) {
            IOMsgBox("A COMMIT transaction process was attempted by procedure " + procedure +
                         " on database " + path + " " +
                         "when no current transaction is pending. This " +
                         "is not a good thing generally and may indicate that " +
                         "some database transactions are not protected. The program will " +
                         "skip the COMMIT transaction and continue. " + kCrLf + kCrLf +
                         "However it is strongly suggested that this warning " +
                         "(including the procedure and database names above) " +
                         "be reported to Zylmark technical support " +
                         "immediately (if not sooner).",
                     MsgBox::Exclamation, "TransactionCommit");
            return;
        }
        const QString name = PositionDb.PendingConnection;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery query(db);
        // Pending is left set on failure, so the caller's TransactionRollback still finds the
        // transaction and the connection name.
        if (!query.exec("COMMIT")) {
            // the transaction is still open: the caller rolls it back
            throw RuntimeFailure(DatabaseErrorText(path, query.lastError().text()));
        }
        PositionDb.TransactionPending = false;
        PositionDb.PendingConnection.clear();
    });
}

void TransactionRollback(const QString& procedure, const QString& path) {
    RunProcedure("TransactionRollback", [&] {
        if (!PositionDb.TransactionPending) {
            IOMsgBox("A ROLLBACK transaction process was attempted by procedure " + procedure +
                         " on database " + path + " " +
                         "when no current transaction is pending. This " +
                         "is generally not a serious problem and the ROLLBACK " +
                         "process will simply be ignored." + kCrLf + kCrLf +
                         "However it is suggested that this warning " +
                         "(including the procedure and database names above) " +
                         "be reported to Zylmark technical support.",
                     MsgBox::Exclamation, "TransactionRollback");
            return;
        }
        RunOnPending("ROLLBACK");
    });
}

bool RunTransaction(const char* procedure, DatabaseConnection& connection,
                    const std::function<void()>& body) {
    const QString name = QString::fromLatin1(procedure);
    TransactionBegin(name, connection.path(), connection);
    // A failed begin is seen only through ErrorFlag. No transaction is pending then, so the body
    // is skipped and nothing is rolled back.
    if (Shell.ErrorFlag) return false;
    try {
        body();
    } catch (const std::exception& e) {
        // The failure is shown before the rollback, so the message names the procedure and the
        // error text from the body.
        ReportRuntimeFailure(name, QString::fromStdString(e.what()));
        TransactionRollback(name, connection.path());
        // The flag is set again because the rollback call may have left it clear after succeeding.
        Shell.ErrorFlag = true;
        return false;
    }
    TransactionCommit(name, connection.path());
    if (Shell.ErrorFlag) {
        // Reached when COMMIT failed. The transaction is still pending, so this rollback undoes
        // the body's writes.
        TransactionRollback(name, connection.path());
        Shell.ErrorFlag = true;
        return false;
    }
    return true;
}

void TransactionStatementDone(int statement) {
    // An empty std::function tests false, so the hook is called only when a test has installed
    // one.
    if (TransactionStatementHook) TransactionStatementHook(statement);
}
