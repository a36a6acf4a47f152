// The position file: creation, the "File" record, the version checks, every
// upgrade step, the transaction warnings, locking, damaged files and writers
// that fail half-way.

#include <QFile>
#include <cmath>
#include <ostream>
#include <string>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

#include "position_fixture.h"
#include "realtime/realtime_state.h"
#include "shell/number_format.h"

namespace {

QStringList Columns(const QString& path, const QString& table) {
    DatabaseConnection connection(path, DatabaseConnection::Access::ReadOnly);
    // The table name is bound as a parameter, so names with spaces or quotes need no escaping.
    QSqlQuery query = connection.run("SELECT name FROM pragma_table_info(?)", {table});
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    return names;
}

}  // namespace

// A new file must match the schema column for column, have the unique "Sample Rows" index, and
// hold exactly one File record. That record has type POSITION and version 5.41, with oversized
// text cut to its field width.
TEST_F(PositionTest, NewFileHasTheSchemaTheIndexAndOneFileRecord) {
    // 70 characters, so the stored Title shows the cut to 64.
    Settings.Title = QString(70, 'T');
    Settings.UserName = "Ann";
    // 300 characters, so the stored Description shows the cut to 255.
    Settings.Description = QString(300, 'D');
    Settings.CustomText1 = "Geology";
    PositionOpenNewFile();
    ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "PositionOpenNewFile");
    EXPECT_EQ(Dialogs().shownMessages[0].text, "Creating a new Position database: " + path());
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Information);
    // Creation goes through a ".new" name, and nothing may remain under that name once it
    // succeeds.
    EXPECT_FALSE(QFileInfo::exists(path() + ".new"));

    // Each table's columns are compared in PositionSchema order, so the file must also keep the
    // schema's field order.
    for (const SchemaTable& table : PositionSchema()) {
        QStringList expected;
        for (const SchemaField& field : table.fields) expected << field.name;
        EXPECT_EQ(Columns(path(), table.name), expected) << table.name;
    }
    EXPECT_EQ(Columns(path(), "File"), QStringList({"Type", "Version", "Title", "User",
                                                    "Description", "Custom1", "Custom2",
                                                    "Custom3"}));
    EXPECT_EQ(Value("SELECT \"unique\" FROM pragma_index_list('Sample') WHERE name = ?",
                    {"Sample Rows"})
                  .toInt(),
              1);
    EXPECT_EQ(Value("SELECT count(*) FROM \"File\"").toInt(), 1);
    EXPECT_EQ(Value("SELECT \"Type\" FROM \"File\"").toString(), "POSITION");
    // The stored value is read back as a double, so it is narrowed to float before comparing with
    // 5.41f. Comparing the double with 5.41f directly would fail on the float rounding.
    EXPECT_EQ(static_cast<float>(Value("SELECT \"Version\" FROM \"File\"").toDouble()), 5.41f);
    EXPECT_EQ(Value("SELECT \"Title\" FROM \"File\"").toString(), QString(64, 'T'));
    EXPECT_EQ(Value("SELECT \"Description\" FROM \"File\"").toString(), QString(255, 'D'));
    EXPECT_EQ(Value("SELECT \"User\" FROM \"File\"").toString(), "Ann");
    EXPECT_EQ(Value("SELECT \"Custom1\" FROM \"File\"").toString(), "Geology");
    EXPECT_FALSE(PositionDb.TransactionPending);

    // Reads the version back the same way an open does, and that read must raise no error on a
    // fresh file.
    EXPECT_EQ(FileInfoGetVersion(path(), "POSITION"), 5.41f);
    EXPECT_FALSE(Shell.ErrorFlag);
}

// Creating in a folder that does not exist must fail with ErrorFlag set. It must leave neither the
// file nor its ".new" name behind.
TEST_F(PositionTest, CreationThatFailsLeavesNoHalfMadeFile) {
    // the folder does not exist: nothing can be created there
    Settings.PositionDatabaseFile = folder.filePath("missing/POSITION.MDB");
    PositionOpenNewFile();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QFileInfo::exists(path() + ".new"));
    // The first message is the "Creating a new Position database" notice, so the error is the
    // second one, and it names the ".new" path.
    ASSERT_GE(Dialogs().shownMessages.size(), 2);
    EXPECT_EQ(Dialogs().shownMessages[1].title, "PositionOpenNewFile");
    EXPECT_TRUE(Dialogs().shownMessages[1].text.contains(path() + ".new"));
}

// Each older version gains what it lacks; the version is then 5.41.
struct UpgradeCase {
    // Written into the File record before the upgrade runs.
    float version;
    bool beamCentresFromStage;   // the 4.75 step ran
    bool fileSetupNumbersReset;  // the 4.81 step ran
};

// Lets gtest print a failing case as its version alone.
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << "version " << c.version; }

class PositionUpgradeTest : public PositionTest,
                            public ::testing::WithParamInterface<UpgradeCase> {};

// Makes a file at an old version, sets the stage positions, default magnification and column
// condition in Settings, then upgrades. It checks the new version, the added Sample columns, the
// Multiple table's columns, and which steps changed the values.
TEST_P(PositionUpgradeTest, AddsWhatTheVersionLacks) {
    const UpgradeCase c = GetParam();
    PositionSampleRecord s = Sample(1, 2, 7, "Quartz");
    s.fileSetupNumber = 9;
    s.columnConditionMethod = 1;
    s.columnConditionString = "old";
    s.multipleSetups = {};
    MakeFile({s}, 1, c.version);
    // Each statement sets the motor number in Settings and that motor's stage position at once.
    // For example, the X motor is 6 and stands at 12.5.
    RealTime.MotorPositions[Settings.XMotor = 6] = 12.5f;
    RealTime.MotorPositions[Settings.YMotor = 7] = 33.25f;
    RealTime.MotorPositions[Settings.ZMotor = 8] = 4.5f;
    RealTime.MotorPositions[Settings.WMotor = 9] = 2.0f;
    Settings.DefaultMagnification = 250.0f;
    Settings.ColumnConditionMethod = 0;
    Settings.ColumnConditionString = "15 kV 20 nA";

    // The upgrade runs on the file named by Settings, which MakeFile made.
    PositionUpdateMDBFile();
    ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
    EXPECT_EQ(static_cast<float>(Value("SELECT \"Version\" FROM \"File\"").toDouble()), 5.41f);
    for (const char* field : {"Magnification", "BeamCenterX", "BeamCenterW", "FileSetupNumbers",
                              "ColumnConditionMethods", "ColumnConditionStrings"})
        EXPECT_TRUE(Columns(path(), "Sample").contains(field)) << field;
    EXPECT_EQ(Columns(path(), "Multiple"),
              QStringList({"MulToRow", "MulOrder", "MultipleSetupNumbers"}));

    const float x = static_cast<float>(Value("SELECT \"BeamCenterX\" FROM \"Sample\"").toDouble());
    const float magnification =
        static_cast<float>(Value("SELECT \"Magnification\" FROM \"Sample\"").toDouble());
    // Only a file older than 4.75 takes its beam centres from the stage (12.5, 33.25, 2.0) and its
    // magnification from the default (250). Later files must keep 50 and 400.
    if (c.beamCentresFromStage) {
        EXPECT_EQ(x, 12.5f);
        EXPECT_EQ(static_cast<float>(Value("SELECT \"BeamCenterY\" FROM \"Sample\"").toDouble()),
                  33.25f);
        EXPECT_EQ(static_cast<float>(Value("SELECT \"BeamCenterW\" FROM \"Sample\"").toDouble()),
                  2.0f);
        EXPECT_EQ(magnification, 250.0f);
    } else {
        EXPECT_EQ(x, 50.0f);
        EXPECT_EQ(magnification, 400.0f);
    }
    // The 4.81 step resets the 9 written above to 0. It runs for 4.74 and 4.80, but not for 4.85.
    EXPECT_EQ(Value("SELECT \"FileSetupNumbers\" FROM \"Sample\"").toInt(),
              c.fileSetupNumbersReset ? 0 : 9);
    // the column-condition step runs for every version up to and including 4.85
    EXPECT_EQ(Value("SELECT \"ColumnConditionMethods\" FROM \"Sample\"").toInt(), 0);
    EXPECT_EQ(Value("SELECT \"ColumnConditionStrings\" FROM \"Sample\"").toString(),
              "15 kV 20 nA");
    EXPECT_FALSE(PositionDb.TransactionPending);
}

// 4.74 precedes both the 4.75 and 4.81 steps, 4.80 falls between them, and 4.85 follows both. All
// three still get the column-condition step.
INSTANTIATE_TEST_SUITE_P(Versions, PositionUpgradeTest,
                         ::testing::Values(UpgradeCase{4.74f, true, true},
                                           UpgradeCase{4.80f, false, true},
                                           UpgradeCase{4.85f, false, false}),
                         [](const ::testing::TestParamInfo<UpgradeCase>& info) {
                             // Rounding after scaling keeps a float such as 4.80f from naming the
                             // case 479 when its product lands just below 480. The names become
                             // From474, From480 and From485.
                             return "From" + std::to_string(std::lround(info.param.version * 100));
                         });

// A file already at the current version must come out byte-for-byte equal in its dump. If the
// column-condition step wrongly ran, "not used" would show up.
TEST_F(PositionTest, CurrentFileIsLeftAsItIs) {
    PositionSampleRecord s = Sample(1, 2, 7, "Quartz");
    s.columnConditionMethod = 1;
    s.columnConditionString = "kept";
    MakeFile({s});
    Settings.ColumnConditionString = "not used";
    const QStringList before = Dump();
    PositionUpdateMDBFile();
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(Dump(), before);
}

// The hook throws on the third statement of the upgrade's transaction, after earlier statements
// have run. All of them must be undone: the dump is unchanged, Magnification is absent, and no
// transaction is left pending.
TEST_F(PositionTest, UpgradeThatFailsHalfWayLeavesTheFileAsItWas) {
    MakeFile({Sample(1, 2, 7, "Quartz")}, 1, 4.74f);
    const QStringList before = Dump();
    TransactionStatementHook = [](int statement) {
        if (statement == 3) throw RuntimeFailure("disk I/O error");
    };
    PositionUpdateMDBFile();
    EXPECT_TRUE(Shell.ErrorFlag);
    // The error text is prefixed with the procedure name.
    EXPECT_EQ(Messages(), QStringList({"PositionUpdateMDBFile: disk I/O error"}));
    EXPECT_FALSE(PositionDb.TransactionPending);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(Columns(path(), "Sample").contains("Magnification"));
}

// type and version go into the File record, and message builds the exact expected text from the
// file path.
struct RefusalCase {
    const char* type;
    float version;
    QString (*message)(const QString& path);
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << "type " << c.type << ", version " << c.version;
}

class PositionRefusalTest : public PositionTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

// A file with the current tables but a wrong type or version must make FileInfoGetVersion return 0
// with one exclamation message. The upgrade must then also fail and leave the file unchanged.
TEST_P(PositionRefusalTest, RefusesWithItsMessage) {
    const RefusalCase c = GetParam();
    {
        QFile::remove(path());
        DatabaseConnection connection(path(), DatabaseConnection::Access::Create);
        PositionCreateTables(connection, ProgramVersion);
        FileInfoCreateTable(connection, c.type, c.version);
    }
    EXPECT_EQ(FileInfoGetVersion(path(), "POSITION"), 0.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "FileInfoGetVersion");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    EXPECT_EQ(Dialogs().shownMessages[0].text, c.message(path()));

    // the window's preparation stops there and changes nothing
    const QStringList before = Dump();
    // Clears the refusal already checked, so only what the upgrade shows remains.
    Dialogs().shownMessages.clear();
    PositionUpdateMDBFile();
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Dump(), before);
}

// The cases are a foreign type, a version newer than the program, and a version old enough to be
// called 16 bit. The expected texts keep the spacing the program's number format gives, "v.  6.5".
INSTANTIATE_TEST_SUITE_P(
    Refusals, PositionRefusalTest,
    ::testing::Values(
        RefusalCase{"USER", 5.41f,
                    [](const QString& p) { return "File " + p + " is not a POSITION database"; }},
        RefusalCase{"POSITION", 6.5f,
                    [](const QString&) {
                        return QString(
                            "The database file version number (v.  6.5) is newer than the "
                            "program version number (v.  5.41). Please upgrade the program "
                            "files to v.  6.5 or higher and try again.");
                    }},
        RefusalCase{"POSITION", 3.5f, [](const QString& p) {
                        return "The database file version number (v.  3.5) indicates that " + p +
                               " is a 16 bit database. Please convert the database file to the "
                               "new 32 bit database format by using the appropriate Import "
                               "feature.";
                    }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // Gives names such as USERVersion541 and POSITIONVersion650.
        return std::string(info.param.type) + "Version" +
               std::to_string(std::lround(info.param.version * 100));
    });

// A file the other program or a hand edit left without a table or field it
// must have is refused at open, naming what is missing; a missing field used
// to read as its own name ("Names" for every sample).
TEST_F(PositionTest, AFileWithoutATableOrFieldItMustHaveIsRefusedNamingIt) {
    // Each case names a table, or a single field of it, to leave out of a file at the given
    // version. An empty expected text means the file must be accepted, because the upgrade itself
    // adds what is missing.
    const struct {
        const char* table;  // what is left out
        const char* field;  // "" = the whole table
        float version;
        QString missing;  // "" = taken
    } cases[] = {
        {"Sample", "Names", ProgramVersion, "no field Names in table Sample"},
        {"Position", "StageX", ProgramVersion, "no field StageX in table Position"},
        {"Multiple", "", ProgramVersion, "no table Multiple"},
        {"Sample", "Magnification", 4.80f, "no field Magnification in table Sample"},
        // what the upgrade adds may be missing
        {"Multiple", "", 4.80f, ""},
        {"Sample", "ColumnConditionStrings", 4.85f, ""},
    };
    // Each file is rebuilt by hand from PositionSchema, so the omission is the only difference
    // from a real file of that version.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field + " " + std::to_string(c.version));
        QFile::remove(path());
        {
            DatabaseConnection connection(path(), DatabaseConnection::Access::Create);
            for (const SchemaTable& table : PositionSchema()) {
                // A table is skipped when it is newer than the version, or when it is the one left
                // out whole (the field is the empty string). So {"Multiple", "", 4.80} leaves
                // Multiple out, and the upgrade must create it.
                if (table.since > c.version || (QString(table.name) == c.table && !*c.field))
                    continue;
                QStringList fields;
                for (const SchemaField& field : table.fields)
                    if (field.since <= c.version &&
                        !(QString(table.name) == c.table && QString(field.name) == c.field))
                        fields << SchemaFieldDeclaration(field);
                connection.run("CREATE TABLE " + SqlIdentifier(table.name) + " (" +
                               fields.join(", ") + ")");
            }
            FileInfoCreateTable(connection, "POSITION", c.version);
            // The insert names the Names column, so no row is added when Names is missing. None is
            // added in the Multiple cases either.
            if (QString(c.field) != "Names" && QString(c.table) != "Multiple")
                connection.run("INSERT INTO \"Sample\" (\"RowOrder\", \"Types\", \"Numbers\", "
                               "\"Names\") VALUES (1, 2, 7, 'Quartz')");
        }
        const QStringList before = Dump();
        Dialogs().shownMessages.clear();
        PositionUpdateMDBFile();
        // Accepted cases only need the upgrade to run without error, so the refusal checks are
        // skipped.
        if (c.missing.isEmpty()) {
            EXPECT_FALSE(Shell.ErrorFlag) << Messages().join('\n').toStdString();
            continue;
        }
        EXPECT_TRUE(Shell.ErrorFlag);
        // The refusal names the file and exactly what it lacks, and the dump must be unchanged.
        EXPECT_EQ(Messages(), QStringList({"PositionUpdateMDBFile: The position database " +
                                           path() + " cannot be used: it has " + c.missing}));
        EXPECT_EQ(Dump(), before) << "nothing added to a refused file";
    }
}

// A name of only spaces counts as blank, and the call returns 0.
TEST_F(PositionTest, BlankNameIsRefused) {
    EXPECT_EQ(FileInfoGetVersion("  ", "POSITION"), 0.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(Messages(), QStringList({"FileInfoGetVersion: Database file name is blank"}));
}

// A file that is no position database of ours ends in one message naming it.
TEST_F(PositionTest, DamagedAndForeignFilesGiveAMessageNamingTheFile) {
    // The well-known 16-byte SQLite header, followed by filler, makes the file look like SQLite
    // while the rest cannot be read.
    QByteArray sqliteHeaderOnly("SQLite format 3\0", 16);
    sqliteHeaderOnly.append(QByteArray(200, '\x7f'));
    // Each byte pattern needs its own wording, and the message must always contain the file path.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"zero length", QByteArray(), "is empty (zero length)"},
        {"text", QByteArray("[General]\r\nTitle=x\r\n"), "is not a database file"},
        {"damaged header", sqliteHeaderOnly, "is damaged or is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs().shownMessages.clear();
        // Replaces the whole file each time round, so cases do not carry over.
        WriteFile(path(), c.bytes);
        EXPECT_EQ(FileInfoGetVersion(path(), "POSITION"), 0.0f);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "FileInfoGetVersion");
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(path()));
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(c.expected))
            << Dialogs().shownMessages[0].text.toStdString();
        // and the other operations refuse it the same way
        Dialogs().shownMessages.clear();
        // Editing must refuse with one message naming the file. The bytes must stay exactly as
        // written, so a refused file is neither repaired nor recreated.
        PositionEditSample(1, Sample(1, 2, 1, "x"));
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(path()));
        EXPECT_EQ(ReadFile(path()), c.bytes);
    }
    // a database of ours without its "File" record
    QFile::remove(path());
    {
        DatabaseConnection connection(path(), DatabaseConnection::Access::Create);
        PositionCreateTables(connection, ProgramVersion);
    }
    Dialogs().shownMessages.clear();
    EXPECT_EQ(FileInfoGetVersion(path(), "POSITION"), 0.0f);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "The database file " + path() + " has no table File");
}

// A second begin, a commit with nothing pending and a rollback with nothing pending each show one
// exclamation warning. None of them sets ErrorFlag.
TEST_F(PositionTest, TransactionWarnings) {
    MakeFile({});
    DatabaseConnection connection(path(), DatabaseConnection::Access::ReadWrite);
    TransactionBegin("First", path(), connection);
    EXPECT_TRUE(PositionDb.TransactionPending);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    // The second begin warns but leaves a transaction pending, as the message's promise to commit
    // and carry on implies.
    TransactionBegin("Second", path(), connection);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_TRUE(PositionDb.TransactionPending);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    // The blank line inside each warning is two CRLF pairs.
    const QString crlf2 = "\r\n\r\n";
    EXPECT_EQ(Dialogs().shownMessages[0].title, "TransactionBegin");
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "A BEGIN transaction process was attempted by procedure Second on database " +
                  path() +
                  " before the current transaction was committed. This is not a good thing "
                  "generally and may indicate that an uncomitted transaction is pending. The "
                  "program will attempt to commit the current transaction and continue with the "
                  "new BEGIN transaction. " +
                  crlf2 +
                  "However it is strongly suggested that this warning (including the procedure "
                  "and database names above) be reported to Zylmark technical support "
                  "immediately (if not sooner).");
    // This commit closes the pending transaction without a new message, so the count stays 1.
    TransactionCommit("Second", path());
    EXPECT_FALSE(PositionDb.TransactionPending);
    EXPECT_EQ(Dialogs().shownMessages.size(), 1);

    // Nothing is pending now, so the commit is skipped with a warning.
    TransactionCommit("Third", path());
    ASSERT_EQ(Dialogs().shownMessages.size(), 2);
    EXPECT_EQ(Dialogs().shownMessages[1].title, "TransactionCommit");
    EXPECT_TRUE(Dialogs().shownMessages[1].text.startsWith(
        "A COMMIT transaction process was attempted by procedure Third on database " + path() +
        " when no current transaction is pending. This is not a good thing generally and may "
        "indicate that some database transactions are not protected. The program will skip the "
        "COMMIT transaction and continue. " +
        crlf2 + "However it is strongly suggested"));

    TransactionRollback("Fourth", path());
    ASSERT_EQ(Dialogs().shownMessages.size(), 3);
    EXPECT_EQ(Dialogs().shownMessages[2].title, "TransactionRollback");
    EXPECT_EQ(Dialogs().shownMessages[2].text,
              "A ROLLBACK transaction process was attempted by procedure Fourth on database " +
                  path() +
                  " when no current transaction is pending. This is generally not a serious "
                  "problem and the ROLLBACK process will simply be ignored." +
                  crlf2 +
                  "However it is suggested that this warning (including the procedure and "
                  "database names above) be reported to Zylmark technical support.");
    for (const ShownMessage& m : Dialogs().shownMessages) EXPECT_EQ(m.buttons, MsgBox::Exclamation);
    EXPECT_FALSE(Shell.ErrorFlag);
}

// A delete inside a transaction that is rolled back must leave the dump unchanged. It must also
// leave no message and no pending transaction.
TEST_F(PositionTest, RollbackUndoesTheWrites) {
    MakeFile({Sample(1, 2, 7, "Quartz")});
    const QStringList before = Dump();
    {
        DatabaseConnection connection(path(), DatabaseConnection::Access::ReadWrite);
        TransactionBegin("Test", path(), connection);
        connection.run("DELETE FROM \"Position\"");
        TransactionRollback("Test", path());
    }
    EXPECT_FALSE(PositionDb.TransactionPending);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
    EXPECT_EQ(Dump(), before);
}

TEST_F(PositionTest, AFileTheOtherProgramHoldsEndsInAMessageNamingIt) {
    MakeFile({Sample(1, 2, 7, "Quartz")});
    const QStringList before = Dump();
    {
        // the other program writes: it holds the exclusive lock
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE")) << lock.lastError().text().toStdString();

        // The edit waits out the fixture's lock wait and then fails with one message naming the
        // file.
        PositionEditSample(1, Sample(1, 2, 7, "Changed"));
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "PositionEditSample");
        // the fixture's lock wait is 0.2 s
        const QString locked = "The database file " + path() +
                               " is in use by another program and stayed locked for .2 seconds. "
                               "Please try again when the other program has finished with it.";
        // The wait appears as ".2" with no leading zero.
        EXPECT_EQ(Dialogs().shownMessages[0].text, locked);

        // reading waits too, and says the same
        Dialogs().shownMessages.clear();
        PositionSampleRecord sample;
        PositionGetSample(1, sample);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, locked);
        // Ending the exclusive transaction releases the lock before the connection closes.
        lock.exec("ROLLBACK");
        other.close();
    }
    // removeDatabase is called only after the block has destroyed the QSqlDatabase and QSqlQuery
    // objects, because Qt warns about removing a connection still in use.
    QSqlDatabase::removeDatabase("other-program");
    EXPECT_FALSE(PositionDb.TransactionPending);
    EXPECT_EQ(Dump(), before);
    // once the other program has let go, the edit goes through
    Dialogs().shownMessages.clear();
    PositionEditSample(1, Sample(1, 2, 7, "Changed"));
    EXPECT_FALSE(Shell.ErrorFlag);
    // With the lock gone, the same edit must succeed and write the new name.
    EXPECT_EQ(Value("SELECT \"Names\" FROM \"Sample\"").toString(), "Changed");
}

// After a read, an edit and a list read, no Qt connection whose name starts with "vellograph-db-"
// may remain registered.
TEST_F(PositionTest, ConnectionsAreClosedAfterEveryOperation) {
    MakeFile({Sample(1, 2, 7, "Quartz")});
    PositionSampleRecord sample;
    PositionGetSample(1, sample);
    PositionEditSample(1, sample);
    (void)PositionReadList(0);
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("vellograph-db-")) << name.toStdString();
}
