// The samples of the position file: the list, one sample, Go's position,
// Update's shift, the order swap and the edit, with values that would break
// SQL put together as text.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include "position_fixture.h"

// The type code (2 gives "Un", 1 "St", 3 "Wa") is followed by the number right-aligned: 7 gets
// four spaces before it, 123 two, and -4 three. After that come " Fid ", the fiducial set and the
// name.
TEST_F(PositionTest, ListEntryFormat) {
    EXPECT_EQ(PositionListEntryText(2, 7, 2, "Quartz"), "Un    7 Fid 2 Quartz");
    EXPECT_EQ(PositionListEntryText(1, 123, 0, "Fe metal"), "St  123 Fid 0 Fe metal");
    EXPECT_EQ(PositionListEntryText(3, 999, 12, "scan"), "Wa  999 Fid 12 scan");
    // a longer number text is kept whole
    EXPECT_EQ(PositionListEntryText(3, 9999, 1, "scan"), "Wa  9999 Fid 1 scan");
    EXPECT_EQ(PositionListEntryText(2, -4, 0, "x"), "Un   -4 Fid 0 x");
}

TEST_F(PositionTest, ListsByTypeInRowOrderAndCountsPositions) {
    // Rows 1 to 5 are written with two positions each. Row 4 has type 0 and so is not a sample.
    MakeFile({Sample(1, 1, 1, "Std one", 0), Sample(2, 2, 7, "Quartz", 2), Sample(3, 3, 1, "scan"),
              Sample(4, 0, 0, "not a sample"), Sample(5, 2, 8, "Olivine")},
             2);
    const std::vector<PositionListEntry> unknowns = PositionReadList(2);
    ASSERT_EQ(unknowns.size(), 2u);
    EXPECT_EQ(unknowns[0].text, "Un    7 Fid 2 Quartz");
    EXPECT_EQ(unknowns[0].row, 2);
    EXPECT_EQ(unknowns[1].row, 5);
    // Type 0 lists every sample of types 1 to 3, which are rows 1, 2, 3 and 5. Row 4 is left out.
    EXPECT_EQ(PositionReadList(0).size(), 4u);  // type 0 is not a sample
    EXPECT_EQ(PositionReadList(3).size(), 1u);
    EXPECT_EQ(PositionCountPositions(2), 4);
    // The count for type 0 covers the same four samples: 4 × 2 = 8. Type 2 covers rows 2 and 5: 2
    // × 2 = 4.
    EXPECT_EQ(PositionCountPositions(0), 8);
    EXPECT_EQ(PositionCountPositions(1), 2);
    // The last type is the type of the last row, row 5, which is 2.
    EXPECT_EQ(PositionReadLastType(), 2);
}

TEST_F(PositionTest, EmptyAndMissingFiles) {
    // Without a file the last type falls back to 1, while an empty file gives 0.
    EXPECT_EQ(PositionReadLastType(), 1);  // no file yet
    MakeFile({});
    EXPECT_EQ(PositionReadLastType(), 0);
    EXPECT_TRUE(PositionReadList(0).empty());
    EXPECT_EQ(PositionCountPositions(0), 0);
}

TEST_F(PositionTest, SampleWithItsMultipleSetups) {
    PositionSampleRecord s = Sample(3, 2, 7, "  Quartz  ", 2);
    s.multipleSetups = {4, 2, 9};
    s.fileSetupName = "SETUP.MDB";
    s.fileSetupNumber = 12;
    s.columnConditionMethod = 1;
    s.columnConditionString = "15 kV";
    MakeFile({s});
    PositionSampleRecord read;
    PositionGetSample(3, read);
    ASSERT_FALSE(Shell.ErrorFlag);
    // The padded name is read back trimmed.
    EXPECT_EQ(read.name, "Quartz");
    EXPECT_EQ(read.multipleSetups, std::vector<int16_t>({4, 2, 9}));
    EXPECT_EQ(read.fiducialSet, 2);
    EXPECT_EQ(read.fileSetupNumber, 12);
    EXPECT_EQ(read.beamCenter[2], 5.0f);
    EXPECT_EQ(read.columnConditionString, "15 kV");

    // An absent row raises the error flag and gives one message that names the file.
    PositionGetSample(44, read);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Messages(),
              QStringList({"PositionGetSample: Position sample not found in " + path()}));
}

TEST_F(PositionTest, GoFindsThePositionOfItsOrderAndRefusesDuplicates) {
    MakeFile({Sample(1, 2, 7, "Quartz")}, 3);
    PositionRecord position;
    // Each fixture position has x = 10 × row + order and y = order, so row 1, order 3 gives (13,
    // 3).
    PositionGetPosition(1, 3, position);
    ASSERT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(position.x, 13.0f);
    EXPECT_EQ(position.y, 3.0f);

    {
        PositionFileWriter writer(path());
        // A second order-3 position for row 1 makes that order ambiguous. The writer's scope ends
        // before the reads below.
        writer.addPosition(1, {3, 99.0f, 1.0f, 1.0f, 1.0f, 0, 0});
        writer.commit();
    }
    const struct {
        int16_t row, order;
        QString message;
    } refusals[] = {
        {1, 3,
         "PositionGetPosition: Duplicate positions for position sample row  1 for grid row  3 "
         "in " +
             path()},
        {1, 4,
         "PositionGetPosition: No position data was found for grid row  4 of position sample "
         "row  1 in " +
             path()},
        {8, 1, "PositionGetPosition: Position sample row  8 was not found in " + path()},
    };
    for (const auto& r : refusals) {
        Dialogs().shownMessages.clear();
        // Each refusal must leave the passed record as it was.
        PositionRecord untouched{-1, -1, -1, -1, 0, 0};
        PositionGetPosition(r.row, r.order, untouched);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(Messages(), QStringList({r.message}));
        EXPECT_EQ(untouched.x, -1.0f);
    }
}

TEST_F(PositionTest, ShiftMovesOnlyThatSamplesPositionsPointsAndBeamCentre) {
    MakeFile({Sample(1, 2, 7, "Quartz"), Sample(2, 2, 8, "Other")}, 3);
    // The shift (0.5, -1, 0.25, 0) applies to x, y, z and w. For order 2, x goes from 12 to 12.5
    // and y from 2 to 1. Every z goes from 5 to 5.25, and w stays 1.
    PositionShiftPositions(1, {0.5f, -1.0f, 0.25f, 0.0f});
    ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
    const std::vector<StoredPosition> moved = PositionReadPositions(1);
    ASSERT_EQ(moved.size(), 3u);
    for (const StoredPosition& p : moved) {
        EXPECT_EQ(p.x, 10.5f + p.order);
        EXPECT_EQ(p.y, p.order - 1.0f);
        EXPECT_EQ(p.z, 5.25f);
        EXPECT_EQ(p.w, 1.0f);
    }
    // The digitized points move too: StageX of point 2 goes from 1 to 1.5.
    EXPECT_EQ(Value("SELECT \"StageX\" FROM \"Digitize\" WHERE \"DigitizeToRow\" = 1 AND "
                    "\"DigitizeOrder\" = 2")
                  .toDouble(),
              1.5);
    // The beam centre moves with the sample: X from 50 to 50.5, Y from 50 to 49.
    EXPECT_EQ(Value("SELECT \"BeamCenterX\" FROM \"Sample\" WHERE \"RowOrder\" = 1").toDouble(),
              50.5);
    EXPECT_EQ(Value("SELECT \"BeamCenterY\" FROM \"Sample\" WHERE \"RowOrder\" = 1").toDouble(),
              49.0);
    // the other sample is untouched
    EXPECT_EQ(PositionReadPositions(2)[0].x, 21.0f);
    EXPECT_EQ(Value("SELECT \"BeamCenterX\" FROM \"Sample\" WHERE \"RowOrder\" = 2").toDouble(),
              50.0);
}

TEST_F(PositionTest, ShiftFailingHalfWayLeavesEveryValueAsItWas) {
    MakeFile({Sample(1, 2, 7, "Quartz")}, 5);
    // This snapshot of every value is compared after the failure.
    const QStringList before = Dump();
    // the sixth of twelve statements (the digitized points' Y) fails
    TransactionStatementHook = [](int statement) {
        // Statement 6 of 12 fails partway through, after the positions have already been changed
        // inside the transaction.
        if (statement == 6) throw RuntimeFailure("database disk image is malformed");
    };
    PositionShiftPositions(1, {1, 1, 1, 1});
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    // The failure is reported under PositionUpdatePositions, not under the name of the function
    // called.
    EXPECT_EQ(Dialogs().shownMessages[0].title, "PositionUpdatePositions");
    // The transaction must be closed and rolled back, so the dump below matches the snapshot
    // exactly.
    EXPECT_FALSE(PositionDb.TransactionPending);
    EXPECT_EQ(Dump(), before);
}

TEST_F(PositionTest, OrderSwapAndItsRefusals) {
    MakeFile({Sample(1, 1, 1, "Std"), Sample(2, 2, 7, "Quartz"), Sample(3, 2, 8, "Olivine"),
              Sample(4, 3, 1, "scan")});
    const QStringList before = Dump();
    // The refusals are: a missing first or second row, a sample of type 1, and a type 2 paired
    // with a type 3. Each must leave the file unchanged and no transaction open.
    const struct {
        int16_t row1, row2;
        QString message;
    } refusals[] = {
        {9, 2, "PositionChangeOrder2: Position sample one  9 not found"},
        {2, 9, "PositionChangeOrder2: Position sample two  9 not found"},
        {1, 2, "PositionChangeOrder2: Samples must be unknowns or wavescans"},
        {3, 4, "PositionChangeOrder2: Both samples must be the same type"},
    };
    for (const auto& r : refusals) {
        Dialogs().shownMessages.clear();
        PositionChangeOrder2(r.row1, r.row2);
        EXPECT_TRUE(Shell.ErrorFlag);
        EXPECT_EQ(Messages(), QStringList({r.message}));
        EXPECT_FALSE(PositionDb.TransactionPending);
        EXPECT_EQ(Dump(), before);
    }
    Dialogs().shownMessages.clear();
    // The swap exchanges the two rows' Numbers, so row 2 gets 8 and row 3 gets 7.
    PositionChangeOrder2(3, 2);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << Messages().join("\n").toStdString();
    EXPECT_EQ(Value("SELECT \"Numbers\" FROM \"Sample\" WHERE \"RowOrder\" = 2").toInt(), 8);
    EXPECT_EQ(Value("SELECT \"Numbers\" FROM \"Sample\" WHERE \"RowOrder\" = 3").toInt(), 7);
}

TEST_F(PositionTest, EditKeepsAwkwardTextAsTypedAndCutsItToTheFieldSize) {
    MakeFile({Sample(1, 2, 7, "Quartz")});
    // These names carry quotes, semicolons, SQL comment marks, non-ASCII letters, and a text
    // longer than the field. Each must come back exactly as typed, up to the field size.
    const QStringList names = {
        "O'Brien \"sample\"; DROP TABLE Sample; --",
        "Umsätze Ærø 石英 µm",
        "a) OR 1=1 --",
        QString(70, QChar(0x00e9)),  // 70 characters, cut to 64
    };
    for (const QString& name : names) {
        PositionSampleRecord s = Sample(1, 2, 7, name);
        s.columnConditionString = name;
        // The doubled name tests the 128-character limit of the setup name: 70 + 70 = 140 é's are
        // cut to 128.
        s.fileSetupName = name + name;
        PositionEditSample(1, s);
        ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
        PositionSampleRecord read;
        PositionGetSample(1, read);
        EXPECT_EQ(read.name, name.left(64));
        EXPECT_EQ(read.columnConditionString, name.left(64));
        EXPECT_EQ(read.fileSetupName, (name + name).left(128));
        EXPECT_EQ(PositionReadList(2).front().text, "Un    7 Fid 0 " + name.left(64));
    }
    // Every edit must update the single existing row and never add a new one.
    EXPECT_EQ(Value("SELECT count(*) FROM \"Sample\"").toInt(), 1);
}

TEST_F(PositionTest, EditRewritesTheMultipleSetupsOfThatSampleOnly) {
    PositionSampleRecord a = Sample(1, 2, 7, "A");
    a.multipleSetups = {5, 6, 7};
    PositionSampleRecord b = Sample(2, 2, 8, "B");
    MakeFile({a, b});
    PositionSampleRecord read;
    // Row 1's setups 5, 6, 7 are read and written back, and row 2, which has none, is edited the
    // same way.
    PositionGetSample(1, read);
    PositionEditSample(1, read);
    ASSERT_FALSE(Shell.ErrorFlag);
    PositionGetSample(2, read);
    PositionEditSample(2, read);
    EXPECT_EQ(Value("SELECT group_concat(\"MulOrder\" || ':' || \"MultipleSetupNumbers\") FROM "
                    "(SELECT * FROM \"Multiple\" WHERE \"MulToRow\" = 1 ORDER BY \"MulOrder\")")
                  .toString(),
              "1:5,2:6,3:7");
    // Editing row 2 must add no multiple-setup rows of its own and must leave row 1's rows alone.
    EXPECT_EQ(Value("SELECT count(*) FROM \"Multiple\" WHERE \"MulToRow\" = 2").toInt(), 0);
    // types, numbers and rows are never written by an edit
    PositionSampleRecord changed = Sample(1, 3, 99, "A");
    // The record's row, type and number all differ from row 1's, yet the edit must keep 2,7.
    changed.row = 55;
    PositionEditSample(1, changed);
    EXPECT_EQ(Value("SELECT \"Types\" || ',' || \"Numbers\" FROM \"Sample\" WHERE "
                    "\"RowOrder\" = 1")
                  .toString(),
              "2,7");

    Dialogs().shownMessages.clear();
    PositionEditSample(9, changed);
    // The message for an absent row in an edit names no file.
    EXPECT_EQ(Messages(),
              QStringList({"PositionEditSample: Position sample row  9 was not found"}));
}

TEST_F(PositionTest, FiducialSetsAndTheirCheck) {
    MakeFile({});
    {
        PositionFileWriter writer(path());
        for (int16_t point = 1; point <= 3; ++point)
            writer.addFiducial(2, point, 1, 2, 3, 0, "  Thin section  ");
        writer.addFiducial(5, 1, 1, 2, 3, 0, "Mount");
        writer.commit();
    }
    const auto sets = PositionReadFiducialSets();
    ASSERT_EQ(sets.size(), 3u);
    // The list always starts with a set 0 entry. Each set then follows once, with its description
    // trimmed and its number in `second`.
    EXPECT_EQ(sets[0].first, "Fid 0 No Fiducial Set");
    EXPECT_EQ(sets[1].first, "Fid 2 Thin section");
    EXPECT_EQ(sets[1].second, 2);
    EXPECT_EQ(sets[2].first, "Fid 5 Mount");
    PositionCheckSet(5);
    EXPECT_FALSE(Shell.ErrorFlag);
    // Set 3 was never written, so the check raises the flag.
    PositionCheckSet(3);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Messages(), QStringList({"PositionCheckSet: Fiducial set number  3 was not found in " +
                                       path()}));
}

// A writer killed in the middle of its transaction leaves the file as it was:
// the next open rolls the journal back.
TEST_F(PositionTest, KilledInTheMiddleOfAnUpdateOf500Positions) {
    MakeFile({Sample(1, 2, 7, "Quartz")}, 500);
    const QStringList before = Dump();
    const QByteArray bytesBefore = ReadFile(path());
    // The pipe lets the parent wait until the child has stopped inside the hook. Only then does it
    // kill the child.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        TransactionStatementHook = [&](int statement) {
            // a one-page cache spills every change into the file at once, so
            // the file really holds a mix when the writer dies
            if (statement == 1)
                QSqlQuery(QSqlDatabase::database(PositionDb.PendingConnection))
                    .exec("PRAGMA cache_size = 1");
            if (statement == 6) {  // positions shifted, digitized points half-way
                const char byte = 1;
                (void)!write(ready[1], &byte, 1);
                // Pausing forever keeps the transaction open until SIGKILL arrives.
                for (;;) pause();
            }
        };
        PositionShiftPositions(1, {1, 1, 1, 1});
        _exit(3);  // never reached
    }
    // With the write end closed here as well, a child that dies before signalling makes read
    // return 0. The assertion then fails instead of the test hanging.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // While the transaction is open, SQLite's rollback journal sits beside the file.
    ASSERT_TRUE(QFile::exists(path() + "-journal"));
    // SIGKILL cannot be caught, so the child runs no cleanup and leaves its transaction
    // unfinished.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The one-page cache has already spilled changed pages, so the file on disk really differs.
    ASSERT_NE(ReadFile(path()), bytesBefore);  // half-written

    // Opening the file finds the leftover journal and rolls it back. That is why the check passes,
    // every value matches, and the journal is gone.
    EXPECT_EQ(Value("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(QFile::exists(path() + "-journal"));
    // and the next Update goes through whole
    PositionShiftPositions(1, {1, 1, 1, 1});
    ASSERT_FALSE(Shell.ErrorFlag);
    const std::vector<StoredPosition> positions = PositionReadPositions(1);
    ASSERT_EQ(positions.size(), 500u);
    // A single shift of 1 on the original x = 10 + order gives 11 + order for all 500 positions.
    for (const StoredPosition& p : positions) EXPECT_EQ(p.x, 11.0f + p.order);
}

// A value the sibling program never writes (nothing in a number field, text
// there, a number beyond what the field's type holds) is refused when it is
// read, naming the sample and the field. It used to be shown as 0, "Inf" or
// "-Inf", and Go drove the stage to it.
TEST_F(PositionTest, AValueItsFieldCannotHoldIsRefusedNamingSampleAndField) {
    // The lambda returns the RuntimeFailure text, or a marker if nothing was thrown, so a mismatch
    // shows up in EXPECT_EQ instead of aborting the test.
    const auto thrown = [](const std::function<void()>& read) -> QString {
        try {
            read();
        } catch (const RuntimeFailure& e) {
            return QString::fromStdString(e.what());
        }
        return "(nothing refused)";
    };
    const QString sample = "Sample row 3 of " + path() + ": field ";
    const QString position = "Position 2 of sample row 3 of " + path() + ": field ";
    const struct {
        const char* table;
        const char* field;
        const char* value;  // as SQL
        QString message;
    } cases[] = {
        {"Sample", "KiloVolts", "NULL", sample + "KiloVolts holds no value"},
        {"Sample", "BeamCurrents", "1e39", sample + "BeamCurrents holds 1e+39, beyond the range of the field"},
        {"Sample", "BeamCenterX", "-9e999", sample + "BeamCenterX holds -inf, beyond the range of the field"},
        {"Sample", "Numbers", "40000",
         sample + "Numbers holds 40000, which is not a whole number from -32768 to 32767"},
        {"Sample", "Types", "'two'", sample + "Types holds \"two\", which is not a number"},
        {"Sample", "FiducialSets", "NULL", sample + "FiducialSets holds no value"},
        {"Position", "StageX", "9e999", position + "StageX holds inf, beyond the range of the field"},
        {"Position", "StageY", "NULL", position + "StageY holds no value"},
        {"Position", "StageW", "'x'", position + "StageW holds \"x\", which is not a number"},
        {"Position", "GrainNumber", "-40000",
         position + "GrainNumber holds -40000, which is not a whole number from -32768 to 32767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field + " = " + c.value);
        // Each case starts from a fresh file, with sample row 3 holding positions 1 and 2.
        MakeFile({Sample(3, 2, 7, "Quartz")}, 2);
        {
            DatabaseConnection connection(path(), DatabaseConnection::Access::ReadWrite);
            // Ignoring CHECK constraints lets each bad value be stored, as another program might
            // store it.
            connection.run("PRAGMA ignore_check_constraints = ON");
            connection.run(QString("UPDATE \"%1\" SET \"%2\" = %3 WHERE ")
                               .arg(c.table, c.field, c.value) +
                           (QString(c.table) == "Sample" ? "\"RowOrder\" = 3"
                                                         : "\"PosToRow\" = 3 AND \"PosOrder\" = 2"));
        }
        Dialogs().shownMessages.clear();
        if (QString(c.table) == "Sample") {
            PositionSampleRecord read;
            PositionGetSample(3, read);
            EXPECT_TRUE(Shell.ErrorFlag);
            EXPECT_EQ(Messages(), QStringList{"PositionGetSample: " + c.message});
            // These three fields feed the list entries. The list must therefore throw the same
            // message, not show the bad value.
            if (QString(c.field) == "Numbers" || QString(c.field) == "Types" ||
                QString(c.field) == "FiducialSets") {
                EXPECT_EQ(thrown([] { PositionReadList(0); }), c.message);
            }
        } else {
            // Go refuses it, and the grid is not filled with it
            PositionRecord go;
            PositionGetPosition(3, 2, go);
            EXPECT_TRUE(Shell.ErrorFlag);
            EXPECT_EQ(Messages(), QStringList{"PositionGetPosition: " + c.message});
            // Reading all the positions throws too, so the grid is never filled with the bad
            // value.
            EXPECT_EQ(thrown([] { PositionReadPositions(3); }), c.message);
            // the sample's other position is still taken
            PositionGetPosition(3, 1, go);
            EXPECT_FALSE(Shell.ErrorFlag);
            // Position 1 of row 3 is still read, at x = 10 × 3 + 1 = 31.
            EXPECT_EQ(go.x, 31.0f);
        }
    }
}

// Texts longer than their fields (written by something else) are read no
// longer than the field, so the list, the labels and the editor show them at once.
TEST_F(PositionTest, TextsLongerThanTheirFieldsAreReadToTheFieldSize) {
    MakeFile({Sample(1, 2, 7, "Quartz")});
    // One million characters, far beyond any field, are written into three sample texts and a
    // fiducial description.
    const QString huge(1000000, 'n');
    {
        // as a program that keeps no field sizes writes them
        DatabaseConnection connection(path(), DatabaseConnection::Access::ReadWrite);
        connection.run("PRAGMA ignore_check_constraints = ON");
        connection.run("UPDATE \"Sample\" SET \"Names\" = ?, \"FileSetupNames\" = ?, "
                       "\"ColumnConditionStrings\" = ?",
                       {huge, huge, huge});
        connection.run("INSERT INTO \"Fiducial\" (\"FidSetNumber\", \"FidPointNumber\", "
                       "\"FidDescription\") VALUES (3, 1, ?)",
                       {huge});
    }
    PositionSampleRecord read;
    PositionGetSample(1, read);
    ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
    // Each text is cut to its field on reading: 64 for the name and the condition, 128 for the
    // setup name.
    EXPECT_EQ(read.name, huge.left(64));
    EXPECT_EQ(read.fileSetupName, huge.left(128));
    EXPECT_EQ(read.columnConditionString, huge.left(64));
    EXPECT_EQ(PositionReadList(2).front().text, "Un    7 Fid 0 " + huge.left(64));
    EXPECT_EQ(PositionReadList(0).front().text, "Un    7 Fid 0 " + huge.left(64));
    const auto sets = PositionReadFiducialSets();
    // Besides the set 0 entry there is only set 3, and its description is cut to 64 characters
    // too.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].first, "Fid 3 " + huge.left(64));
}
