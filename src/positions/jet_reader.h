#pragma once
// Reading genuine Microsoft Jet (.MDB) files, as the sibling program's Windows
// installations write them (Jet 3, the Access 97 format, and Jet 4), through
// mdbtools' libmdb. Read only: libmdb's write support is experimental, and a
// Jet file from the other program is never changed.
//
// This header and its source hold no Qt: libmdb's glib headers stay in
// jet_reader.cpp. Every failure, including a damaged file, ends in
// JetReadError with a text for the user, never in a crash of ours.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class JetReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class JetType {
    Bool,
    Byte,
    Int16,
    Int32,
    Money,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    ReplicationId,
    Numeric,
    Other,
};

struct JetColumn {
    std::string name;  // UTF-8
    JetType type = JetType::Other;
    int size = 0;  // the declared size in bytes (characters for Jet 3 text)
};

struct JetDate {
    double days = 0;  // days since 30 December 1899, the fraction the time of day
};

// A value: null, a whole number, a floating number, a date, text (UTF-8) or bytes.
using JetValue =
    std::variant<std::monostate, int64_t, double, JetDate, std::string, std::vector<uint8_t>>;

struct JetTable {
    std::string name;  // UTF-8
    std::vector<JetColumn> columns;
    std::vector<std::vector<JetValue>> rows;
};

struct JetFile {
    int jetVersion = 0;  // 3 or 4 (4 also for the later Access formats)
    std::vector<JetTable> tables;
};

// Reads the user tables of a Jet file: all of them, or only the one named
// `onlyTable` (case does not matter; JetReadError when it is absent).
//
// libmdb does not survive every damaged file (some pages make it loop for
// ever), so the reading runs in a child process: a child that crashes, or
// has not finished after JetReadTimeLimit seconds, ends in JetReadError.
JetFile JetReadFile(const std::string& path, const std::string& onlyTable = {});
// The same from bytes in memory.
JetFile JetReadBuffer(const uint8_t* data, size_t size, const std::string& onlyTable = {});
extern double JetReadTimeLimit;
// Called about every 50 ms while a child reads, so that the program waiting
// goes on (its windows, its timers); returning false gives the reading up,
// ending the child, with JetReadError.
extern std::function<bool()> JetReadWaitStep;
// What the Jet library itself said about the file last read in a child (its
// first lines), never shown to the user: for the debug log. Empty when it
// said nothing.
const std::string& JetLastLibraryWarnings();

// The same in this process, without the child's protection (tests, fuzzing).
JetFile JetReadFileHere(const std::string& path, const std::string& onlyTable = {});
JetFile JetReadBufferHere(const uint8_t* data, size_t size, const std::string& onlyTable = {});

// The name of a type for messages and the converted schema ("Integer", "Text", ...).
const char* JetTypeName(JetType type);
