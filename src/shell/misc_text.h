#pragma once
// Small text routines shared by the whole program: tolerant comparison of
// measured values, comparison and lookup of names as the tables hold them
// (case and surrounding blanks do not count), file-name and path pieces, the
// reserved file names of the shared installation and splitting off a word.
//
// Path routines take "/" and "\" alike as separators, because names read from
// the shared files may come from the old installation.

#include <QString>
#include <cstdint>
#include <span>

// True when a and b differ by less than the relative tolerance t (relative to
// a, or to b when a is 0; two zeros always match).
bool MiscDifferenceIsSmall(float a, float b, float tolerance);

// True when both texts are equal after removing surrounding blanks, ignoring case.
bool MiscTextMatches(const QString& a, const QString& b);

// The first i in 1..count whose element equals `text` (both lower-cased and
// trimmed), or 0. `array` is a 1-based table (element 0 unused); a count
// beyond its end is cut to it.
int16_t IPOS1(int16_t count, const QString& text, std::span<const QString> array);

// The first i in 1..count whose element equals `value` exactly, or 0.
int16_t IPOS3(int16_t count, float value, std::span<const float> array);

// "/data/run/scan.out" gives "scan.out"; a text without a separator is
// returned whole.
QString MiscGetFileNameOnly(const QString& path);
// The folder with its trailing separator ("/data/run/"); empty for a bare name.
QString MiscGetPathOnly(const QString& path);
// The same without the trailing separator ("/data/run").
QString MiscGetPathOnly2(const QString& path);
// "run.1.out" gives "run"; a name whose only dot comes first (".out") and a
// name without a dot are returned unchanged.
QString MiscGetFileNameNoExtension(const QString& name);

// Makes the folder of `path` the current folder; nothing for an empty text.
void MiscChangePath(const QString& path);

// Refuses (warning, ErrorFlag) a path naming a reserved file of the shared
// installation. Mode 1 allows "STANDARD.MDB", mode 2 allows "USER.MDB".
void MiscCheckName(int16_t mode, const QString& path);

// The file-name stems of the programs of the shared installation that no
// user file may take ("TARNIVEX." is this program's own).
inline constexpr const char* kSiblingProgramStems[] = {"QUORRA.", "BRISKELD.", "VANDRILOQ.",
                                                       "PELTRAWIND."};

// Splits the first blank-separated word off `text`: `word` gets it trimmed,
// lower-cased and without one surrounding pair of double quotes; `text` keeps
// the rest from the blank on. An empty text is refused (warning, ErrorFlag).
void MiscParseStringToString(QString& text, QString& word);
