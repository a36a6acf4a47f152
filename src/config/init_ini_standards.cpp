// [Standards]: standard acquisition defaults, the stage map pictures with the
// stage coordinates of their edges, and the standard position texts.

#include <QFileInfo>

#include "config/file_lookup.h"
#include "config/init_ini.h"
#include "config/init_ini_rows.h"
#include "config/settings.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

using namespace ini;

namespace {

// Empties every slot, from 0 to MaxStageBitMaps, so slots beyond the count read now are left empty
// and zero.
void ClearStageMaps() {
    ConfigSettings& s = Settings;
    for (int i = 0; i <= ConfigSettings::MaxStageBitMaps; ++i) {
        s.StageBitMapFile[i].clear();
        s.StageBitMapXmin[i] = s.StageBitMapXmax[i] = 0.0f;
        s.StageBitMapYmin[i] = s.StageBitMapYmax[i] = 0.0f;
    }
}

// Each picture must be a metafile named without a folder and present in the
// program folder; the stored name is the one found there.
bool CheckStageMapFile(Reading& reading, int map) {
    const QString& name = Settings.StageBitMapFile[map];
    const QString& path = reading.path();
    // The extension test is a case-insensitive substring search, so "map.wmf" passes, as does any
    // name that contains ".WMF".
    if (!name.contains(QStringLiteral(".WMF"), Qt::CaseInsensitive)) {
        reading.end("Stage Bit Map File " + name + " in " + path +
                    " is not a Windows MetaFile (.WMF)");
        return false;
    }
    if (name.contains(u'\\') || name.contains(u'/')) {
        reading.end("Stage Bit Map File string " + name + " in " + path +
                    ", specifies a full path. Please move the file to the " +
                    Settings.ApplicationDirectory +
                    " directory and edit the INI entry so that only the actual file name is "
                    "specified.");
        return false;
    }
    const QString found = FindFileInFolder(Settings.ApplicationDirectory, name);
    if (found.isEmpty()) {
        reading.end("Stage Bit Map File " + name + " in " + path + " was not found");
        return false;
    }
    Settings.StageBitMapFile[map] = QFileInfo(found).fileName();
    return true;
}

void ReadStageMaps(Reading& reading) {
    ConfigSettings& s = Settings;
    ClearStageMaps();
    // The count was read and range-checked by the row just before this rule. A count of 0 leaves
    // every map cleared and reads none of the map keys.
    const int count = s.StageBitMapCount;
    if (count <= 0) return;

    const QString files = reading.readText("StageBitMapFile", "");
    if (files.trimmed().isEmpty()) {
        reading.end("Stage Bit Map File string is empty in " + reading.path());
        return;
    }
    // Names go into slots 1 to count. If there are fewer names than count, the later slots stay
    // empty, and the metafile check then ends the reading on the first empty one.
    InitParseStringToString(files, count, s.StageBitMapFile);
    if (Shell.ErrorFlag) return;
    for (int map = 1; map <= count; ++map)
        if (!CheckStageMapFile(reading, map)) return;

    const std::pair<const char*, float*> edges[] = {{"StageBitMapXmin", s.StageBitMapXmin},
                                                    {"StageBitMapXmax", s.StageBitMapXmax},
                                                    {"StageBitMapYmin", s.StageBitMapYmin},
                                                    {"StageBitMapYmax", s.StageBitMapYmax}};
    for (const auto& [key, values] : edges) {
        // A missing key yields "0.0", which sets only map 1's edge to 0. The other maps keep the
        // cleared 0, so a missing pair of edge keys makes min equal max for every map.
        const QString text = reading.readText(key, "0.0");
        if (text.isEmpty()) continue;  // an empty list: every edge 0
        InitParseStringToReal(text, count, std::span(values, ConfigSettings::MaxStageBitMaps + 1));
        if (Shell.ErrorFlag) return;
    }

    // Example: if both X lists give only one value and count is 2, map 2 has Xmin 0 and Xmax 0,
    // and the reading ends naming map 2 and its file.
    for (int map = 1; map <= count; ++map) {
        if (s.StageBitMapXmin[map] == s.StageBitMapXmax[map] ||
            s.StageBitMapYmin[map] == s.StageBitMapYmax[map]) {
            reading.end("Stage Bit Map " + NumberText(map) +
                        " X or Y min and max values are equal for " + s.StageBitMapFile[map] +
                        " in " + reading.path());
            return;
        }
    }
}

// The map rule comes right after StageBitMapCount, so it sees the count just stored and already
// range-checked.
Section MakeStandardsSection() {
    ConfigSettings& s = Settings;
    Section section{
        "Standards",
        {
            Int("IncrementXForAdditionalPoints", &s.IncrementXForAdditionalPoints, 0, Range(0, 100),
                "Increment X For Additional Points is out of range in "),
            Int("IncrementYForReStandardizations", &s.IncrementYForReStandardizations, 0,
                Range(0, 100), "Increment Y For Re-Standardizations is out of range in "),
            Int("StandardPointsToAcquire", &s.StandardPointsToAcquire, 5, Range(0, 50),
                "Standard Points To Acquire is out of range in "),
            Int("StageBitMapCount", &s.StageBitMapCount, 0,
                Range(0, ConfigSettings::MaxStageBitMaps),
                "Stage Bit Map Count is out of range in "),
            ReadStageMaps,
        }};
    // Position keys are "1STDPOS", "2STDPOS" and so on, stored from index 1 and read without any
    // check.
    for (int i = 1; i <= ConfigSettings::MaxStandardPositionKeys; ++i)
        section.steps.push_back(Text(QString::number(i) + "STDPOS", &s.STDPOS[i], ""));
    return section;
}

}  // namespace

const Section& StandardsSection() {
    static const Section section = MakeStandardsSection();
    return section;
}
