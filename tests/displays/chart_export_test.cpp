/*
 * Checks the chart's text export: a header row, then one CRLF-ended row per point, with a time and
 * a count column for each series. Short runs are padded with zero rows up to 200 rows, and series
 * that were never started show zeros.
 */
#include "displays/chart_export.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

// Splits on LF and checks that each row ends in CR before cutting it off, so "a\r\nb\r\n" gives
// {"a", "b"}.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    EXPECT_TRUE(lines.last().isEmpty());  // the file ends with a line break
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

}  // namespace

TEST(ChartExport, ThreePointsOnTwoScalersGiveAHeaderAnd200Lines) {
    std::vector<ChartSeries> series(2);
    series[0].start();
    series[1].start();
    for (float c : {120.f, 98.f, 1234.5f}) series[0].append(c);
    for (float c : {7.f, 0.5f, 12.f}) series[1].append(c);
    const QList<QByteArray> lines = Lines(ChartExportText(series));
    // 201 rows is the header plus 200 rows: three points, then 197 rows of zeros.
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines[0], "  Time 1      Cps   Time 2      Cps ");
    EXPECT_EQ(lines[1], " 1.00000  120.000  1.00000  7.00000 ");
    EXPECT_EQ(lines[2], " 2.00000  98.0000  2.00000  .500000 ");
    EXPECT_EQ(lines[3], " 3.00000  1234.50  3.00000  12.0000 ");
    EXPECT_EQ(lines[4], " .000000  .000000  .000000  .000000 ");
    EXPECT_EQ(lines[200], lines[4]);
}

TEST(ChartExport, AnUnstartedGraphReadsZeroAndALongRunKeepsEveryPoint) {
    std::vector<ChartSeries> series(3);
    series[1].start();
    for (int i = 1; i <= 250; ++i) series[1].append(static_cast<float>(i * 10));
    // 250 points go past the 200-row minimum, so every point keeps its own row.
    EXPECT_EQ(ChartExportLineCount(series), 250);
    const QList<QByteArray> lines = Lines(ChartExportText(series));
    ASSERT_EQ(lines.size(), 251);
    EXPECT_EQ(lines[250], " .000000  .000000  250.000  2500.00  .000000  .000000 ");
}

TEST(ChartExport, NoStartedGraphMeansNoLines) {
    std::vector<ChartSeries> series(2);
    // When no series was started, the export has no rows at all.
    EXPECT_EQ(ChartExportLineCount(series), 0);
}
