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
