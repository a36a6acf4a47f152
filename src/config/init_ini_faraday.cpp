// [Faraday]: the Faraday cup, its timing and the stage position where the
// stage reaches it.

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

// The DCX motion-controller interface (IsDcx) counts the cup current on a
// counter channel, hence its larger defaults.
double FaradayCountTimeDefault() { return IsDcx() ? 5.0 : 1.0; }
// With DCX the minimum counts default is ten times larger, 1.0 against 0.1. In the same way, the
// count time default is five times larger, 5.0 against 1.0.
double MinimumFaradayCountsDefault() { return IsDcx() ? 1.0 : 0.1; }
// Only DCX with CounterTimerType 0 gets 100. CounterTimerType comes from [Hardware], which InitINI
// reads before [Faraday], so it is already set when this runs.
double CountsToCurrentFactorDefault() {
    return IsDcx() && Settings.CounterTimerType == 0 ? 100.0 : 1.0;
}

// On the first InitINI the section is built while the section list is assembled, before [Hardware]
// is read. For that reason the three DCX-dependent defaults are given to defaultFrom as functions,
// not as values.
Section MakeFaradaySection() {
    ConfigSettings& s = Settings;
    // Element 0 is never written, and position[6] needs an array of at least seven elements.
    float* position = s.FaradayStagePositions;  // X, Y, Z, W, T, R at 1..6
    // Each Present flag precedes its type or position keys, but those keys are read whatever the
    // flag says. Of the six stage positions, only T (0 to 90) and R (0 to 360) are range-checked
    // here.
    return {"Faraday",
            {
                Bool("FaradayCupPresent", &s.FaradayCupPresent, false),
                Int("FaradayCupType", &s.FaradayCupType, 0, Range(0, 1),
                    "Faraday Cup Type is out of range in "),
                Real("FaradayCountTime", &s.FaradayCountTime, 1.0, Range(0.1, 1000),
                     "Faraday Count Time out of range in ")
                    .defaultFrom(FaradayCountTimeDefault),
                Real("FaradayWaitInTime", &s.FaradayWaitInTime, 0.5, Range(0, 100),
                     "Faraday Wait In Time out of range in "),
                Real("FaradayWaitOutTime", &s.FaradayWaitOutTime, 0.5, Range(0, 100),
                     "Faraday Wait Out Time out of range in "),
                Bool("DefaultBlankBeamFlag", &s.DefaultBlankBeamFlag, true),
                Bool("AbsorbedCurrentPresent", &s.AbsorbedCurrentPresent, false),
                Int("AbsorbedCurrentType", &s.AbsorbedCurrentType, 0, Range(0, 1),
                    "Absorbed Current Type is out of range in "),
                Real("MinimumFaradayCounts", &s.MinimumFaradayCounts, 0.1, Range(0.001, 1000),
                     "Minimum Faraday Counts out of range in ")
                    .defaultFrom(MinimumFaradayCountsDefault),
                Real("FaradayCountsToCurrentFactor", &s.FaradayCountsToCurrentFactor, 1.0,
                     Range(1, 100000), "Faraday Counts To Current Factor out of range in ")
                    .defaultFrom(CountsToCurrentFactorDefault),
                Real("FaradayBeamCurrentSafeThreshold", &s.FaradayBeamCurrentSafeThreshold, 500.0,
                     Range(1, 10000), "Faraday Beam Current Safe Threshold out of range in "),
                Bool("FaradayStagePresent", &s.FaradayStagePresent, false),
                // X..W are checked against the motor limits once the motor table is loaded
                Real("FaradayStagePositionsX", &position[1], 0.0),
                Real("FaradayStagePositionsY", &position[2], 0.0),
                Real("FaradayStagePositionsZ", &position[3], 0.0),
                Real("FaradayStagePositionsW", &position[4], 0.0),
                Real("FaradayStagePositionsT", &position[5], 0.0, Range(0, 90),
                     "Faraday Cup T (tilt) Stage Position out of range in ")
                    .ends(),
                Real("FaradayStagePositionsR", &position[6], 0.0, Range(0, 360),
                     "Faraday Cup R (rotation) Stage Position out of range in ")
                    .ends(),
            }};
}

}  // namespace

// Built once on the first call, and later calls, such as a second InitINI, reuse the same rows.
const Section& FaradaySection() {
    static const Section section = MakeFaradaySection();
    return section;
}
