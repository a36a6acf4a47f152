#pragma once
// Making a copy of the demo program folder into one for a simulated
// instrument: keys of TARNIVEX.INI set, and the columns of the tables that
// the instrument does not have (fixed spectrometers, a W axis) taken out.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A file of `folder` by its name, looked up without regard to case.
QString ProgramFolderFile(const QString& folder, const QString& name);

// The text of a file of the folder (Latin-1, as the demo's files are); false
// with `error` naming the file when it cannot be read or written.
bool ReadProgramFolderText(const QString& path, QString& text, QString& error);
bool WriteProgramFolderText(const QString& path, const QString& text, QString& error);

// Sets `key` in its line of the configuration text, or adds it after
// `section`'s title (the section too when it is missing).
void SetConfigurationKey(QString& text, const QString& section, const QString& key,
                         const QString& value);

// Keeps the columns `keep` (0-based) of every row of a table of `columns`
// values; the row's description after them stays. `labels`, when given,
// replace the first row's values. False with `error` when a row is not laid
// out as the demo folder's.
bool KeepTableColumns(const QString& path, int columns, const QList<int>& keep, QString& error,
                      const QStringList& labels = {});

// Sets the values of rows of a table of `columns` values: `rows` maps a row
// (0-based, counting the rows that hold items) to its new values, written in
// the table's layout; the row's description stays. False with `error` when a
// row is not laid out as the demo folder's or the table is shorter.
bool SetTableRows(const QString& path, int columns, const QMap<int, QStringList>& rows,
                  QString& error);
