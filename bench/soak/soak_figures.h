#pragma once
// The figures of a soak run and their report: the tick period, the memory
// and the check of the export against the recorded series.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

class ChartSeries;

// The times of the ticks that ran the chart; the periods are their differences.
class TickRecorder {
  public:
    void tick(double seconds) {
        if (last_ >= 0) periods_.push_back(seconds - last_);
        last_ = seconds;
    }
    // The chart was stopped: the next tick starts a new run of periods.
    void pause() { last_ = -1; }
    const std::vector<double>& periods() const { return periods_; }

  private:
    double last_ = -1;
    std::vector<double> periods_;
};

struct ProcessMemory {
    int64_t residentBytes = 0;
    int64_t peakResidentBytes = 0;
};
// VmRSS and VmHWM of this process (zero when /proc cannot be read).
ProcessMemory ReadProcessMemory();

// Resident memory against the points held, sampled through the run. The run
// is made of stretches (the chart is stopped for a move and started again,
// its points held going back to zero); the growth per point is judged within
// each stretch, never across a restart.
class MemoryTrack {
  public:
    // The chart starts (again): the samples from here on are a new stretch.
    void startStretch() { stretchStarts_.push_back(points_.size()); }
    void sample(int64_t points, const ProcessMemory& m) {
        points_.push_back(points);
        resident_.push_back(m.residentBytes);
        if (m.peakResidentBytes > peak_) peak_ = m.peakResidentBytes;
    }
    int64_t peak() const { return peak_; }
    size_t samples() const { return points_.size(); }
    // The least-squares slope of resident bytes over points held, pooled
    // within the stretches from the second on: the first holds the start-up's
    // own allocations (windows, caches, the log), which are no leak. A run of
    // one stretch is judged after its first tenth.
    double bytesPerPoint() const;
    // The points recorded within the judged stretches: with bytesPerPoint()
    // it gives the growth those stretches show.
    int64_t judgedPoints() const;
    int64_t firstResident() const { return resident_.empty() ? 0 : resident_.front(); }
    int64_t lastResident() const { return resident_.empty() ? 0 : resident_.back(); }

  private:
    // the sample ranges judged, [first, last)
    std::vector<std::pair<size_t, size_t>> judgedRanges() const;
    std::vector<int64_t> points_;
    std::vector<int64_t> resident_;
    std::vector<size_t> stretchStarts_;
    int64_t peak_ = 0;
};

struct TickSummary {
    int64_t count = 0;
    double p50 = 0, p99 = 0, max = 0;
    // a tick later than 10 % past the interval; a missed tick is an interval
    // that passed without one (a gap of 1.5 intervals or more misses one)
    int64_t late = 0;
    int64_t missed = 0;
    // counts per bucket, bounds in intervals: <0.9, 0.9-1.1, 1.1-1.5, 1.5-2.5, >=2.5
    std::vector<int64_t> histogram;
};
TickSummary SummarizeTicks(const std::vector<double>& periods, double tickSeconds);

// Every point of every started series is in the export, in order, with its
// ordinal and its counts; an empty text when it holds, else what is wrong.
QString CheckExport(const QByteArray& exportText, const std::vector<const ChartSeries*>& series);

struct SoakFigures {
    double minutes = 0;
    double tickSeconds = 0.1;
    TickRecorder ticks;
    MemoryTrack memory;
    std::vector<int64_t> pointsPerScaler;
    // what the series held when last measured, and the points they held then
    size_t seriesBytes = 0;
    int64_t pointsInSeries = 0;
    // resident memory each time the chart started (after every move)
    std::vector<int64_t> residentAtChartStarts;
    int moves = 0;
    int moveFailures = 0;
    std::vector<double> moveSeconds;
    int failures = 0;
    int rateMeterOpenings = 0;
    int rateMeterFailures = 0;
    QString exportProblem;
};

QString FormatSoakReport(const SoakFigures& f);
// p99 of the tick period within 10 % of the interval, memory growth per point
// no more than twice the series' own cost (or, in a run too short to tell a
// leak from a one-off cache, the whole growth judged under 256 KiB), resident memory at the chart's
// later starts within a few MiB of the second (no leak per move or per
// stretch), no failure, every move arrived, the export complete.
bool SoakPassed(const SoakFigures& f);
