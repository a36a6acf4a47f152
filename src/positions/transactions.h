#pragma once
// The transaction operations every writer of a database uses. One flag,
// PositionDb.TransactionPending, is shared by every database the program
// touches, as the sibling program keeps it: a second begin without a commit,
// or a commit or roll-back with nothing pending, is reported as a warning.
//
// A transaction takes the file for exclusive use (SQLite's exclusive lock)
// until it is committed or rolled back, so the other program never writes at
// the same time; when the other program holds the file, the begin waits up to
// PositionDb.BusyTimeoutMs and then fails with a message naming the file.

#include <QString>
#include <functional>

#include "positions/database_file.h"

void TransactionBegin(const QString& procedure, const QString& path,
                      DatabaseConnection& connection);
void TransactionCommit(const QString& procedure, const QString& path);
void TransactionRollback(const QString& procedure, const QString& path);

// Runs `body` inside one transaction on `connection`: begin, body, commit.
// A failure in the body (an exception) is shown titled `procedure`, then the
// transaction is rolled back and ErrorFlag is set; the file is as before.
// Returns false on any failure (ErrorFlag set).
bool RunTransaction(const char* procedure, DatabaseConnection& connection,
                    const std::function<void()>& body);

// Called after each statement a writer runs inside a transaction, with the
// statement's number from 1; tests use it to fail or stop a writer half-way.
inline std::function<void(int statement)> TransactionStatementHook;
void TransactionStatementDone(int statement);
