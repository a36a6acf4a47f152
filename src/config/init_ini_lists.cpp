// Splitting the comma-separated list values of the configuration file.

#include "config/init_ini.h"
#include "shell/failure.h"
#include "shell/number_format.h"

namespace {

// Calls store(i, piece) for pieces 1, 2, ... up to `maximumCount`, or as far
// as the array reaches.
template <class Store>
void SplitList(const char* routine, const QString& text, int maximumCount, std::size_t capacity,
               Store store) {
    // An empty list value reports a failure and stores nothing in the array.
    if (text.isEmpty()) {
        ReportFailure(QString::fromLatin1(routine), QStringLiteral("Empty string"));
        return;
    }
    if (maximumCount < 1) {
        ReportFailure(QString::fromLatin1(routine), QStringLiteral("Array count is less than one"));
        return;
    }
    // Pieces are numbered from 1, so index 0 is never written. A piece whose number reaches the
    // array's size is counted but dropped. For example, with size 5 and maximumCount 9,
    // "a,b,c,d,e" stores a to d at 1 to 4 and drops e.
    int stored = 0;
    QString piece;
    auto storePiece = [&] {
        ++stored;
        if (std::size_t(stored) < capacity) store(stored, piece);
        piece.clear();
    };
    for (const QChar c : text) {
        if (c != u',') {
            piece += c;
            continue;
        }
        storePiece();
        // Stops at the comma that closes piece maximumCount. With maximumCount 2, "a,b,c" stores
        // only a and b.
        if (stored >= maximumCount) return;
    }
    // Whatever follows the last comma is the final piece, so a trailing comma yields an empty
    // final piece.
    storePiece();
}

}  // namespace

void InitParseStringToString(const QString& text, int maximumCount, std::span<QString> array) {
    RunProcedure("InitParseStringToString", [&] {
        SplitList("InitParseStringToString", text, maximumCount, array.size(),
                  [&](int i, const QString& piece) { array[i] = piece; });
    });
}

// Splitting follows the same rules as the text version: index 0 stays as it was, and each piece
// becomes the float of the number read from its start.
void InitParseStringToReal(const QString& text, int maximumCount, std::span<float> array) {
    RunProcedure("InitParseStringToReal", [&] {
        SplitList(
            "InitParseStringToReal", text, maximumCount, array.size(),
            [&](int i, const QString& piece) { array[i] = NarrowToFloat(LeadingNumber(piece)); });
    });
}
