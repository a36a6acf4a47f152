/*
 * Gives each position test a fresh temporary folder that serves as both the program's application
 * directory and its user data directory, with POSITION.MDB inside it as the position database.
 * SetUp resets shared program state and then points the settings at the folder. Tests build files
 * with MakeFile and inspect them with Dump or Value. Dump and Value each open their own read-only
 * connection, so they see only what has been committed.
 */
#pragma once
// A temporary program folder with POSITION.MDB as the position database, the
// scripted dialogs service and a short lock wait.

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/position_data.h"
#include "positions/position_file_writer.h"
#include "positions/position_schema.h"
#include "positions/transactions.h"
#include "shell/failure.h"
#include "shell/shell_state.h"
#include "test_support.h"
#include "shown_messages.h"

class PositionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        ASSERT_TRUE(folder.isValid());
        // The state is replaced whole before the timeout is set, so only BusyTimeoutMs differs
        // from a default state.
        PositionDb = PositionDatabaseState{};
        PositionDb.BusyTimeoutMs = 200;
        // Cleared here and in TearDown, so a hook set by one test never reaches the next.
        TransactionStatementHook = nullptr;
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.UserDataDirectory = folder.path();
        Settings.PositionDatabaseFile = folder.filePath("POSITION.MDB");
    }
    void TearDown() override { TransactionStatementHook = nullptr; }

    const QString& path() const { return Settings.PositionDatabaseFile; }

    // Every field other than the five arguments gets a fixed value, so tests vary only row, type,
    // number, name and fiducial set.
    static PositionSampleRecord Sample(int16_t row, int16_t type, int16_t number,
                                       const QString& name, int16_t fid = 0) {
        PositionSampleRecord s;
        s.row = row;
        s.type = type;
        s.number = number;
        s.name = name;
        s.fiducialSet = fid;
        s.takeOff = 40;
        s.kiloVolts = 15;
        s.beamCurrent = 20;
        s.beamSize = 1;
        s.magnification = 400;
        s.beamCenter = {50, 50, 5, 1};
        return s;
    }

    // A new file of the current version holding `samples`, each with `positions`
    // positions (X = row * 10 + order, Y = order, Z = 5, W = 1) and two
    // digitized points.
    void MakeFile(const std::vector<PositionSampleRecord>& samples, int positions = 3,
                  float version = ProgramVersion) {
        PositionWriteFileOfVersion(path(), version);
        PositionFileWriter writer(path());
        for (const PositionSampleRecord& s : samples) {
            writer.addSample(s);
            // For example, row 2 with three positions gets X values 21, 22 and 23.
            for (int16_t order = 1; order <= positions; ++order)
                writer.addPosition(s.row, {order, float(s.row * 10 + order), float(order), 5.0f,
                                           1.0f, 0, 0});
            for (int16_t order = 1; order <= 2; ++order)
                writer.addDigitize(s.row, order, float(s.row), float(order), 5.0f, 1.0f);
        }
        writer.commit();
    }

    // Every row of every table as text, to compare a file before and after.
    QStringList Dump() const {
        QStringList lines;
        DatabaseConnection connection(path(), DatabaseConnection::Access::ReadOnly);
        QSqlQuery tables = connection.run(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        QStringList names;
        while (tables.next()) names << tables.value(0).toString();
        for (const QString& table : names) {
            // Table names cannot be bound as parameters, so the name goes through SqlIdentifier
            // instead.
            QSqlQuery rows = connection.run("SELECT * FROM " + SqlIdentifier(table));
            while (rows.next()) {
                QStringList values;
                for (int i = 0; i < rows.record().count(); ++i)
                    values << rows.value(i).toString();
                // A NULL field converts to empty text, so NULL and "" dump alike; rows come in the
                // order the query returns them.
                lines << table + ": " + values.join("|");
            }
        }
        return lines;
    }

    QVariant Value(const QString& sql, const QVariantList& values = {}) const {
        DatabaseConnection connection(path(), DatabaseConnection::Access::ReadOnly);
        QSqlQuery query = connection.run(sql, values);
        // First column of the first row, or an invalid QVariant when the query returns no row.
        return query.next() ? query.value(0) : QVariant();
    }

    QStringList Messages() const { return ShownMessageLines(); }

    QTemporaryDir folder;
};
