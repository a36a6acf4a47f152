#pragma once
// The points of one strip chart graph. A recorder must not lose points, so a
// series keeps every point of the run however long it gets; the graph only
// draws the visible slice. A point's x value is its ordinal (1, 2, 3, ...),
// so only the counts are stored: 4 bytes a point.

#include <cstdint>
#include <vector>

class ChartSeries {
  public:
    void clear() {
        counts_.clear();
        started_ = false;
    }
    // Start: the graph is cleared and takes part in the export.
    void start() {
        counts_.clear();
        started_ = true;
    }
    void append(float counts) { counts_.push_back(counts); }

    bool started() const { return started_; }
    int64_t size() const { return static_cast<int64_t>(counts_.size()); }
    // point k = 1..size()
    float counts(int64_t k) const { return counts_[static_cast<size_t>(k - 1)]; }
    size_t bytesHeld() const { return counts_.capacity() * sizeof(float); }

  private:
    std::vector<float> counts_;
    bool started_ = false;
};

// The visible x range of a graph: the newest `visiblePoints` ending at
// `rightEdge`, never left of point 1.
struct ChartAxisRange {
    int64_t left = 1;
    int64_t right = 20;
};

inline ChartAxisRange ChartRangeEndingAt(int64_t rightEdge, int visiblePoints) {
    ChartAxisRange r;
    r.right = rightEdge;
    r.left = rightEdge - (visiblePoints - 1);
    if (r.left < 1) r.left = 1;
    return r;
}
