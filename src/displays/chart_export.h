#pragma once
// The strip chart export file: a header of "Time n" / "Cps" column titles and
// one line per point with every scaler's x and y value, CR LF line ends.

#include <QByteArray>
#include <span>

#include "displays/chart_series.h"

// The number of data lines: for every started graph the larger of 200 and the
// points it holds (an unstarted graph holds none), the most of them.
int64_t ChartExportLineCount(std::span<const ChartSeries> series);

// The whole file. `series` is indexed from 0 (scaler 1 first).
QByteArray ChartExportText(std::span<const ChartSeries> series);

// The parts of the file, for a file that grows while a run goes on: the title
// line for `scalers` scalers, and data line `line` (1-based) appended to
// `out`, both with their CR LF.
QByteArray ChartExportHeader(size_t scalers);
void ChartAppendExportLine(QByteArray& out, std::span<const ChartSeries> series, int64_t line);

// The lines every started graph has reached: the lines that no later point
// can change. 0 while no graph is started.
int64_t ChartCompletedLines(std::span<const ChartSeries> series);
