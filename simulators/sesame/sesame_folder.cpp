/*
 * Sets TARNIVEX.INI to interface type 3 on the given device, then trims the three table files down
 * to the automation's columns, stopping at the first step that fails.
 */
#include "sesame_folder.h"

#include "program_folder.h"

bool MakeSesameProgramFolder(const QString& folder, const QString& device, QString& error) {
    const QString ini = ProgramFolderFile(folder, "TARNIVEX.INI");
    QString text;
    if (!ReadProgramFolderText(ini, text, error)) return false;
    SetConfigurationKey(text, "Hardware", "InterfaceType", "3");
    SetConfigurationKey(text, "Hardware", "NumberOfFixedSpecs", "0");
    SetConfigurationKey(text, "Hardware", "NumberOfStageMotors", "3");
    SetConfigurationKey(text, "Serial", "PortName", device);
    // The INI is written before any table is trimmed, so a table that fails leaves the new INI
    // already in place.
    if (!WriteProgramFolderText(ini, text, error)) return false;
    // the demo's columns: Fixed 1, Fixed 2, WDS 1..5, and WDS 1..5, X, Y, Z, W
    return KeepTableColumns(ProgramFolderFile(folder, "SCALERS.DAT"), 7, {2, 3, 4, 5, 6}, error) &&
           KeepTableColumns(ProgramFolderFile(folder, "DETECTORS.DAT"), 7, {2, 3, 4, 5, 6},
                            error) &&
           KeepTableColumns(ProgramFolderFile(folder, "MOTORS.DAT"), 9, {0, 1, 2, 3, 4, 5, 6, 7},
                            error, {"1", "2", "3", "4", "5", "X", "Y", "Z"});
}
