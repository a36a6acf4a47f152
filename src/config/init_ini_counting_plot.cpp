// [Counting] default count times and [Plot] display defaults.

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

// Rows are read in the listed order. The five count times share the range 0.01 to 1000 and differ
// only in their defaults, from 0.5 for a quick scan to 10 for on-peak counting.
Section MakeCountingSection() {
    ConfigSettings& s = Settings;
    return {"Counting",
            {
                Real("OnPeakCountTime", &s.OnPeakCountTime, 10.0, Range(0.01, 1000),
                     "Default On Peak Count Time out of range in "),
                Real("OffPeakCountTime", &s.OffPeakCountTime, 5.0, Range(0.01, 1000),
                     "Default Off Peak Count Time out of range in "),
                Real("PeakingCountTime", &s.PeakingCountTime, 8.0, Range(0.01, 1000),
                     "Default Peaking Count Time out of range in "),
                Real("WavescanCountTime", &s.WavescanCountTime, 6.0, Range(0.01, 1000),
                     "Default Wavescan Count Time out of range in "),
                Real("QuickscanCountTime", &s.QuickscanCountTime, 0.5, Range(0.01, 1000),
                     "Default Quickscan Count Time out of range in "),
            }};
}

// Each of these two keys is range-checked on its own, and neither depends on a key read earlier.
Section MakePlotSection() {
    ConfigSettings& s = Settings;
    return {"Plot",
            {
                Real("MinimumKLMDisplay", &s.MinimumKLMDisplay, 0.5, Range(0.01, 10),
                     "Default Minimum KLM Display is out of range in "),
                Int("GraphType", &s.GraphType, 1, Range(0, 3),
                    "Default Graph Type is out of range in "),
            }};
}

}  // namespace

// Built once on the first call and then kept. Its rows point into the global Settings, so reading
// the section writes those fields directly.
const Section& CountingSection() {
    static const Section section = MakeCountingSection();
    return section;
}

// Same one-time construction as CountingSection.
const Section& PlotSection() {
    static const Section section = MakePlotSection();
    return section;
}
