#pragma once
// Fills a position file with samples, positions, digitized points, fiducials
// and multiple setups in one transaction, as the sibling acquisition program
// does. Used by the demo generator (tools/make_position_db) and the tests; a
// file of an older version gets only the fields it has.

#include <QString>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "positions/position_data.h"

class DatabaseConnection;

class PositionFileWriter {
  public:
    // Opens an existing position file (see PositionWriteFileOfVersion) and
    // begins the transaction. Throws RuntimeFailure.
    explicit PositionFileWriter(const QString& path);
    ~PositionFileWriter();  // rolls back what was not committed

    // The sample's row, type, number, name, conditions and multiple setups.
    void addSample(const PositionSampleRecord& sample);
    void addPosition(int16_t row, const StoredPosition& position);
    void addDigitize(int16_t row, int16_t order, float x, float y, float z, float w);
    void addFiducial(int16_t set, int16_t point, float x, float y, float z, float w,
                     const QString& description);
    void commit();

  private:
    void insert(const QString& table, const QStringList& fields, const QVariantList& values);

    std::unique_ptr<DatabaseConnection> connection_;
    std::set<QString> sampleFields_;
    bool committed_ = false;
};

// Writes a setup database of the sibling program in our format: a "File"
// record of type "QUORRA" and the table "SamSetup" with these setups.
void WriteSetupFile(const QString& path, float version,
                    const std::vector<std::pair<int16_t, QString>>& setups);
