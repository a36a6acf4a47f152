#include "config/init_data.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "config/init_files.h"
#include "config/reference_tables.h"
#include "config/settings.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"

namespace {

// Opens `path`, reads it with `reader` and closes it; false when that failed.
// A file that cannot be opened is a run-time failure of InitData.
bool LoadTable(const QString& path, void (*reader)(FreeFormatReader&)) {
    FreeFormatReader input = FreeFormatReader::fromFile(path);
    reader(input);
    return !Shell.ErrorFlag;
}

// Writes the default file at `path` with `writer` when there is no file
// there. The file appears only once it is complete, so a failed write never
// leaves a half file behind for the next start to trip over.
bool CreateWhenMissing(const QString& path, void (*writer)(QIODevice&)) {
    if (QFileInfo::exists(path)) return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RuntimeFailure("Unable to create " + path + ": " + file.errorString());
    writer(file);
    if (Shell.ErrorFlag) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) throw RuntimeFailure("Unable to write " + path + ": " + file.errorString());
    return true;
}

}  // namespace

void InitDataCheckFaradayStagePosition() {
    RunProcedure("InitData", [] {
        const struct {
            const char* axis;
            int motor;
        } axes[] = {{"X", Settings.XMotor},
                    {"Y", Settings.YMotor},
                    {"Z", Settings.ZMotor},
                    {"W", Settings.WMotor}};
        // a stage with fewer axes has no limits to hold the others to
        const int stageAxes = std::min<int>(Settings.NumberOfStageMotors, 4);
        for (int i = 0; i < stageAxes; ++i) {
            const int motor = axes[i].motor;
            if (motor < 1 || motor > MaxMotors) continue;
            const float position = Settings.FaradayStagePositions[i + 1];
            if (position < Tables.MotorLowLimits[motor] ||
                position > Tables.MotorHighLimits[motor]) {
                ReportFailure("InitData", QString("Faraday Cup ") + axes[i].axis +
                                              " Stage Position out of range in " +
                                              Settings.IniFileName);
                return;
            }
        }
    });
}

void InitData(const InitDataLinks& links) {
    RunProcedure("InitData", [&] {
        Shell.HardwareBusy = false;
        // menu check marks and the debug-mode disk log, open before the
        // tables are echoed into the log
        LogInitStartupState();
        Tables.XraySymbols = {"", "ka", "la", "ma", "", "", ""};

        InitCheckFiles();
        if (Shell.ErrorFlag) return;
        if (!LoadTable(Settings.CrystalsFile, InitCrystals)) return;
        if (!LoadTable(Settings.ElementsFile, InitElements)) return;
        if (!LoadTable(Settings.MotorsFile, InitMotors)) return;
        if (!LoadTable(Settings.ScalersFile, InitScalers)) return;
        if (!CreateWhenMissing(Settings.ChargesFile, InitChargesCreate)) return;
        if (!LoadTable(Settings.ChargesFile, InitCharges)) return;
        if (!CreateWhenMissing(Settings.DetectorsFile, InitDetectorsCreate)) return;
        if (!LoadTable(Settings.DetectorsFile, InitDetectors)) return;

        for (int16_t family = 0; family < NumberOfLineFamilies; ++family) {
            if (!links.InitCoefficients) break;
            links.InitCoefficients(family);
            if (Shell.ErrorFlag) return;
        }

        if (Settings.FaradayStagePresent) {
            InitDataCheckFaradayStagePosition();
            if (Shell.ErrorFlag) return;
        }
        if (Settings.StageBitMapCount > 0 && links.SelectFirstStageMap) links.SelectFirstStageMap();
        LogWriteWelcome();
        if (links.ResetCurrentDetectorSettings) links.ResetCurrentDetectorSettings();
    });
}
