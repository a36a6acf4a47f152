#include "displays/chart_record_file.h"

#include "displays/chart_export.h"

bool ChartRecordFile::open(const QString& path, size_t scalers) {
    file_.close();
    file_.setFileName(path);
    written_ = 0;
    error_.clear();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail();
    const QByteArray header = ChartExportHeader(scalers);
    if (file_.write(header) != header.size() || !file_.flush()) return fail();
    return true;
}

bool ChartRecordFile::append(std::span<const ChartSeries> series) {
    if (!file_.isOpen()) return true;
    const int64_t completed = ChartCompletedLines(series);
    if (completed <= written_) return true;
    QByteArray lines;
    for (int64_t line = written_ + 1; line <= completed; ++line)
        ChartAppendExportLine(lines, series, line);
    // flush() hands the lines to the system: they survive the end of this
    // process, however it ends
    if (file_.write(lines) != lines.size() || !file_.flush()) return fail();
    written_ = completed;
    return true;
}

bool ChartRecordFile::fail() {
    error_ = "Cannot write " + file_.fileName() + ": " + file_.errorString();
    file_.close();
    return false;
}
