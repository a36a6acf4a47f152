#pragma once
// Reading and writing the samples of the position database: the list by type,
// one sample with its multiple setups, its stored positions, the shift of a
// sample's positions (Update), the swap of two samples' numbers (the order
// spin) and the edit of a sample. Every statement is prepared with its values
// bound; every writer runs in one transaction, so a failure leaves the file as
// it was. Each operation opens the file and closes it again.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One "Sample" row and its "Multiple" rows.
struct PositionSampleRecord {
    int16_t row = 0;
    int16_t type = 0;
    int16_t number = 0;
    QString name;
    float takeOff = 0, kiloVolts = 0, beamCurrent = 0, beamSize = 0;
    int16_t fiducialSet = 0;
    int16_t setupNumber = 0;
    QString fileSetupName;
    int16_t fileSetupNumber = 0;
    float magnification = 0;
    std::array<float, 4> beamCenter{};  // X, Y, Z, W
    std::vector<int16_t> multipleSetups;
    int16_t columnConditionMethod = 0;
    QString columnConditionString;
};

// The position to go to.
struct PositionRecord {
    float x = 0, y = 0, z = 0, w = 0;
    int16_t grainNumber = 0;
    int16_t autoFocus = 0;
};

// One stored position of a sample, as the grid shows it.
struct StoredPosition {
    int16_t order = 0;
    float x = 0, y = 0, z = 0, w = 0;
    int16_t grainNumber = 0;
    int16_t autoFocus = 0;
};

struct PositionListEntry {
    QString text;
    int16_t row = 0;
};

// A list entry: "Un    7 Fid 2 Quartz".
QString PositionListEntryText(int16_t type, int16_t number, int16_t fiducialSet,
                              const QString& name);

// The samples of a type (0 or less: every type) in row order. These readers
// throw RuntimeFailure naming the file; the windows' procedures report it.
std::vector<PositionListEntry> PositionReadList(int16_t type);
// Type of the sample with the highest row number (0 when there is none; 1
// when the file does not exist).
int16_t PositionReadLastType();
// How many positions the samples of a type hold.
int PositionCountPositions(int16_t type);
// The stored positions of a sample in order.
std::vector<StoredPosition> PositionReadPositions(int16_t row);
// The fiducial set list entries ("Fid 0 No Fiducial Set" first) with their set numbers.
std::vector<std::pair<QString, int16_t>> PositionReadFiducialSets();

// These report their own failures (titled with their names) and set ErrorFlag.
void PositionGetSample(int16_t row, PositionSampleRecord& sample);
void PositionGetPosition(int16_t row, int16_t order, PositionRecord& position);
// Adds the offsets (X, Y, Z, W) to every position, digitized point and beam
// centre of sample `row` in one transaction.
void PositionShiftPositions(int16_t row, const std::array<float, 4>& offsets);
void PositionChangeOrder2(int16_t row1, int16_t row2);
void PositionCheckSet(int16_t set);
void PositionEditSample(int16_t row, const PositionSampleRecord& sample);
// The setup list of one of the other program's setup files: entries
// "<number> <description>" with their numbers. Nothing (and no message) for
// an empty name or a missing file; ErrorFlag with the message otherwise.
std::vector<std::pair<QString, int16_t>> PositionReadSetupNumbers(const QString& file);
// The file a setup name of a sample stands for: a name without a folder (the
// demo's SETUP.MDB) is the program folder's; blank stays blank. The setup list
// and the editor's check both read a name through it.
QString PositionSetupFilePath(const QString& name);
