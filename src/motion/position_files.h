#pragma once
// The two small files in the program folder that remember the spectrometer
// set-up between runs and are shared with the sibling program:
//  - TARNIVEX.COR, the current-positions file: every motor's position, every
//    motor's controller offset, then every tunable spectrometer's crystal,
//    one value a line;
//  - TARNIVEX.ELM, the element setup file: one line per scaler (number,
//    element, x-ray line, crystal), then the sibling program's per-channel
//    lines, which are only carried along.
// Numbers are written as a print statement writes them (a blank or minus
// sign, the digits, one trailing blank), texts in double quotes, CR LF line
// ends. Both files are replaced whole, so a failed write leaves the old file.

#include <QString>
#include <cstdint>
#include <vector>

// One scaler's line of the element setup file.
struct ElementSetupScaler {
    int16_t Scaler = 0;
    QString ElementSymbol;
    QString XraySymbol;
    QString CrystalName;
};

// One of the sibling program's per-channel lines.
struct ElementSetupChannel {
    int16_t Scaler = 0;
    int16_t Spectrometer = 0;
    QString ElementSymbol;
    QString XraySymbol;
    QString CrystalName;
    float Positions[3] = {};
};

struct ElementSetup {
    std::vector<ElementSetupScaler> Scalers;    // scaler i at index i - 1
    std::vector<ElementSetupChannel> Channels;  // in the order read
};

// The element setup file as last read (or its defaults).
inline ElementSetup ElementSetupData;

QString CurrentPositionsFilePath();
QString ElementSetupFilePath();

// Mode 1 reads the current-positions file (a missing file sets ErrorFlag
// without a message), mode 2 writes it.
void RecalbGetSetCrystalMotorPositions(int16_t mode);
// Reads the positions at start; a missing or unreadable file gives every
// motor its mid-range position and every spectrometer its first crystal.
// Never fails.
void RecalbLoadCrystalMotorPositions();
// Writes the positions, asking first about any motor beyond its limits.
void RecalbSaveCrystalMotorPositions();

// Reads the element setup file into ElementSetupData, or builds its default
// lines when there is none; an unreadable file is reported and deleted.
void RecalbGetDataFromFile();
// Rewrites the element setup file with the tunable spectrometers' current
// crystals, leaving everything else as it was.
void RecalbUpdateCrystalPositionsOnly();
