#include "positions/jet_reader.h"

#include <mdbtools.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

// Longer memo texts are cut here; the position and setup databases hold none
// near this size.
constexpr size_t kBindSize = 256 * 1024;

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
        case JetType::Money:
        case JetType::Double:
        case JetType::DateTime: return 8;
        default: return 0;
    }
}

// Types whose value is taken from libmdb's text form (or, for OLE, whose
// header libmdb needs in the bound buffer).
bool NeedsBinding(JetType type) {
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

bool SameName(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

template <class T>
T ReadLittleEndian(const unsigned char* bytes) {
    unsigned char ordered[sizeof(T)];
    std::memcpy(ordered, bytes, sizeof(T));  // the host is little-endian, as Jet
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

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

JetTable ReadTable(MdbHandle* mdb, MdbCatalogEntry* entry) {
    Table table(mdb_read_table(entry));
    if (!table) throw JetReadError("the table " + std::string(entry->object_name) + " is damaged");
    if (!mdb_read_columns(table.get()) || !table->columns)
        throw JetReadError("the columns of table " + std::string(entry->object_name) +
                           " are damaged");
    JetTable result;
    result.name = entry->object_name;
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
            buffers[i] = std::make_unique<char[]>(kBindSize + 1);
            buffers[i][0] = '\0';
            mdb_bind_column(table.get(), static_cast<int>(i + 1), buffers[i].get(), &lengths[i]);
        }
        result.columns.push_back(std::move(c));
    }
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        std::vector<JetValue> row;
        row.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const JetType type = result.columns[i].type;
            if (type == JetType::Bool) {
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
            const bool inPage = start >= 0 && length >= 0 &&
                                static_cast<size_t>(start) + static_cast<size_t>(length) <=
                                    sizeof(mdb->pg_buf);
            if (const size_t size = FixedSize(type)) {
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
                row.emplace_back(std::string(buffers[i].get()));
            }
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

JetFile ReadAll(MdbHandle* raw, const std::string& onlyTable) {
    Handle mdb(raw);
    mdb_set_bind_size(mdb.get(), kBindSize);
    mdb_set_boolean_fmt_numbers(mdb.get());
    JetFile file;
    file.jetVersion = mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE) || !mdb->catalog)
        throw JetReadError("its table catalogue is damaged");
    bool found = false;
    for (unsigned i = 0; i < mdb->catalog->len; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
        if (!onlyTable.empty() && !SameName(entry->object_name, onlyTable)) continue;
        file.tables.push_back(ReadTable(mdb.get(), entry));
        found = true;
        if (!onlyTable.empty()) break;
    }
    if (!onlyTable.empty() && !found) throw JetReadError("it has no table " + onlyTable);
    return file;
}

}  // namespace

JetFile JetReadFile(const std::string& path, const std::string& onlyTable) {
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) throw JetReadError("it is not a Microsoft Jet database or it is damaged");
    return ReadAll(mdb, onlyTable);
}

JetFile JetReadBuffer(const uint8_t* data, size_t size, const std::string& onlyTable) {
    // libmdb reads from the buffer it is given; it must stay alive and writable
    std::vector<uint8_t> copy(data, data + size);
    MdbHandle* mdb = mdb_open_buffer(copy.data(), copy.size(), MDB_NOFLAGS);
    if (!mdb) throw JetReadError("it is not a Microsoft Jet database or it is damaged");
    return ReadAll(mdb, onlyTable);
}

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
