// [Image]: the imaging interface of the shared installation; read and checked
// so that both programs agree on the file, not used here.

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

// Builds the [Image] table. Each row holds the address of a field of the global Settings, so
// reading the table fills those fields in row order. The two name rows and the A/D range row are
// marked ends, so a bad value there stops the reading. The other checked rows warn and store their
// default.
Section MakeImageSection() {
    // Every pointer below points into this one global object. Reading the section later writes
    // straight into these fields.
    ConfigSettings& s = Settings;
    // Both programmable gains share this check, and only 1, 2, 4 or 8 pass. For example, a gain of
    // 3 is not in the list, and the row is not marked ends, so the user is warned and the default
    // 1 is stored.
    const NumberCheck gains = OneOf({1, 2, 4, 8});
    // The A/D range value is trimmed and lower-cased before it is checked and stored, so "
    // Bipolar5 " passes and is kept as "bipolar5". A channel name longer than 64 characters ends
    // the reading.
    return {"Image",
            {
                Bool("ImageInterfacePresent", &s.ImageInterfacePresent, false),
                Int("ImageInterfaceType", &s.ImageInterfaceType, 0, Range(0, 3),
                    "Image Interface Type is out of range in "),
                Text("ImageInterfaceNameChan1", &s.ImageInterfaceNameChan1, "Not Assigned",
                     AtMost(64), "Image Interface Name Chan1 string is too long in ")
                    .ends(),
                Text("ImageInterfaceNameChan2", &s.ImageInterfaceNameChan2, "Not Assigned",
                     AtMost(64), "Image Interface Name Chan2 string is too long in ")
                    .ends(),
                Bool("ImageInterfacePolarityChan1", &s.ImageInterfacePolarityChan1, false),
                Bool("ImageInterfacePolarityChan2", &s.ImageInterfacePolarityChan2, false),
                Real("ImageInterfaceImageIxIy", &s.ImageInterfaceImageIxIy, 1.0, Range(0.5, 10),
                     "Image Interface Image Ix/Iy out of range in "),
                Real("ImageInterfaceCalKeV", &s.ImageInterfaceCalKeV, 15.0, Range(5, 50),
                     "Image Interface Cal KeV out of range in "),
                Real("ImageInterfaceCalMag", &s.ImageInterfaceCalMag, 400.0, Range(10, 10000),
                     "Image Interface Cal Mag out of range in "),
                Real("ImageInterfaceCalXMicrons", &s.ImageInterfaceCalXMicrons, 300.0,
                     Range(10, 10000), "Image Interface Cal X Microns out of range in "),
                Real("ImageInterfaceCalYMicrons", &s.ImageInterfaceCalYMicrons, 200.0,
                     Range(10, 10000), "Image Interface Cal Y Microns out of range in "),
                Text("ImageInterfaceADRange", &s.ImageInterfaceADRange, "bipolar5",
                     OneOfTexts({"unipolar5", "bipolar5"}),
                     "Image Interface A/D Range String is not unipolar5 or bipolar5 in ")
                    .inLowerCase()
                    .ends(),
                Int("ImageInterfaceBaseAddress", &s.ImageInterfaceBaseAddress, 576,
                    Range(512, 1024), "Image Interface Base Address is out of range in "),
                Int("ImageInterfaceProgrammableGain1", &s.ImageInterfaceProgrammableGain1, 1, gains,
                    "Image Interface Programmable Gain1 is out of range in "),
                Int("ImageInterfaceProgrammableGain2", &s.ImageInterfaceProgrammableGain2, 1, gains,
                    "Image Interface Programmable Gain2 is out of range in "),
                Bool("ImageInterfaceControlLogic", &s.ImageInterfaceControlLogic, false),
                Bool("ImageInterfaceBeamXPolarity", &s.ImageInterfaceBeamXPolarity, false),
                Bool("ImageInterfaceBeamYPolarity", &s.ImageInterfaceBeamYPolarity, false),
                Bool("ImageInterfaceStageXPolarity", &s.ImageInterfaceStageXPolarity, false),
                Bool("ImageInterfaceStageYPolarity", &s.ImageInterfaceStageYPolarity, false),
            }};
}

}  // namespace

// The static local builds the table on the first call only, and C++ guarantees that this happens
// once. Later calls return the same rows, which still write to the same Settings fields.
const Section& ImageSection() {
    static const Section section = MakeImageSection();
    return section;
}
