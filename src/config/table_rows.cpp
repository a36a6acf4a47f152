/*
 * Reads the rows of a configuration table one typed item at a time through the shared
 * FreeFormatReader, collecting each item's text in echo_ so that endRow can log the whole row in
 * debug mode. The constructor checks the column count and logs two blank lines and the header;
 * read() in the header drives item(), the caller's test and endRow(). A failing item is handed to
 * ReportFailure under the procedure name.
 */
#include "config/table_rows.h"

#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

constexpr int kEchoWidth = 8;

}  // namespace

TableRows::TableRows(FreeFormatReader& input, QString procedure, QString path, int columns,
                     const QString& header)
    : input_(input), procedure_(std::move(procedure)), path_(std::move(path)), columns_(columns) {
    // tooManyColumns throws, so a table wider than kMaxColumns (16) or a negative count never
    // yields a reader.
    if (columns_ < 0 || columns_ > kMaxColumns) tooManyColumns();
    if (Shell.DebugMode) {
        IOWriteLog(QString());
        IOWriteLog(QString());
        IOWriteLog(header);
    }
}

QString TableRows::message(const QString& stem) const {
    return stem + path_ + " on line " + NumberText(row_);
}

template <>
int16_t TableRows::item<int16_t>() {
    const int16_t value = input_.readInt16();
    echo_ << NumberText(int(value));
    return value;
}

template <>
float TableRows::item<float>() {
    const float value = input_.readFloat();
    echo_ << NumberText(value);
    return value;
}

template <>
double TableRows::item<double>() {
    const double value = input_.readDouble();
    echo_ << NumberText(value);
    return value;
}

template <>
QString TableRows::item<QString>() {
    QString value = input_.readText();
    echo_ << value;
    return value;
}

void TableRows::endRow() {
    // The trailing comment is consumed even outside debug mode, so the reader always ends a row
    // positioned at the next one.
    const QString comment = input_.readComment();
    if (!Shell.DebugMode) return;
    QString line;
    // Each value is padded on the left to 8 characters, so the values "1" and "2.5" give seven
    // blanks then "1", five blanks then "2.5".
    for (const QString& value : echo_) line += RightAligned(value, kEchoWidth);
    IOWriteLog(line + "  " + comment);
}

void TableRows::fail(const QString& text) const { ReportFailure(procedure_, text); }

void TableRows::tooManyColumns() const {
    throw RuntimeFailure("Too many columns (" + QString::number(columns_) + ") for the tables in " +
                         path_);
}
