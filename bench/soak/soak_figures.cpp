/*
 * Turns the soak's raw measurements into figures and a verdict. ReadProcessMemory samples resident
 * memory from /proc/self/status. MemoryTrack fits memory growth against points held within each
 * chart stretch. SummarizeTicks reduces tick periods to percentiles, a histogram and late or
 * missed counts. CheckExport compares an exported chart file with the recorded series.
 * FormatSoakReport and SoakPassed both recompute the tick summary from the same SoakFigures, so
 * the report and the verdict always agree.
 */
#include "soak_figures.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "displays/chart_series.h"

// Values in the file are in kB. A line such as "VmRSS:   12345 kB" gives "12345" after the colon,
// which becomes 12,641,280 bytes. If the file cannot be opened, or a field is absent, that field
// keeps its default.
ProcessMemory ReadProcessMemory() {
    ProcessMemory m;
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kilobytes = [&line] {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong() *
                   1024;
        };
        if (line.startsWith("VmRSS:")) m.residentBytes = kilobytes();
        if (line.startsWith("VmHWM:")) m.peakResidentBytes = kilobytes();
    }
    return m;
}

// The first stretch, from sample 0 to the second start, is never judged, so start-up and
// first-window allocations are left out. For example, starts {0, 40, 90} over 120 samples give
// [40,90) and [90,120). With only one stretch, the first tenth of the samples is dropped instead:
// 50 samples give [5,50).
std::vector<std::pair<size_t, size_t>> MemoryTrack::judgedRanges() const {
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<size_t> starts = stretchStarts_;
    if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
    if (starts.size() < 2) {
        ranges.emplace_back(points_.size() / 10, points_.size());
    } else {
        for (size_t i = 1; i < starts.size(); ++i)
            ranges.emplace_back(starts[i], i + 1 < starts.size() ? starts[i + 1] : points_.size());
    }
    return ranges;
}

int64_t MemoryTrack::judgedPoints() const {
    int64_t total = 0;
    // Counts each range's spread of points held (max minus min), not its end value, because the
    // points fall back to zero when the chart restarts.
    for (const auto& [first, last] : judgedRanges()) {
        if (last <= first) continue;
        // Empty ranges are skipped above, so minmax_element always has at least one element here.
        const auto [low, high] = std::minmax_element(points_.begin() + static_cast<ptrdiff_t>(first),
                                                     points_.begin() + static_cast<ptrdiff_t>(last));
        total += *high - *low;
    }
    return total;
}

// Finds a pooled least-squares slope of resident bytes against points held. Each range is centred
// on its own means, so a jump in memory between stretches does not count as growth. Ranges with
// fewer than two samples add nothing. For example, points 0, 1000, 2000 with resident 0, 8000,
// 16000 give 8 bytes a point. If every x is equal, the result is 0.
double MemoryTrack::bytesPerPoint() const {
    double sxx = 0, sxy = 0;
    for (const auto& [first, last] : judgedRanges()) {
        if (last <= first + 1) continue;
        const double n = static_cast<double>(last - first);
        double sx = 0, sy = 0;
        for (size_t i = first; i < last; ++i) {
            sx += static_cast<double>(points_[i]);
            sy += static_cast<double>(resident_[i]);
        }
        const double mx = sx / n, my = sy / n;
        for (size_t i = first; i < last; ++i) {
            const double dx = static_cast<double>(points_[i]) - mx;
            sxx += dx * dx;
            sxy += dx * (static_cast<double>(resident_[i]) - my);
        }
    }
    return sxx > 0 ? sxy / sxx : 0;
}

TickSummary SummarizeTicks(const std::vector<double>& periods, double tickSeconds) {
    TickSummary s;
    s.histogram.assign(5, 0);
    s.count = static_cast<int64_t>(periods.size());
    if (periods.empty()) return s;
    std::vector<double> sorted = periods;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double q) {
        // Uses the nearest rank, ceil(q·n)−1. For n = 10, p50 is index 4 and p99 is index 9, the
        // maximum. The min guards against rounding past the end.
        const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size()))) - 1;
        return sorted[std::min(i, sorted.size() - 1)];
    };
    s.p50 = at(0.50);
    s.p99 = at(0.99);
    s.max = sorted.back();
    for (double p : periods) {
        const double r = p / tickSeconds;
        // Buckets are in units of the tick interval, and their order matches the labels
        // FormatSoakReport prints.
        const int bucket = r < 0.9 ? 0 : r < 1.1 ? 1 : r < 1.5 ? 2 : r < 2.5 ? 3 : 4;
        ++s.histogram[static_cast<size_t>(bucket)];
        if (r >= 1.1) ++s.late;
        // A period at 1.5 intervals or more counts round(r)−1 missed ticks. For example, 0.25 s at
        // a 0.1 s tick gives r = 2.5, which rounds to 3, so 2 missed; a period of exactly 1.5
        // gives 1.
        if (r >= 1.5) s.missed += static_cast<int64_t>(std::llround(r)) - 1;
    }
    return s;
}

QString CheckExport(const QByteArray& exportText, const std::vector<const ChartSeries*>& series) {
    // The first line is a header, so data line i is lines[i]. A trailing newline's empty piece is
    // dropped before counting.
    QList<QByteArray> lines = exportText.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return "the export is empty";
    int64_t longest = 0;
    for (const ChartSeries* s : series)
        if (s->started()) longest = std::max(longest, s->size());
    const int64_t dataLines = static_cast<int64_t>(lines.size()) - 1;
    if (dataLines < longest)
        return QString("the export has %1 data lines for %2 points").arg(dataLines).arg(longest);
    // Only checks up to the longest started series. Columns of a series that has not started, or
    // that is shorter than line i, are not read on that line.
    for (int64_t i = 1; i <= longest; ++i) {
        const QList<QByteArray> fields =
            lines[static_cast<qsizetype>(i)].trimmed().simplified().split(' ');
        // Every line must still carry an x/y pair for every series, including series with no point
        // on it.
        if (fields.size() != static_cast<qsizetype>(2 * series.size()))
            return QString("export line %1 has %2 fields").arg(i + 1).arg(fields.size());
        for (size_t j = 0; j < series.size(); ++j) {
            const ChartSeries& s = *series[j];
            if (!s.started() || i > s.size()) continue;
            const double x = fields[static_cast<qsizetype>(2 * j)].toDouble();
            const double y = fields[static_cast<qsizetype>(2 * j + 1)].toDouble();
            const double want = s.counts(i);
            // the export prints at least six significant digits
            if (x != static_cast<double>(i) ||
                std::fabs(y - want) > 1e-5 * std::max(1.0, std::fabs(want)))
                return QString("export line %1 scaler %2 reads %3 %4, recorded point %5 is %6")
                    .arg(i + 1)
                    .arg(j + 1)
                    .arg(x)
                    .arg(y)
                    .arg(i)
                    .arg(want);
        }
    }
    return {};
}

namespace {

int64_t TotalPoints(const SoakFigures& f) {
    int64_t total = 0;
    for (int64_t n : f.pointsPerScaler) total += n;
    return total;
}

// With no points this returns 0, which leaves SoakPassed with its 8-byte floor.
double SeriesBytesPerPoint(const SoakFigures& f) {
    return f.pointsInSeries > 0
               ? static_cast<double>(f.seriesBytes) / static_cast<double>(f.pointsInSeries)
               : 0;
}

// Below this a run cannot tell a leak from a one-off allocation (a font's
// glyphs drawn for the first time, a cache filled by the second rate meter):
// a two-minute run records a few thousand points, so a 50 KiB cache alone
// looks like 20 bytes a point there, and like nothing over hours.
constexpr double kUnresolvedGrowth = 256.0 * 1024;

// The first start comes before the caches of the windows and the move engine
// settle, so the growth is counted from the second.
constexpr int64_t kAllowedStartGrowth = 4 * 1024 * 1024;
// Compares the last start with the second. With fewer than three starts it returns 0, so the start
// check cannot fail.
int64_t GrowthBetweenChartStarts(const SoakFigures& f) {
    const auto& r = f.residentAtChartStarts;
    return r.size() < 3 ? 0 : r.back() - r[1];
}

double Mib(int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

}  // namespace

QString FormatSoakReport(const SoakFigures& f) {
    const TickSummary t = SummarizeTicks(f.ticks.periods(), f.tickSeconds);
    const double ms = 1000.0;
    QString r;
    r += QString("soak: %1 minutes, real-time interval %2 ms, strip chart at 0.1 s on %3 scalers\n")
             .arg(f.minutes, 0, 'f', 1)
             .arg(f.tickSeconds * ms, 0, 'f', 0)
             .arg(f.pointsPerScaler.size());
    r += QString("chart ticks: %1, period p50 %2 ms, p99 %3 ms, max %4 ms\n")
             .arg(t.count)
             .arg(t.p50 * ms, 0, 'f', 1)
             .arg(t.p99 * ms, 0, 'f', 1)
             .arg(t.max * ms, 0, 'f', 1);
    r += QString("late ticks (> 110 %): %1, missed ticks: %2\n").arg(t.late).arg(t.missed);
    const char* const buckets[] = {"< 0.9", "0.9-1.1", "1.1-1.5", "1.5-2.5", ">= 2.5"};
    r += "tick period histogram (in intervals):\n";
    for (size_t i = 0; i < t.histogram.size(); ++i)
        r += QString("  %1  %2\n").arg(buckets[i], 8).arg(t.histogram[i], 9);
    QString perScaler;
    for (int64_t n : f.pointsPerScaler) perScaler += QString::number(n) + " ";
    r += QString("points recorded: %1 (per scaler: %2)\n")
             .arg(TotalPoints(f))
             .arg(perScaler.trimmed());
    r += QString("memory: peak RSS %1 MiB, RSS %2 -> %3 MiB over %4 samples\n")
             .arg(static_cast<double>(f.memory.peak()) / 1048576.0, 0, 'f', 1)
             .arg(static_cast<double>(f.memory.firstResident()) / 1048576.0, 0, 'f', 1)
             .arg(static_cast<double>(f.memory.lastResident()) / 1048576.0, 0, 'f', 1)
             .arg(f.memory.samples());
    // The KiB figure is the fitted slope multiplied by the judged points, which is the same
    // product SoakPassed tests against 256 KiB.
    r += QString("memory growth: %1 bytes per recorded point (%2 KiB over the %3 points judged); "
                 "the series hold %4 bytes per point\n")
             .arg(f.memory.bytesPerPoint(), 0, 'f', 2)
             .arg(f.memory.bytesPerPoint() * static_cast<double>(f.memory.judgedPoints()) / 1024, 0,
                  'f', 1)
             .arg(f.memory.judgedPoints())
             .arg(SeriesBytesPerPoint(f), 0, 'f', 2);
    // The second start is listed because growth is judged from it.
    if (f.residentAtChartStarts.size() >= 2)
        r += QString("RSS at the chart's starts: %1 MiB at the second, %2 MiB at the last of %3\n")
                 .arg(Mib(f.residentAtChartStarts[1]), 0, 'f', 1)
                 .arg(Mib(f.residentAtChartStarts.back()), 0, 'f', 1)
                 .arg(f.residentAtChartStarts.size());
    double longestMove = 0;
    for (double s : f.moveSeconds) longestMove = std::max(longestMove, s);
    r += QString("moves through the move window: %1, %2 failed or did not arrive; longest %3 s\n")
             .arg(f.moves)
             .arg(f.moveFailures)
             .arg(longestMove, 0, 'f', 1);
    r += QString("rate meter opened %1 times, %2 failed to open; chart step failures: %3\n")
             .arg(f.rateMeterOpenings)
             .arg(f.rateMeterFailures)
             .arg(f.failures);
    r += "export: " + (f.exportProblem.isEmpty() ? QString("holds every point") : f.exportProblem) +
         "\n";
    r += QString("result: %1\n").arg(SoakPassed(f) ? "PASS" : "FAIL");
    return r;
}

// Ticks pass when p99 is within 10 % of the interval, which is 0.09–0.11 s at 0.1 s. Memory passes
// when the slope is at most max(8, twice the series' own bytes a point), or when the slope times
// the judged points stays within 256 KiB. For example, 40 bytes over 5000 points is 200,000 bytes,
// so it passes. On top of that, RSS between the second and last chart starts must not grow by more
// than 4 MiB.
bool SoakPassed(const SoakFigures& f) {
    const TickSummary t = SummarizeTicks(f.ticks.periods(), f.tickSeconds);
    const bool ticksOk = t.count > 0 && std::fabs(t.p99 - f.tickSeconds) <= 0.1 * f.tickSeconds;
    const double allowed = std::max(8.0, 2.0 * SeriesBytesPerPoint(f));
    const double growth = f.memory.bytesPerPoint();
    const bool growthOk = growth <= allowed ||
                          growth * static_cast<double>(f.memory.judgedPoints()) <= kUnresolvedGrowth;
    const bool memoryOk = growthOk && GrowthBetweenChartStarts(f) <= kAllowedStartGrowth;
    return ticksOk && memoryOk && TotalPoints(f) > 0 && f.failures == 0 &&
           f.rateMeterFailures == 0 && f.moveFailures == 0 && f.exportProblem.isEmpty();
}
