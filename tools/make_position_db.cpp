// Writes the demo position database POSITION.MDB (standards, unknowns and
// wavescans with positions, digitized outlines, fiducial sets and multiple
// setups) and the setup database SETUP.MDB they refer to, in Vellograph's own
// format, into the folder given:
//   make_position_db FOLDER
// or, for a position file as an older version made it (upgrade tests):
//   make_position_db --version 4.74 FILE

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/position_file_writer.h"
#include "positions/position_schema.h"

namespace {

// Fills the fields every demo sample shares, with type choosing the differences: type 1 (the
// standards in WriteDemo) gets setup 0 and beam size 0, type 3 gets beam current 100 instead of
// 20, and every sample gets take-off 40, 15 kV and magnification 400.
PositionSampleRecord Sample(int16_t row, int16_t type, int16_t number, const char* name,
                            int16_t fid, float x, float y) {
    PositionSampleRecord s;
    s.row = row;
    s.type = type;
    s.number = number;
    s.name = QString::fromUtf8(name);
    s.fiducialSet = fid;
    s.setupNumber = type == 1 ? 0 : 1;
    s.takeOff = 40.0f;
    s.kiloVolts = 15.0f;
    s.beamCurrent = type == 3 ? 100.0f : 20.0f;
    s.beamSize = type == 1 ? 0.0f : 1.0f;
    s.magnification = 400.0f;
    s.beamCenter = {x, y, 5.0f, 1.0f};
    return s;
}

// Writes SETUP.MDB first, then POSITION.MDB at the program's version, then fills it through one
// writer that commits at the end; rows are numbered from 1 in the order samples are added, and
// each position and outline names its row.
int WriteDemo(const QString& folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("POSITION.MDB");
    const QString setup = QDir(folder).filePath("SETUP.MDB");
    Settings.Title = "Vellograph demo positions";
    Settings.UserName = "Demo";
    Settings.Description = "Standards, unknowns and wavescans of the demonstration mounts";
    WriteSetupFile(setup, ProgramVersion,
                   {{1, "Silicates 15 kV 20 nA"},
                    {2, "Oxides 15 kV 30 nA"},
                    {3, "Sulfides 20 kV 20 nA"},
                    {4, "Trace elements 20 kV 200 nA"}});
    PositionWriteFileOfVersion(path, ProgramVersion);
    PositionFileWriter writer(path);
    // Fiducial set 1 has three points on the standard mount and set 2 three on the thin section;
    // samples refer to them by the set number given to Sample.
    writer.addFiducial(1, 1, 10.0f, 10.0f, 5.0f, 1.0f, "Standard mount 1");
    writer.addFiducial(1, 2, 90.0f, 10.0f, 5.0f, 1.0f, "Standard mount 1");
    writer.addFiducial(1, 3, 50.0f, 90.0f, 5.0f, 1.0f, "Standard mount 1");
    writer.addFiducial(2, 1, 15.0f, 20.0f, 5.1f, 2.0f, "Thin section TS-7");
    writer.addFiducial(2, 2, 85.0f, 22.0f, 5.1f, 2.0f, "Thin section TS-7");
    writer.addFiducial(2, 3, 48.0f, 80.0f, 5.1f, 2.0f, "Thin section TS-7");

    const char* standards[] = {"Fe metal", "Quartz SiO2", "Olivine (San Carlos)", "Albite",
                               "Diopside", "MgO periclase", "Chromite", "Pyrite"};
    // row is shared by all three loops, so the standards take rows 1–8, the unknowns 9–14 and the
    // wavescans 15–16.
    int16_t row = 0;
    for (int i = 0; i < 8; ++i) {
        // The standards step 8 along x from 20 while y cycles through 30, 34 and 38: i = 4 lands
        // at (52, 34).
        const float x = 20.0f + 8.0f * i, y = 30.0f + 4.0f * (i % 3);
        PositionSampleRecord s = Sample(++row, 1, static_cast<int16_t>(i + 1), standards[i], 1, x, y);
        writer.addSample(s);
        writer.addPosition(row, {1, x, y, 5.0f, 1.0f, 0, 0});
    }
    const char* unknowns[] = {"Basalt glass", "Garnet rim", "Zircon core", "Pyroxene 'cpx-2'",
                              "Plagioclase; zoned", "Magnetit (Umsätze)"};
    for (int i = 0; i < 6; ++i) {
        const float cx = 30.0f + 9.0f * i, cy = 55.0f + 3.0f * (i % 2);
        PositionSampleRecord s = Sample(++row, 2, static_cast<int16_t>(i + 1), unknowns[i], 2, cx, cy);
        // Setup numbers cycle 1, 2, 3 and file setup numbers 1 to 4 over the six unknowns; even i
        // also list setups 1, 2 and 4.
        s.setupNumber = static_cast<int16_t>(1 + i % 3);
        s.fileSetupName = "SETUP.MDB";
        s.fileSetupNumber = static_cast<int16_t>(1 + i % 4);
        if (i % 2 == 0) s.multipleSetups = {1, 2, 4};
        // Only the fifth unknown (i = 4) carries a column-condition method and string.
        if (i == 4) {
            s.columnConditionMethod = 1;
            s.columnConditionString = "15 kV 20 nA focused";
        }
        // After its sample, unknown i gets 5 + i points (5 for the first, 10 for the sixth), the
        // p-th offset by 0.02p and 0.01p; the sixth field is 1 for p = 1 and 2, then 2 for p = 3
        // to 5, and only point 1 gets -1.
        writer.addSample(s);
        // a line of points across the grain, then its outline
        for (int16_t p = 1; p <= 5 + i; ++p)
            writer.addPosition(row, {p, cx + 0.02f * p, cy + 0.01f * p, 5.0f + 0.001f * p, 2.0f,
                                     static_cast<int16_t>(1 + p / 3), static_cast<int16_t>(p == 1 ? -1 : 0)});
        // Eight outline points on a circle of radius 0.3 around the centre, every 45 degrees, from
        // 45 (d = 1) to 360 (d = 8).
        for (int16_t d = 1; d <= 8; ++d) {
            const double a = d * 3.14159265358979 / 4.0;
            writer.addDigitize(row, d, cx + 0.3f * static_cast<float>(std::cos(a)),
                               cy + 0.3f * static_cast<float>(std::sin(a)), 5.0f, 2.0f);
        }
    }
    // The two wavescans use fiducial set 0 and sit at x 40 and 50 on y 70.
    for (int i = 0; i < 2; ++i) {
        const float x = 40.0f + 10.0f * i, y = 70.0f;
        PositionSampleRecord s =
            Sample(++row, 3, static_cast<int16_t>(i + 1), i == 0 ? "Fe Ka scan" : "Si Ka scan", 0, x, y);
        writer.addSample(s);
        writer.addPosition(row, {1, x, y, 5.0f, 1.0f, 0, 0});
    }
    writer.commit();
    // Reaching this line always gives 0; a thrown exception is what main turns into exit code 1.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        // With --version V FILE only PositionWriteFileOfVersion runs, with V read by atof, so
        // "4.74" becomes 4.74f and text that is not a number becomes 0.
        if (argc == 4 && std::strcmp(argv[1], "--version") == 0) {
            PositionWriteFileOfVersion(QString::fromLocal8Bit(argv[3]),
                                       static_cast<float>(std::atof(argv[2])));
            return 0;
        }
        // Any other argument count falls through to the usage message and exit code 2.
        if (argc == 2) return WriteDemo(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_position_db: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: make_position_db FOLDER | make_position_db --version V FILE\n");
    return 2;
}
