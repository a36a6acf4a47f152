/*
 * Parses a byte buffer into successive typed items, keeping a byte position, the current line and
 * the line on which the last item began. The constructor cuts the data at the first Ctrl-Z, steps
 * over a UTF-8 byte-order mark and fixes the text encoding once. Each read first calls skipToItem
 * to pass blanks and line ends, takes one item, then lets consumeSeparator eat the following comma
 * or line end and record in lineEnded_ whether the line is finished. skipRestOfLine relies on that
 * flag so that a row whose last item already ended its line does not lose the next line. Failures
 * throw RuntimeFailure through failPastEnd or failItem, citing itemLine_ and the source name.
 */
#include "shell/free_format_reader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "shell/failure.h"
#include "shell/number_format.h"
#include "shell/text_encoding.h"

namespace {

constexpr char kEndOfData = 0x1A;     // Ctrl-Z
constexpr int kShownItemLength = 40;  // longer items are cut in failure texts

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool EndsNumber(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r'; }

}  // namespace

FreeFormatReader FreeFormatReader::fromFile(const QString& path) {
    QFile file(path);
    // The existence check comes before the open so that a missing path and an unreadable one give
    // different failure texts.
    if (!QFileInfo(path).isFile()) throw RuntimeFailure("File not found (" + path + ")");
    if (!file.open(QIODevice::ReadOnly)) {
        throw RuntimeFailure("Path/File access error (" + path + ")");
    }
    return FreeFormatReader(file.readAll(), path);
}

FreeFormatReader::FreeFormatReader(QByteArray bytes, QString sourceName)
    : bytes_(std::move(bytes)), sourceName_(std::move(sourceName)) {
    const void* stop = std::memchr(bytes_.constData(), kEndOfData, bytes_.size());
    // size_ is the length up to, but not including, the first Ctrl-Z; bytes after it stay in
    // bytes_ but no read goes past size_. For example, "1,2" followed by Ctrl-Z and more bytes
    // gives size_ 3.
    size_ = stop ? static_cast<std::size_t>(static_cast<const char*>(stop) - bytes_.constData())
                 : static_cast<std::size_t>(bytes_.size());
    if (sourceName_.isEmpty()) sourceName_ = QStringLiteral("the data");
    const QByteArrayView data(bytes_.constData(), static_cast<qsizetype>(size_));
    // a byte-order mark would otherwise become part of the first item
    pos_ = static_cast<std::size_t>(Utf8BomLength(data));
    encoding_ = DetectTextEncoding(data);
}

QString FreeFormatReader::text(std::size_t from, std::size_t to) const {
    return DecodeText(QByteArrayView(bytes_.constData() + from, static_cast<qsizetype>(to - from)),
                      encoding_);
}

bool FreeFormatReader::skipToItem() {
    const char* const data = bytes_.constData();
    std::size_t p = pos_;
    while (p < size_) {
        const char c = data[p];
        if (IsBlank(c)) {
            ++p;
        } else if (c == '\n') {
            ++p;
            ++line_;
        } else if (c == '\r') {
            ++p;
            ++line_;
            // A CR LF pair counts as one line: the CR advances line_ and a directly following LF
            // is swallowed without counting again.
            if (p < size_ && data[p] == '\n') ++p;
        } else {
            break;
        }
    }
    pos_ = p;
    return p < size_;
}

void FreeFormatReader::consumeLineEnd() {
    const char* const data = bytes_.constData();
    // Callers guarantee that pos_ < size_ and that data[pos_] is a CR or LF.
    if (data[pos_] == '\r' && pos_ + 1 < size_ && data[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    lineEnded_ = true;
}

void FreeFormatReader::consumeSeparator() {
    const char* const data = bytes_.constData();
    while (pos_ < size_ && IsBlank(data[pos_])) ++pos_;
    lineEnded_ = false;
    // Running out of data counts as an ended line, so a later skipRestOfLine does nothing.
    if (pos_ >= size_) {
        lineEnded_ = true;
        return;
    }
    // Only one comma is taken, so a second comma right after it becomes an empty item on the next
    // read.
    if (data[pos_] == ',') {
        ++pos_;
    } else if (IsLineEnd(data[pos_])) {
        consumeLineEnd();
    }
}

double FreeFormatReader::readNumberItem(const char* wanted) {
    if (!skipToItem()) failPastEnd();
    itemLine_ = line_;
    const char* const data = bytes_.constData();
    // A comma where an item should begin is an empty item: it reads as 0 and consumes just that
    // comma, so "5,,7" reads as 5, 0, 7.
    if (data[pos_] == ',') {
        ++pos_;
        lineEnded_ = false;
        return 0.0;
    }
    if (data[pos_] == '"') {
        // a quoted item where a number belongs: show it up to its closing quote
        std::size_t end = pos_ + 1;
        while (end < size_ && data[end] != '"' && !IsLineEnd(data[end])) ++end;
        if (end < size_ && data[end] == '"') ++end;
        failItem("Type mismatch",
                 itemForMessage(view(pos_, end)) + " where " + wanted + " belongs");
    }
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < size_ && !EndsNumber(data[end])) ++end;
    const std::string_view item = view(start, end);
    // The item is refused unless NumberPrefixLength covers all of it, so trailing letters such as
    // "12abc" give a Type mismatch.
    if (NumberPrefixLength(item) != item.size()) {
        failItem("Type mismatch", itemForMessage(item) + " where " + wanted + " belongs");
    }
    double value = 0;
    try {
        value = NumberFromText(item);
    } catch (const RuntimeFailure&) {
        failItem("Overflow", itemForMessage(item) + " is too large");
    }
    // pos_ moves past the item only after it parsed, because every failure above throws first.
    pos_ = end;
    consumeSeparator();
    return value;
}

double FreeFormatReader::readIntegerItem(const char* wanted, double lowest, double highest) {
    const double value = readNumberItem(wanted);
    const double rounded = RoundHalfToEven(value);
    // Rounding comes before the range check: for 16 bits, 32767.5 rounds to the even 32768 and
    // fails, while -32768.5 rounds to -32768 and passes. The negated form also refuses a NaN,
    // since both comparisons are then false.
    if (!(rounded >= lowest && rounded <= highest)) {
        failItem("Overflow", NumberText(value).trimmed() + " does not fit " + wanted);
    }
    return rounded;
}

int16_t FreeFormatReader::readInt16() {
    // The range check in readIntegerItem makes the value fit before this cast.
    return static_cast<int16_t>(readIntegerItem("a 16-bit integer", -32768.0, 32767.0));
}

int32_t FreeFormatReader::readInt32() {
    return static_cast<int32_t>(
        readIntegerItem("a 32-bit integer", -2147483648.0, 2147483647.0));
}

float FreeFormatReader::readFloat() {
    const double value = readNumberItem("a number");
    // 3.4028234663852886e38 is the largest finite 32-bit float; larger magnitudes are refused
    // rather than converted.
    if (std::fabs(value) > 3.4028234663852886e38) {
        failItem("Overflow", NumberText(value).trimmed() + " does not fit a 32-bit float");
    }
    return static_cast<float>(value);
}

double FreeFormatReader::readDouble() { return readNumberItem("a number"); }

QString FreeFormatReader::readText() {
    if (!skipToItem()) failPastEnd();
    itemLine_ = line_;
    const char* const data = bytes_.constData();
    if (data[pos_] == ',') {
        ++pos_;
        lineEnded_ = false;
        return QString();
    }
    // A quoted text must close on the same line. The separator step after the closing quote finds
    // no blank, comma or line end before a following quote, so "Fe""ka" reads as two items.
    if (data[pos_] == '"') {
        const std::size_t start = pos_ + 1;
        std::size_t end = start;
        while (end < size_ && data[end] != '"' && !IsLineEnd(data[end])) ++end;
        if (end >= size_ || data[end] != '"') {
            failItem("Unclosed quote", itemForMessage(view(pos_, end)) + " has no closing quote");
        }
        pos_ = end + 1;
        consumeSeparator();
        return text(start, end);
    }
    // Unlike a number, an unquoted text may hold blanks; it runs to the next comma or line end.
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < size_ && data[end] != ',' && !IsLineEnd(data[end])) ++end;
    pos_ = end;
    while (end > start && IsBlank(data[end - 1])) --end;
    consumeSeparator();
    return text(start, end);
}

void FreeFormatReader::skipRestOfLine() {
    // lineEnded_ starts true, so before the first read nothing is skipped.
    if (lineEnded_) return;
    const char* const data = bytes_.constData();
    while (pos_ < size_ && !IsLineEnd(data[pos_])) ++pos_;
    if (pos_ < size_) {
        consumeLineEnd();
    } else {
        lineEnded_ = true;
    }
}

QString FreeFormatReader::readLine() {
    // No blanks or empty lines are skipped first, so an empty line returns an empty string; only
    // when no bytes are left does it fail.
    if (pos_ >= size_) failPastEnd();
    itemLine_ = line_;
    const char* const data = bytes_.constData();
    const std::size_t start = pos_;
    while (pos_ < size_ && !IsLineEnd(data[pos_])) ++pos_;
    const QString line = text(start, pos_);
    if (pos_ < size_) {
        consumeLineEnd();
    } else {
        lineEnded_ = true;
    }
    return line;
}

// This moves pos_ past blanks and line ends, counting lines, which is why it is not const.
bool FreeFormatReader::atEnd() { return !skipToItem(); }

void FreeFormatReader::failPastEnd() const {
    // itemLine_ stays 0 until some item has begun, so 0 means the data held no items at all.
    const QString where =
        itemLine_ == 0 ? sourceName_ + " holds no items"
                       : "no item after line " + QString::number(itemLine_) + " of " + sourceName_;
    throw RuntimeFailure("Input past end of file (" + where + ")");
}

void FreeFormatReader::failItem(const char* failure, const QString& detail) const {
    throw RuntimeFailure(QString::fromLatin1(failure) + " (" + detail + ", line " +
                         QString::number(itemLine_) + " of " + sourceName_ + ")");
}

QString FreeFormatReader::itemForMessage(std::string_view item) const {
    const QString whole =
        DecodeText(QByteArrayView(item.data(), static_cast<qsizetype>(item.size())), encoding_);
    // Items are cut to 40 characters, with "..." added when longer; quotes are added only when the
    // item does not already begin with its own opening quote.
    QString shown = whole.left(kShownItemLength);
    // control characters of a damaged file would garble the message
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = u'?';
    if (whole.size() > shown.size()) shown += "...";
    if (!shown.startsWith('"')) shown = '"' + shown + '"';
    return shown;
}
