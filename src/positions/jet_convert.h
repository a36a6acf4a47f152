#pragma once
// The one-time conversion of a genuine Jet position file into our own SQLite
// format: every table and row with the same names, fields and values, the
// tables of the position schema with their own field declarations and the
// "Sample Rows" index. The Jet file itself is never written: it is kept
// beside the converted file under a clear name.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "positions/jet_reader.h"

// A value read from a Jet file as Qt sees it: dates as ISO text
// ("1994-11-16 00:00:00"), bytes as QByteArray, null as an invalid QVariant.
QVariant JetValueToVariant(const JetValue& value);

// Reads the Jet file at `path` (only `table` when not empty) in the reader's
// child; the library's own warnings go to the log in debug mode only. Throws
// RuntimeFailure naming the file when it cannot be read.
JetFile JetReadDatabaseFile(const QString& path, const QString& table = {});

// What a Jet position file of `version` lacks of the tables and fields it
// must have, as PositionSchemaMissing names them; empty when nothing is missing.
QStringList JetPositionSchemaMissing(const JetFile& file, float version);

// Where the original Jet file goes: "POSITION-jet-original.MDB" beside
// "POSITION.MDB" (with "-2", "-3", ... when that name is taken).
QString JetOriginalName(const QString& path);

// Writes every table of `file` into a new SQLite file `target` in one
// transaction. Throws RuntimeFailure.
void JetWriteSqlite(const JetFile& file, const QString& target);

// The name the converted file is built under before it takes `path`'s.
QString JetConversionScratchName(const QString& path);

// Converts the Jet file at `path` in place: the original keeps a second name,
// JetOriginalName(path), and our file takes its first. Reports its own failure
// (ErrorFlag); the Jet file is then where it was, untouched.
void JetConvertPositionFile(const QString& path);

// A conversion stopped half-way (a crash, a power cut) is finished when the
// converted file was complete, or else undone, with a log line saying which.
void JetFinishCutShortConversion(const QString& path);
