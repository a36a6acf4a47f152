/*
 * Builds the strip chart export as Latin-1 text: a title line, then numbered data lines with a
 * point number and counts for each scaler. The line count is the longest started series, at least
 * 200. Lines past a series' end are written as zeros. ChartCompletedLines gives the shortest
 * started series, so a growing file appends only lines that no later point can change.
 */
#include "displays/chart_export.h"

#include <algorithm>

#include "shell/number_format.h"

namespace {
// a started graph reports room for this many points, present or not
constexpr int64_t kGraphPoints = 200;
}  // namespace

int64_t ChartExportLineCount(std::span<const ChartSeries> series) {
    int64_t lines = 0;
    for (const ChartSeries& s : series)
        if (s.started()) lines = std::max({lines, kGraphPoints, s.size()});
    return lines;
}

QByteArray ChartExportHeader(size_t scalers) {
    QByteArray out;
    for (size_t j = 1; j <= scalers; ++j) {
        out += RightAligned("Time" + NumberText(static_cast<int>(j)), 8).toLatin1();
        out += ' ';
        out += RightAligned("Cps", 8).toLatin1();
        out += ' ';
    }
    out += "\r\n";
    return out;
}

void ChartAppendExportLine(QByteArray& out, std::span<const ChartSeries> series, int64_t line) {
    static const QByteArray zero = MiscAutoFormat(0.0f).toLatin1();
    for (const ChartSeries& s : series) {
        // An unstarted or shorter series still gets two zero fields, so every line keeps two
        // columns for each scaler.
        if (line <= s.size()) {
            out += MiscAutoFormat(static_cast<float>(line)).toLatin1();
            out += ' ';
            out += MiscAutoFormat(s.counts(line)).toLatin1();
            out += ' ';
        } else {
            out += zero;
            out += ' ';
            out += zero;
            out += ' ';
        }
    }
    out += "\r\n";
}

int64_t ChartCompletedLines(std::span<const ChartSeries> series) {
    // -1 marks "no started graph yet". For started sizes 120 and 80 the result is 80.
    int64_t lines = -1;
    for (const ChartSeries& s : series)
        if (s.started()) lines = lines < 0 ? s.size() : std::min(lines, s.size());
    return std::max<int64_t>(lines, 0);
}

QByteArray ChartExportText(std::span<const ChartSeries> series) {
    const int64_t lines = ChartExportLineCount(series);
    QByteArray out = ChartExportHeader(series.size());
    // The reservation is only a capacity estimate of about 18 bytes per scaler per line plus the
    // line ends; appending past it still works.
    out.reserve(static_cast<qsizetype>((lines + 1) * series.size() * 18 + 2 * lines + 2));
    for (int64_t i = 1; i <= lines; ++i) ChartAppendExportLine(out, series, i);
    return out;
}
