/*
 * Reads the user tables of a Jet database through libmdb into plain JetFile values, either in this
 * process or inside a forked child that sends the result back through a pipe. ReadAll walks the
 * catalogue and hands each table to ReadTable, which binds text-like columns to buffers and
 * decodes fixed-size values straight from libmdb's page buffer. Serialize and Deserialize carry
 * the result across the pipe as a tagged byte stream, preceded by the first lines of the library's
 * warnings. In the parent, ReadInChild polls the pipe against a deadline, calls JetReadWaitStep
 * between polls, and kills the child on timeout or cancellation; LastLibraryWarnings is replaced
 * on each read in a child.
 */
#include "positions/jet_reader.h"

#include <mdbtools.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Decides whether the child sets its address-space limit; detected through GCC's macro or, failing
// that, Clang's __has_feature.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

// Longer memo texts are cut here; the position and setup databases hold none
// near this size.
constexpr size_t kBindSize = 256 * 1024;

// Maps libmdb's column type codes onto JetType; a code not listed becomes Other, which
// NeedsBinding binds, so its value is read as libmdb's text.
JetType TypeOf(int columnType) {
    switch (columnType) {
        case MDB_BOOL: return JetType::Bool;
        case MDB_BYTE: return JetType::Byte;
        case MDB_INT: return JetType::Int16;
        case MDB_LONGINT: return JetType::Int32;
        case MDB_MONEY: return JetType::Money;
        case MDB_FLOAT: return JetType::Single;
        case MDB_DOUBLE: return JetType::Double;
        case MDB_DATETIME: return JetType::DateTime;
        case MDB_BINARY: return JetType::Binary;
        case MDB_TEXT: return JetType::Text;
        case MDB_OLE: return JetType::Ole;
        case MDB_MEMO: return JetType::Memo;
        case MDB_REPID: return JetType::ReplicationId;
        case MDB_NUMERIC: return JetType::Numeric;
        default: return JetType::Other;
    }
}

// Fixed-size values are taken from the row's bytes, little-endian, so that
// no precision is lost to a text form.
size_t FixedSize(JetType type) {
    switch (type) {
        case JetType::Byte: return 1;
        case JetType::Int16: return 2;
        case JetType::Int32: return 4;
        case JetType::Single: return 4;
        // Money and DateTime are both 8 bytes: Money an int64 count, DateTime a double of days.
        case JetType::Money:
        case JetType::Double:
        case JetType::DateTime: return 8;
        default: return 0;
    }
}

// Types whose value is taken from libmdb's text form (or, for OLE, whose
// header libmdb needs in the bound buffer).
bool NeedsBinding(JetType type) {
    // The types left out here (Byte to DateTime, and Binary) get no bound buffer: ReadTable takes
    // their bytes from the page buffer.
    switch (type) {
        case JetType::Bool:
        case JetType::Text:
        case JetType::Memo:
        case JetType::Ole:
        case JetType::ReplicationId:
        case JetType::Numeric:
        case JetType::Other: return true;
        default: return false;
    }
}

// Lengths must match before any byte is compared; then each byte is compared after std::tolower,
// so "sample" matches "Sample".
bool SameName(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Deleters for the owning pointers below, so a handle or table definition is released on every
// exit, including the throws in ReadTable and ReadAll.
struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// The second memcpy builds the value from bytes rather than reading a T through a pointer into the
// page buffer, whose offsets need not be aligned for T.
template <class T>
T ReadLittleEndian(const unsigned char* bytes) {
    unsigned char ordered[sizeof(T)];
    std::memcpy(ordered, bytes, sizeof(T));  // the host is little-endian, as Jet
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

// Integer types widen to int64_t and Single to double; Money is scaled, so a stored count of
// 123450 becomes 12.345; a DateTime keeps its day count as JetDate.
JetValue FixedValue(JetType type, const unsigned char* bytes) {
    switch (type) {
        case JetType::Byte: return static_cast<int64_t>(bytes[0]);
        case JetType::Int16: return static_cast<int64_t>(ReadLittleEndian<int16_t>(bytes));
        case JetType::Int32: return static_cast<int64_t>(ReadLittleEndian<int32_t>(bytes));
        case JetType::Single: return static_cast<double>(ReadLittleEndian<float>(bytes));
        case JetType::Double: return ReadLittleEndian<double>(bytes);
        case JetType::DateTime: return JetDate{ReadLittleEndian<double>(bytes)};
        case JetType::Money:
            // a 64-bit count of ten-thousandths
            return static_cast<double>(ReadLittleEndian<int64_t>(bytes)) / 10000.0;
        default: return std::monostate{};
    }
}

// Every row takes at least its two-byte entry in a data page's row table, so
// a table cannot hold more rows than half the file's bytes: a damaged page
// chain that makes libmdb go round in circles ends here.
JetTable ReadTable(MdbHandle* mdb, MdbCatalogEntry* entry, size_t maxRows) {
    // The table definition is owned by Table, so it is freed however ReadTable leaves.
    Table table(mdb_read_table(entry));
    if (!table) throw JetReadError("the table " + std::string(entry->object_name) + " is damaged");
    if (!mdb_read_columns(table.get()) || !table->columns)
        throw JetReadError("the columns of table " + std::string(entry->object_name) +
                           " are damaged");
    JetTable result;
    result.name = entry->object_name;
    // One buffer and one length slot per column, indexed as the column is; only bound columns get
    // a buffer.
    const unsigned count = table->columns->len;
    std::vector<std::unique_ptr<char[]>> buffers(count);
    std::vector<int> lengths(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        JetColumn c;
        c.name = column->name;
        c.type = TypeOf(column->col_type);
        c.size = column->col_size;
        if (NeedsBinding(c.type)) {
            // One byte more than the bind size leaves room for the terminating zero of a text cut
            // at kBindSize.
            buffers[i] = std::make_unique<char[]>(kBindSize + 1);
            // A buffer starts empty, so a column that libmdb leaves unwritten reads as "".
            buffers[i][0] = '\0';
            // libmdb numbers columns from 1, hence i + 1.
            mdb_bind_column(table.get(), static_cast<int>(i + 1), buffers[i].get(), &lengths[i]);
        }
        result.columns.push_back(std::move(c));
    }
    // Fetching starts at the first row only after the rewind.
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        // The limit is checked before the row is built, so a looping page chain ends after maxRows
        // rows instead of filling memory.
        if (result.rows.size() >= maxRows)
            throw JetReadError("table " + result.name + " holds more rows than the file can: it is damaged");
        std::vector<JetValue> row;
        row.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const JetType type = result.columns[i].type;
            if (type == JetType::Bool) {
                // ReadAll sets libmdb to write booleans as numbers, so "1" is true; any other
                // text, "0" included, reads as 0.
                row.emplace_back(static_cast<int64_t>(std::strcmp(buffers[i].get(), "1") == 0));
                continue;
            }
            if (column->cur_value_len <= 0) {
                // Jet keeps no difference a reader needs between a null and
                // an empty text: both read as ""
                if (type == JetType::Text || type == JetType::Memo)
                    row.emplace_back(std::string());
                else
                    row.emplace_back(std::monostate{});
                continue;
            }
            const long start = column->cur_value_start;
            const long length = column->cur_value_len;
            // Start and start + length must both lie within the page buffer; a value whose offsets
            // point past its end is refused rather than read beyond it.
            const bool inPage = start >= 0 && length >= 0 &&
                                static_cast<size_t>(start) + static_cast<size_t>(length) <=
                                    sizeof(mdb->pg_buf);
            if (const size_t size = FixedSize(type)) {
                // A value shorter than the type's size is refused; a longer one is accepted and
                // only its first bytes are decoded.
                if (!inPage || static_cast<size_t>(length) < size)
                    throw JetReadError("a row of table " + result.name + " is damaged");
                row.push_back(FixedValue(type, mdb->pg_buf + start));
            } else if (type == JetType::Binary) {
                if (!inPage) throw JetReadError("a row of table " + result.name + " is damaged");
                row.emplace_back(std::vector<uint8_t>(mdb->pg_buf + start,
                                                      mdb->pg_buf + start + length));
            } else if (type == JetType::Ole) {
                size_t size = 0;
                void* data = mdb_ole_read_full(mdb, column, &size);
                if (data) {
                    const auto* bytes = static_cast<const uint8_t*>(data);
                    row.emplace_back(std::vector<uint8_t>(bytes, bytes + size));
                    free(data);
                } else {
                    row.emplace_back(std::monostate{});
                }
            } else {
                // Text, Memo, ReplicationId, Numeric and Other come from the bound text, cut at
                // kBindSize.
                row.emplace_back(std::string(buffers[i].get()));
            }
        }
        result.rows.push_back(std::move(row));
    }
    // libmdb ends a table at a page it cannot follow as if the rows ended
    // there: the count the table keeps tells rows left behind
    if (result.rows.size() != table->num_rows)
        throw JetReadError("table " + result.name + " could be read only in part (" +
                           std::to_string(result.rows.size()) + " of its " +
                           std::to_string(table->num_rows) + " rows)");
    return result;
}

JetFile ReadAll(MdbHandle* raw, const std::string& onlyTable, size_t fileSize) {
    // The handle is owned at once, so every throw below still closes it.
    Handle mdb(raw);
    // The bind size matches the buffers of ReadTable, which are kBindSize + 1 bytes.
    mdb_set_bind_size(mdb.get(), kBindSize);
    mdb_set_boolean_fmt_numbers(mdb.get());
    JetFile file;
    // Any version but Jet 3 is reported as 4.
    file.jetVersion = mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE) || !mdb->catalog)
        throw JetReadError("its table catalogue is damaged");
    bool found = false;
    // Only user tables are read; with onlyTable set, the loop stops at the first name that matches
    // regardless of case.
    for (unsigned i = 0; i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        if (!onlyTable.empty() && !SameName(entry->object_name, onlyTable)) continue;
        // The row bound from the file's size: a 1048576-byte file allows at most 524304 rows in
        // any table.
        file.tables.push_back(ReadTable(mdb.get(), entry, fileSize / 2 + 16));
        found = true;
        if (!onlyTable.empty()) break;
    }
    if (!onlyTable.empty() && !found) throw JetReadError("it has no table " + onlyTable);
    return file;
}

}  // namespace

JetFile JetReadFileHere(const std::string& path, const std::string& onlyTable) {
    struct stat info {};
    // stat comes first, so a file that cannot be read is told apart from one libmdb will not open,
    // and its size bounds the rows.
    if (stat(path.c_str(), &info) != 0) throw JetReadError("it cannot be read");
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) throw JetReadError("it is not a Microsoft Jet database or it is damaged");
    return ReadAll(mdb, onlyTable, static_cast<size_t>(info.st_size));
}

JetFile JetReadBufferHere(const uint8_t* data, size_t size, const std::string& onlyTable) {
    // libmdb reads from the buffer it is given; it must stay alive and writable
    std::vector<uint8_t> copy(data, data + size);
    MdbHandle* mdb = mdb_open_buffer(copy.data(), copy.size(), MDB_NOFLAGS);
    if (!mdb) throw JetReadError("it is not a Microsoft Jet database or it is damaged");
    // The bound uses the caller's size, which equals the copy's.
    return ReadAll(mdb, onlyTable, size);
}

// --- reading in a child process ---
//
// libmdb has no defence against every damaged page: some loop for ever,
// some may crash. The reading therefore runs in a child process that sends
// its result back through a pipe; a child that crashes, or does not finish
// within its time, ends in a message about a damaged file.

namespace {

// Values are appended in their in-memory form; a text is its 8-byte length followed by its bytes.
// The matching Reader, in the same program, reads them back in the same order.
class Writer {
  public:
    void byte(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    template <class T>
    void raw(T v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(const std::string& v) {
        raw<uint64_t>(v.size());
        out_.append(v);
    }
    std::string out_;
};

// Holds a reference to the answer, which must outlive the Reader; every read goes through take,
// which bounds it by the bytes left.
class Reader {
  public:
    explicit Reader(const std::string& in) : in_(in) {}
    uint8_t byte() { return static_cast<uint8_t>(take(1)[0]); }
    template <class T>
    T raw() {
        T v;
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }
    std::string text() {
        const auto n = raw<uint64_t>();
        return std::string(take(n), n);
    }
    bool done() const { return pos_ == in_.size(); }
    size_t position() const { return pos_; }

  private:
    const char* take(uint64_t n) {
        // Written as n > size - pos rather than pos + n > size, so a huge length read from damaged
        // bytes cannot overflow the comparison.
        if (n > in_.size() - pos_) throw JetReadError("its reader's answer was cut short");
        const char* p = in_.data() + pos_;
        pos_ += n;
        return p;
    }
    const std::string& in_;
    size_t pos_ = 0;
};

// Layout: a status byte 0, the version, the table count, then per table its name, its columns
// (name, type byte, size), its row count and each value. A failed read sends status 1 and the
// message instead (see ReadInChild).
std::string Serialize(const JetFile& file) {
    Writer w;
    w.byte(0);
    w.raw<int32_t>(file.jetVersion);
    w.raw<uint64_t>(file.tables.size());
    for (const JetTable& t : file.tables) {
        w.text(t.name);
        w.raw<uint64_t>(t.columns.size());
        for (const JetColumn& c : t.columns) {
            w.text(c.name);
            w.byte(static_cast<uint8_t>(c.type));
            w.raw<int32_t>(c.size);
        }
        w.raw<uint64_t>(t.rows.size());
        for (const auto& row : t.rows)
            for (const JetValue& v : row) {
                // The tag is the variant's index, so Deserialize's cases 0 to 5 follow the order
                // of JetValue's alternatives; null (index 0) has no payload.
                w.byte(static_cast<uint8_t>(v.index()));
                if (const auto* i = std::get_if<int64_t>(&v)) w.raw(*i);
                else if (const auto* d = std::get_if<double>(&v)) w.raw(*d);
                else if (const auto* date = std::get_if<JetDate>(&v)) w.raw(date->days);
                else if (const auto* s = std::get_if<std::string>(&v)) w.text(*s);
                else if (const auto* b = std::get_if<std::vector<uint8_t>>(&v))
                    w.text(std::string(b->begin(), b->end()));
            }
    }
    return w.out_;
}

JetFile Deserialize(const std::string& bytes) {
    Reader r(bytes);
    // A status other than 0 means the child failed: its message becomes this JetReadError.
    if (r.byte() != 0) throw JetReadError(r.text());
    JetFile file;
    file.jetVersion = r.raw<int32_t>();
    const auto tables = r.raw<uint64_t>();
    for (uint64_t t = 0; t < tables; ++t) {
        JetTable table;
        table.name = r.text();
        const auto columns = r.raw<uint64_t>();
        // A count larger than the whole answer cannot be genuine; refusing it stops a damaged
        // answer from driving the loops below.
        if (columns > bytes.size()) throw JetReadError("its reader's answer is damaged");
        for (uint64_t c = 0; c < columns; ++c) {
            JetColumn column;
            column.name = r.text();
            const uint8_t type = r.byte();
            // A type byte beyond Other would name no JetType and is refused.
            if (type > static_cast<uint8_t>(JetType::Other))
                throw JetReadError("its reader's answer is damaged");
            column.type = static_cast<JetType>(type);
            column.size = r.raw<int32_t>();
            table.columns.push_back(std::move(column));
        }
        const auto rows = r.raw<uint64_t>();
        if (rows > bytes.size()) throw JetReadError("its reader's answer is damaged");
        for (uint64_t i = 0; i < rows; ++i) {
            std::vector<JetValue> row;
            for (uint64_t c = 0; c < columns; ++c) {
                switch (r.byte()) {
                    case 0: row.emplace_back(std::monostate{}); break;
                    case 1: row.emplace_back(r.raw<int64_t>()); break;
                    case 2: row.emplace_back(r.raw<double>()); break;
                    case 3: row.emplace_back(JetDate{r.raw<double>()}); break;
                    case 4: row.emplace_back(r.text()); break;
                    case 5: {
                        const std::string b = r.text();
                        row.emplace_back(std::vector<uint8_t>(b.begin(), b.end()));
                        break;
                    }
                    default: throw JetReadError("its reader's answer is damaged");
                }
            }
            table.rows.push_back(std::move(row));
        }
        file.tables.push_back(std::move(table));
    }
    // Bytes left over after the last table mean the answer does not match its own counts.
    if (!r.done()) throw JetReadError("its reader's answer is damaged");
    return file;
}

// Retries on EINTR and continues after partial writes; any other failure stops silently, leaving
// the parent a short answer that Reader reports as cut short.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The Jet library reports every damaged page on standard error: a damaged
// file can make it write hundreds of thousands of lines, and none of them is
// for the person at the program. The reader's child sends them to a scratch
// file and hands the first few back with its answer, for the debug log.
constexpr int kLibraryWarningLinesKept = 5;

// Set from each child's answer by ReadInChild and cleared before each read.
std::string LastLibraryWarnings;

// memfd_create gives an anonymous file, and dup2 points standard error at it, so the library's
// messages land there; on failure standard error stays as it was and false is returned.
bool CatchLibraryWarnings() {
    const int scratch = memfd_create("jet-reader-warnings", 0);
    if (scratch < 0) return false;
    dup2(scratch, STDERR_FILENO);
    close(scratch);
    return true;
}

// Reads at most the first 4096 bytes of the scratch file and keeps up to kLibraryWarningLinesKept
// whole lines. For example, with five lines in the first 300 bytes of a 10000-byte file, those 300
// bytes are kept and the note added.
std::string FirstLibraryWarnings() {
    fflush(stderr);
    const off_t size = lseek(STDERR_FILENO, 0, SEEK_END);
    std::string text(static_cast<size_t>(std::max<off_t>(0, std::min<off_t>(size, 4096))), '\0');
    if (!text.empty() && pread(STDERR_FILENO, text.data(), text.size(), 0) < 0) text.clear();
    size_t end = 0;
    for (int line = 0; line < kLibraryWarningLinesKept && end < text.size(); ++line) {
        const size_t next = text.find('\n', end);
        end = next == std::string::npos ? text.size() : next + 1;
    }
    std::string kept = text.substr(0, end);
    // The note is added when anything was left out, whether lines after the fifth or bytes beyond
    // the 4096 read.
    if (static_cast<off_t>(end) < size) {
        if (!kept.empty() && kept.back() != '\n') kept += '\n';
        kept += "(the Jet library's further warnings about this file left out)\n";
    }
    return kept;
}

template <class Read>
JetFile ReadInChild(Read readFile, double seconds) {
    int fds[2];
    if (pipe(fds) != 0) throw JetReadError("no pipe for its reader");
    // Taken before fork, so the child can tell whether the parent had already ended before
    // PR_SET_PDEATHSIG was set, and leave at once if so.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        throw JetReadError("its reader could not be started");
    }
    if (child == 0) {
        close(fds[0]);
        // the reader ends with the program, however the program ends: no
        // reader on a damaged page outlives it
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        // a runaway reader fails its allocation instead of taking the machine's memory
        // (not under AddressSanitizer: its shadow memory alone is terabytes of
        // address space, and it stops a runaway allocation itself)
        if (!kAddressSanitizer) {
            // 4 GiB of address space, as both soft and hard limit.
            rlimit memory{4ull << 30, 4ull << 30};
            setrlimit(RLIMIT_AS, &memory);
        }
        const bool caught = CatchLibraryWarnings();
        std::string answer;
        // An exception in the child becomes a status-1 answer and the child still exits with 0; a
        // non-zero status or a signal therefore means the reader crashed or was killed.
        try {
            answer = Serialize(readFile());
        } catch (const std::exception& e) {
            Writer w;
            w.byte(1);
            w.text(e.what());
            answer = w.out_;
        }
        // the library's warnings go first, then the reading's answer
        Writer warnings;
        warnings.text(caught ? FirstLibraryWarnings() : std::string());
        WriteAll(fds[1], warnings.out_ + answer);
        // _exit skips the atexit handlers and stdio flushing the child inherited from the parent.
        _exit(0);
    }
    // With the parent's copy of the write end closed, read returns 0 once the child has exited.
    close(fds[1]);
    LastLibraryWarnings.clear();
    std::string answer;
    // The deadline is fixed once: 30.0 seconds becomes 30000 ms from now.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    bool timedOut = false, cancelled = false;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most 50 ms, so JetReadWaitStep is called about that often even while data keeps
        // coming.
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
        // the waiting program goes on meanwhile, and may give the reading up
        if (JetReadWaitStep && !JetReadWaitStep()) {
            cancelled = true;
            break;
        }
        if (ready < 0 && errno == EINTR) continue;
        // A timeout or an interrupted poll goes round again, rechecking the deadline.
        if (ready <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error ends the loop; a short answer is caught when it is decoded.
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The child is killed only when abandoned; in every case waitpid reaps it so that it does not
    // linger as a zombie.
    if (timedOut || cancelled) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (cancelled) throw JetReadError("reading it was cancelled");
    if (timedOut)
        throw JetReadError("reading it did not come to an end: the file is damaged");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw JetReadError("its reader stopped on a damaged page");
    // The warning text comes first; the answer proper starts where it ends.
    Reader r(answer);
    LastLibraryWarnings = r.text();
    return Deserialize(answer.substr(r.position()));
}

}  // namespace

// Read at each call, so a change applies to the next read.
double JetReadTimeLimit = 30.0;
std::function<bool()> JetReadWaitStep;

const std::string& JetLastLibraryWarnings() { return LastLibraryWarnings; }

JetFile JetReadFile(const std::string& path, const std::string& onlyTable) {
    // The lambda captures by reference; after fork the child works on its own copies of path and
    // onlyTable.
    return ReadInChild([&] { return JetReadFileHere(path, onlyTable); }, JetReadTimeLimit);
}

JetFile JetReadBuffer(const uint8_t* data, size_t size, const std::string& onlyTable) {
    return ReadInChild([&] { return JetReadBufferHere(data, size, onlyTable); }, JetReadTimeLimit);
}

// Unlisted values, Other included, are named "Other".
const char* JetTypeName(JetType type) {
    switch (type) {
        case JetType::Bool: return "Boolean";
        case JetType::Byte: return "Byte";
        case JetType::Int16: return "Integer";
        case JetType::Int32: return "Long Integer";
        case JetType::Money: return "Currency";
        case JetType::Single: return "Single";
        case JetType::Double: return "Double";
        case JetType::DateTime: return "Date/Time";
        case JetType::Binary: return "Binary";
        case JetType::Text: return "Text";
        case JetType::Ole: return "OLE Object";
        case JetType::Memo: return "Memo";
        case JetType::ReplicationId: return "Replication ID";
        case JetType::Numeric: return "Decimal";
        default: return "Other";
    }
}
