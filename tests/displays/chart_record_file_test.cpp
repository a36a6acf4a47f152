// The export file of an unattended recording, grown line by line.

#include "displays/chart_record_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <cstring>

#include "displays/chart_export.h"
#include "test_support.h"

namespace {

// A run in which scaler 1 is a point ahead of scaler 2 and scaler 3 was never
// started (unticked), as happens between two count ticks.
struct Recording {
    std::array<ChartSeries, 3> series;
    Recording() {
        series[0].start();
        series[1].start();
    }
    void point(int scaler, float counts) { series[size_t(scaler - 1)].append(counts); }
};

}  // namespace

TEST(ChartRecordFile, GrowsByTheLinesEveryGraphHasReachedAndEndsAsTheExport) {
    QTemporaryDir folder;
    const QString path = folder.filePath("run.dat");
    Recording run;
    ChartRecordFile file;
    ASSERT_TRUE(file.open(path, run.series.size()));
    const QByteArray header =
        "  Time 1      Cps   Time 2      Cps   Time 3      Cps \r\n";
    EXPECT_EQ(ReadFile(path).toStdString(), header.toStdString());

    run.point(1, 1200.5f);
    ASSERT_TRUE(file.append(run.series));
    EXPECT_EQ(file.linesWritten(), 0) << "scaler 2 has not reached line 1 yet";

    run.point(2, 330.0f);
    run.point(1, 1210.0f);
    ASSERT_TRUE(file.append(run.series));
    EXPECT_EQ(file.linesWritten(), 1);
    // scaler 3 was never started: zeros in its columns
    EXPECT_EQ(ReadFile(path).toStdString(),
              (header + " 1.00000  1200.50  1.00000  330.000  .000000  .000000 \r\n").toStdString());

    for (int i = 0; i < 250; ++i) {
        run.point(2, 340.0f + i);
        run.point(1, 1220.0f + i);
        ASSERT_TRUE(file.append(run.series));
    }
    EXPECT_EQ(file.linesWritten(), 251);
    // every line written is the export's own line, and stays as it was
    const QByteArray whole = ChartExportText(run.series);
    EXPECT_TRUE(whole.startsWith(ReadFile(path)));
    EXPECT_EQ(ReadFile(path).count("\r\n"), 252);
}

TEST(ChartRecordFile, CompletedLinesFollowTheSlowestStartedGraph) {
    Recording run;
    EXPECT_EQ(ChartCompletedLines(run.series), 0);
    run.point(1, 1.0f);
    run.point(1, 2.0f);
    run.point(2, 3.0f);
    EXPECT_EQ(ChartCompletedLines(run.series), 1);
    std::array<ChartSeries, 2> none;
    EXPECT_EQ(ChartCompletedLines(none), 0);
}

TEST(ChartRecordFile, AFileThatCannotBeWrittenSaysWhich) {
    QTemporaryDir folder;
    ChartRecordFile file;
    EXPECT_FALSE(file.open(folder.filePath("no-such-folder/run.dat"), 2));
    EXPECT_TRUE(file.error().startsWith("Cannot write " + folder.filePath("no-such-folder/run.dat")))
        << qPrintable(file.error());

    // a full disk part-way through a line: the system's reason, and the file
    // ends with its last complete line
    const QString path = folder.filePath("run.dat");
    const QString fileTooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    Recording run;
    ASSERT_TRUE(file.open(path, 3));
    run.point(1, 1.0f);
    run.point(2, 2.0f);
    run.point(1, 3.0f);
    run.point(2, 4.0f);
    const qsizetype header = ChartExportHeader(3).size();
    {
        FileSizeLimit limit(header + 4);
        EXPECT_FALSE(file.append(run.series));
    }
    EXPECT_EQ(file.error(), "Cannot write " + path + ": " + fileTooLarge);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(ReadFile(path), ChartExportHeader(3));
    EXPECT_EQ(file.linesWritten(), 0);

    // the same while the file is completed at the end of the run: the lines
    // that fit stay whole, and none is cut
    ASSERT_TRUE(file.open(path, 3));
    ASSERT_TRUE(file.append(run.series));
    const QByteArray whole = ChartExportText(run.series);
    qsizetype fiveLines = header;
    for (int i = 0; i < 5; ++i) fiveLines = whole.indexOf("\r\n", fiveLines) + 2;
    {
        FileSizeLimit limit(fiveLines + 10);
        EXPECT_FALSE(file.finish(run.series));
    }
    EXPECT_EQ(file.error(), "Cannot write " + path + ": " + fileTooLarge);
    EXPECT_EQ(ReadFile(path), whole.left(fiveLines));
    EXPECT_EQ(file.linesWritten(), 5);

    // a full disk: the system's reason
    EXPECT_FALSE(file.open("/dev/full", 3));
    EXPECT_EQ(file.error(),
              "Cannot write /dev/full: " + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_FALSE(file.isOpen());

    // and with room, the file ends as Export Data writes it
    ASSERT_TRUE(file.open(path, 3));
    ASSERT_TRUE(file.append(run.series));
    ASSERT_TRUE(file.finish(run.series)) << qPrintable(file.error());
    EXPECT_EQ(ReadFile(path), whole);
    EXPECT_FALSE(file.isOpen());
}
