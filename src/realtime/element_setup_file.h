#pragma once
// TARNIVEX.ELM, the element setup file in the program folder, shared with the
// sibling program: one line per scaler (number, element, x-ray line,
// crystal), then the sibling program's per-channel lines, which are only
// carried along. Numbers are written as a print statement writes them, texts
// in double quotes, CR LF line ends. The file is replaced whole, so a failed
// write leaves the old one.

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

QString ElementSetupFilePath();

// Reads the element setup file into ElementSetupData, or builds its default
// lines when there is none; an unreadable file is reported and kept beside
// as TARNIVEX.ELM.unreadable.
void RecalbGetDataFromFile();
// Rewrites the element setup file with the tunable spectrometers' current
// crystals, leaving everything else as it was.
void RecalbUpdateCrystalPositionsOnly();
