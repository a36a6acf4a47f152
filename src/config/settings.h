#pragma once
// Settings read from the configuration file and the paths set at start.
// One instance; tests reset it by assigning a fresh ConfigSettings.
// Header-only so that the shell can read the few settings it needs
// (viewer, folders, window options) without linking the configuration code.

#include <QString>
#include <cstdint>

struct ConfigSettings {
    // folders and files (set at start; ApplicationDirectory ends with "/")
    QString ApplicationDirectory;
    QString ProgramDisplayName = "Vellograph";
    QString ExecutableName = "VELLOGRAPH";
    QString IniFileName;
    QString UserDataDirectory;
    QString HelpFileName;
    QString FileViewer = "xdg-open";

    // timers
    float LogWindowInterval = 0.5f;
    float RealTimeInterval = 0.25f;

    // windows
    bool FaradayAlwaysOnTop = false;
    bool StatusAlwaysOnTop = false;

    // instrument
    int16_t InterfaceType = 0;
    int16_t NumberOfFixedSpecs = 0;
    int16_t NumberOfTunableSpecs = 0;
    int16_t NumberOfStageMotors = 0;
    float DefaultBeamCurrent = 30.0f;
};

inline ConfigSettings Settings;
