// [PHA]: the pulse-height-analyser boards, four device groups alike.

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

// Only the DCX interface opens the boards (IsDcx), so only it reads their
// device names and sizes.
struct PHAGroup {
    QString key;    // "Hardware", "GainBias", ...
    QString label;  // as the messages name it
    QString defaultDeviceName;
    // These addresses point into Settings. The rows built from them write there, and their
    // conditions read back from there.
    bool* present;
    int16_t* type;
    QString* deviceName;
    int16_t* numberOfBoards;
    int16_t* numberOfChannels;
    // Decides whether the board and channel counts are checked. It is called during reading, after
    // this group's Present row has been stored, because that row comes first in the group.
    Condition isPresent;
};

// Appends five rows per group. Keys are "PHA" + key + a suffix, such as
// "PHAGainBiasNumberofBoards", and messages name the group by label, such as "PHA Gain/Bias".
void AddGroup(std::vector<Step>& steps, const PHAGroup& g) {
    const QString prefix = "PHA" + g.key;
    const QString label = "PHA " + g.label;
    steps.push_back(Bool(prefix + "Present", g.present, false));
    steps.push_back(
        Int(prefix + "Type", g.type, 0, Range(0, 1), label + " Type is out of range in "));
    steps.push_back(Text(prefix + "DeviceName", g.deviceName, g.defaultDeviceName, AtMost(128),
                         label + " device name is too long in ")
                        .ends()
                        .readWhen(IsDcx));
    // The default 0 lies outside 1 to 8. So on a DCX interface, a present group with no board
    // count ends the reading. For an absent group, any value is stored unchecked.
    steps.push_back(Int(prefix + "NumberofBoards", g.numberOfBoards, 0, Range(1, 8),
                        label + " Number of Boards is out of range in ")
                        .ends()
                        .readWhen(IsDcx)
                        .testWhen(g.isPresent));
    steps.push_back(Int(prefix + "NumberofChannels", g.numberOfChannels, 0, OneOf({8, 16}),
                        label + " Number of Channels is out of range (must be 8 or 16) in ")
                        .ends()
                        .readWhen(IsDcx)
                        .testWhen(g.isPresent));
}

// The four groups give twenty rows in the order listed, followed by the count time and intervals
// rows.
Section MakePHASection() {
    ConfigSettings& s = Settings;
    // Each condition is a lambda without captures, so it converts to the plain function pointer
    // that Condition needs. It reads Settings when it is called, not when the table is built.
    const PHAGroup groups[] = {
        {"Hardware", "Hardware", "IOMapper1", &s.PHAHardwarePresent, &s.PHAHardwareType,
         &s.PHAHardwareDeviceName, &s.PHAHardwareNumberofBoards, &s.PHAHardwareNumberofChannels,
         [] { return Settings.PHAHardwarePresent; }},
        {"GainBias", "Gain/Bias", "IOMapper2", &s.PHAGainBiasPresent, &s.PHAGainBiasType,
         &s.PHAGainBiasDeviceName, &s.PHAGainBiasNumberofBoards, &s.PHAGainBiasNumberofChannels,
         [] { return Settings.PHAGainBiasPresent; }},
        {"InteDiff", "InteDiff", "IOMapper3", &s.PHAInteDiffPresent, &s.PHAInteDiffType,
         &s.PHAInteDiffDeviceName, &s.PHAInteDiffNumberofBoards, &s.PHAInteDiffNumberofChannels,
         [] { return Settings.PHAInteDiffPresent; }},
        {"Deadtime", "Deadtime", "IOMapper4", &s.PHADeadtimePresent, &s.PHADeadtimeType,
         &s.PHADeadtimeDeviceName, &s.PHADeadtimeNumberofBoards, &s.PHADeadtimeNumberofChannels,
         [] { return Settings.PHADeadtimePresent; }},
    };
    Section section{"PHA", {}};
    for (const PHAGroup& group : groups) AddGroup(section.steps, group);
    section.steps.push_back(Real("PHACountTime", &s.PHACountTime, 0.5, Range(0.1, 1000),
                                 "Default PHA Count Time out of range in "));
    section.steps.push_back(Int("PHAIntervals", &s.PHAIntervals, 20, Range(5, 500),
                                "PHA Intervals is out of range (must be between 5 and 500) in "));
    return section;
}

}  // namespace

// Built once on the first call; the rows keep pointing at the same Settings fields.
const Section& PHASection() {
    static const Section section = MakePHASection();
    return section;
}
