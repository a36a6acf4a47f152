// Genuine Microsoft Jet files: read through libmdb and converted into our own
// format. The two files (Jet 3 and Jet 4) lie in the shared test data beside
// the repository; a clone without that folder skips these tests.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>
#include <functional>

#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "position_fixture.h"
#include "pump.h"
#include "positions/form_position.h"
#include "positions/jet_convert.h"
#include "positions/jet_reader.h"
#include "shell/log.h"

#include <QListWidget>

namespace {

const QString kJetFolder = QStringLiteral(VELLOGRAPH_JET_TESTDATA);

QString JetPath(const QString& name) { return QDir(kJetFolder).filePath(name); }

// The genuine files lie in the shared test data beside the repository. A bare
// clone has no shared folder and skips these tests, saying so; where the
// shared folder is there, missing files are a failure, never a quiet skip.
bool SharedFolderPresent() { return QDir(kJetFolder + "/../..").exists(); }

#define REQUIRE_JET_FILES()                                                                 \
    if (!QFileInfo::exists(JetPath("nwind.mdb")) ||                                         \
        !QFileInfo::exists(JetPath("DateTestDatabase.mdb"))) {                              \
        if (SharedFolderPresent())                                                          \
            FAIL() << "the shared test data is there but the genuine Jet files are not in " \
                   << kJetFolder.toStdString();                                             \
        GTEST_SKIP() << "skipped: no shared test data beside the repository ("             \
                     << kJetFolder.toStdString() << "), so no genuine Jet files";          \
    }

const ::JetTable* Find(const JetFile& file, const std::string& name) {
    for (const ::JetTable& table : file.tables)
        if (table.name == name) return &table;
    return nullptr;
}

int Column(const ::JetTable& table, const std::string& name) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name == name) return static_cast<int>(i);
    return -1;
}

QString Text(const JetValue& value) { return JetValueToVariant(value).toString(); }

QByteArray Hash(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// the number of rows of each table of nwind.mdb
const std::map<std::string, size_t> kNwindRows = {
    {"Order Details", 2155}, {"Orders", 830},    {"Products", 77},
    {"Shippers", 3},         {"Categories", 8},  {"Customers", 91},
    {"Employees", 9},        {"Suppliers", 29},  {"Umsätze", 830},
};

}  // namespace

TEST_F(PositionTest, JetReaderReadsEveryTableAndRowOfAJet3File) {
    REQUIRE_JET_FILES();
    const JetFile file = JetReadFile(JetPath("nwind.mdb").toStdString());
    EXPECT_EQ(file.jetVersion, 3);
    ASSERT_EQ(file.tables.size(), kNwindRows.size());
    for (const auto& [name, rows] : kNwindRows) {
        const ::JetTable* table = Find(file, name);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->rows.size(), rows) << name;
        for (const auto& row : table->rows) ASSERT_EQ(row.size(), table->columns.size());
    }

    const ::JetTable& orders = *Find(file, "Orders");
    const auto& first = orders.rows.front();
    EXPECT_EQ(std::get<int64_t>(first[Column(orders, "OrderID")]), 10330);
    EXPECT_EQ(Text(first[Column(orders, "CustomerID")]), "LILAS");
    EXPECT_EQ(orders.columns[Column(orders, "OrderDate")].type, JetType::DateTime);
    EXPECT_EQ(Text(first[Column(orders, "OrderDate")]), "1994-11-16 00:00:00");
    EXPECT_EQ(orders.columns[Column(orders, "Freight")].type, JetType::Money);
    EXPECT_DOUBLE_EQ(std::get<double>(first[Column(orders, "Freight")]), 12.75);
    EXPECT_EQ(Text(first[Column(orders, "ShipAddress")]),
              QString::fromUtf8("Carrera 52 con Ave. Bolívar #65-98 Llano Largo"));
    // an empty field reads as ""
    EXPECT_EQ(Text(orders.rows[1][Column(orders, "ShipRegion")]), "");

    const ::JetTable& customers = *Find(file, "Customers");
    bool found = false;
    for (const auto& row : customers.rows)
        if (Text(row[Column(customers, "CustomerID")]) == "BERGS") {
            EXPECT_EQ(Text(row[Column(customers, "CompanyName")]),
                      QString::fromUtf8("Berglunds snabbköp"));
            EXPECT_EQ(Text(row[Column(customers, "City")]), QString::fromUtf8("Luleå"));
            found = true;
        }
    EXPECT_TRUE(found);

    // the table with a non-ASCII name holds the orders again
    const ::JetTable& umsaetze = *Find(file, "Umsätze");
    EXPECT_EQ(std::get<int64_t>(umsaetze.rows.front()[Column(umsaetze, "OrderID")]), 10330);
    // one table by name, in any case
    const JetFile shippers = JetReadFile(JetPath("nwind.mdb").toStdString(), "shippers");
    ASSERT_EQ(shippers.tables.size(), 1u);
    EXPECT_EQ(shippers.tables[0].rows.size(), 3u);
    EXPECT_THROW(JetReadFile(JetPath("nwind.mdb").toStdString(), "SamSetup"), JetReadError);
}

TEST_F(PositionTest, JetReaderReadsTheDatesAndTextsOfAJet4File) {
    REQUIRE_JET_FILES();
    const JetFile file = JetReadFile(JetPath("DateTestDatabase.mdb").toStdString());
    EXPECT_EQ(file.jetVersion, 4);
    const ::JetTable* table = Find(file, "DateTest");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 6u);
    const int id = Column(*table, "IDCol"), date = Column(*table, "DateTimeCol");
    const int longText = Column(*table, "LongTextCol"), shortText = Column(*table, "ShortTextCol");
    EXPECT_EQ(table->columns[longText].type, JetType::Memo);
    EXPECT_EQ(table->columns[shortText].type, JetType::Text);
    EXPECT_EQ(std::get<int64_t>(table->rows[0][id]), 1);
    EXPECT_EQ(Text(table->rows[0][date]), "2021-12-02 00:00:00");
    EXPECT_EQ(Text(table->rows[0][longText]), "Hello");
    EXPECT_EQ(Text(table->rows[5][longText]), "New line\r\nin field");
    EXPECT_EQ(Text(table->rows[5][shortText]), "No new line");
    // dates far from 1900 keep their year
    EXPECT_TRUE(Text(table->rows[1][date]).startsWith("9999-")) << Text(table->rows[1][date]).toStdString();
    EXPECT_LT(Text(table->rows[2][date]), QString("1900-")) << Text(table->rows[2][date]).toStdString();
    EXPECT_LT(Text(table->rows[3][date]), QString("1000-")) << Text(table->rows[3][date]).toStdString();
}

TEST_F(PositionTest, ConversionKeepsEveryTableRowAndValueAndTheOriginalBesideIt) {
    REQUIRE_JET_FILES();
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        QFile::remove(path());
        ASSERT_TRUE(QFile::copy(JetPath(name), path()));
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray original = Hash(path());
        const JetFile jet = JetReadFile(path().toStdString());

        JetConvertPositionFile(path());
        ASSERT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
        const QString kept = folder.filePath("POSITION-jet-original.MDB");
        EXPECT_EQ(Hash(kept), original);  // never written
        EXPECT_EQ(DatabaseFileKindOf(path()), DatabaseFileKind::SQLite);

        for (const ::JetTable& table : jet.tables) {
            const QString tableName = QString::fromStdString(table.name);
            const DatabaseTable converted = ReadDatabaseTable(path(), tableName);
            ASSERT_EQ(converted.rows.size(), table.rows.size()) << table.name;
            ASSERT_EQ(converted.columns.size(), static_cast<int>(table.columns.size()));
            for (size_t r = 0; r < table.rows.size(); ++r)
                for (size_t c = 0; c < table.columns.size(); ++c) {
                    const QVariant expected = JetValueToVariant(table.rows[r][c]);
                    const QVariant actual = converted.rows[r][c];
                    if (table.columns[c].type == JetType::Ole ||
                        table.columns[c].type == JetType::Binary)
                        EXPECT_EQ(actual.toByteArray(), expected.toByteArray());
                    else if (!expected.isValid())
                        EXPECT_TRUE(actual.isNull()) << table.name << " row " << r;
                    else
                        EXPECT_EQ(actual.toString(), expected.toString())
                            << table.name << " row " << r << " " << table.columns[c].name;
                }
        }
        QFile::remove(kept);
    }
    // the converted file keeps the Jet field types
    EXPECT_EQ(Value("SELECT type FROM pragma_table_info('DateTest') WHERE name = 'DateTimeCol'")
                  .toString(),
              "DATETIME");
}

TEST_F(PositionTest, TheFirstBytesDecideTheReaderNeverTheName) {
    REQUIRE_JET_FILES();
    const QString jetNamedText = folder.filePath("notes.txt");
    ASSERT_TRUE(QFile::copy(JetPath("nwind.mdb"), jetNamedText));
    EXPECT_EQ(DatabaseFileKindOf(jetNamedText), DatabaseFileKind::Jet);
    EXPECT_EQ(ReadDatabaseTable(jetNamedText, "Shippers").rows.size(), 3u);
    MakeFile({});
    EXPECT_EQ(DatabaseFileKindOf(path()), DatabaseFileKind::SQLite);
    EXPECT_EQ(DatabaseFileKindOf(folder.filePath("none.mdb")), DatabaseFileKind::Missing);
    // a Jet file is never opened for writing
    EXPECT_THROW(DatabaseConnection(jetNamedText, DatabaseConnection::Access::ReadWrite),
                 RuntimeFailure);
    // a Jet file that is no position or setup database is refused by its type
    EXPECT_EQ(FileInfoGetVersion(jetNamedText, "QUORRA"), 0.0f);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(jetNamedText));
}

TEST_F(PositionTest, DamagedJetFilesEndInAMessage) {
    REQUIRE_JET_FILES();
    QFile source(JetPath("DateTestDatabase.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const QByteArray cases[] = {
        whole.left(19),    // the header's magic only
        whole.left(4096),  // the first page only
        whole.left(whole.size() / 2),
        [&] {  // the catalogue page overwritten
            QByteArray bytes = whole;
            for (int i = 2 * 4096; i < 3 * 4096 && i < bytes.size(); ++i) bytes[i] = '\xa5';
            return bytes;
        }(),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        Dialogs().shownMessages.clear();
        const QString damaged = WriteFile(folder.filePath("SETUP.MDB"), bytes);
        EXPECT_EQ(DatabaseFileKindOf(damaged), DatabaseFileKind::Jet);
        EXPECT_EQ(FileInfoGetVersion(damaged, "QUORRA"), 0.0f);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(damaged));
    }
}

namespace {

// Bytes of DateTestDatabase.mdb changed so that libmdb reads its table
// catalogue for ever (found by mutating the file).
const std::vector<std::pair<int, int>> kEndlessCatalogue = {
    {15135, 0145},  {33037, 0112},  {43190, 0224},  {44910, 0200},  {52150, 0212},
    {57378, 0377}, {57379, 0377}, {60692, 0155}, {121406, 0377}, {121407, 0177},
         {150354, 00}, {162606, 0377}, {176115, 0113}, {195530, 0360}, {212132, 0376},
         {216112, 0377}, {216113, 0377}, {217028, 0377}, {229850, 0300}, {240374, 0377},
         {240375, 0177}};

}  // namespace

// Pages on which libmdb goes round for ever (found by mutating the Jet 4 file):
// the reading is given up, with a message, instead of hanging the program.
TEST_F(PositionTest, AJetFileThatWouldKeepTheReaderBusyForEverEndsInAMessage) {
    REQUIRE_JET_FILES();
    QFile source(JetPath("DateTestDatabase.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const std::vector<std::vector<std::pair<int, int>>> patches = {
        // endless rows
        {{27698, 0354}, {42698, 017}, {71075, 0200}, {88802, 043}, {90074, 0221},
         {91616, 0256}, {158138, 0152}, {192086, 0272}, {195153, 052}, {257669, 024}},
        kEndlessCatalogue,
    };
    const double saved = JetReadTimeLimit;
    JetReadTimeLimit = 1.0;
    for (const auto& patch : patches) {
        QByteArray bytes = whole;
        for (const auto& [offset, value] : patch) bytes[offset] = static_cast<char>(value);
        const QString damaged = WriteFile(folder.filePath("SETUP.MDB"), bytes);
        Dialogs().shownMessages.clear();
        EXPECT_EQ(FileInfoGetVersion(damaged, "QUORRA"), 0.0f);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(damaged));
        // the conversion reads every table: it ends, converted or refused
        // with the file left as it was
        QFile::remove(path());
        QFile::remove(folder.filePath("POSITION-jet-original.MDB"));
        const QString position = WriteFile(path(), bytes);
        Dialogs().shownMessages.clear();
        JetConvertPositionFile(position);
        if (Shell.ErrorFlag) {
            ASSERT_EQ(Dialogs().shownMessages.size(), 1);
            EXPECT_EQ(Dialogs().shownMessages[0].title, "JetConvertPositionFile");
            EXPECT_TRUE(Dialogs().shownMessages[0].text.contains(position + " could not be read"))
                << Dialogs().shownMessages[0].text.toStdString();
            EXPECT_EQ(ReadFile(position), bytes);
            EXPECT_FALSE(QFileInfo::exists(folder.filePath("POSITION-jet-original.MDB")));
        } else {
            EXPECT_EQ(DatabaseFileKindOf(position), DatabaseFileKind::SQLite);
            EXPECT_EQ(ReadFile(folder.filePath("POSITION-jet-original.MDB")), bytes);
        }
    }
    JetReadTimeLimit = saved;
}

// A Jet file that is no position file (or of a version the program does not
// take) is refused before any question, conversion or rename: it keeps its name.
TEST_F(PositionTest, AJetFileThatIsNoPositionFileIsRefusedBeforeAnythingIsRenamed) {
    REQUIRE_JET_FILES();
    ASSERT_TRUE(QFile::copy(JetPath("nwind.mdb"), path()));
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = Hash(path());
    FormPOSITION form;
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        Dialogs().shownMessages.clear();
        Dialogs().messageAnswers = {MsgBox::Yes};
        PositionLoad(form);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1) << Messages().join("\n").toStdString();
        EXPECT_EQ(Dialogs().shownMessages[0].title, "FileInfoGetVersion");
        EXPECT_EQ(Dialogs().shownMessages[0].text.toStdString(),
                  ("The database file " + path() + " could not be read: it has no table File")
                      .toStdString());
        EXPECT_EQ(Hash(path()), original);
        EXPECT_EQ(DatabaseFileKindOf(path()), DatabaseFileKind::Jet);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath("POSITION-jet-original.MDB")));
        EXPECT_EQ(form.ListDigitize->count(), 0);
    }
}

// A conversion stopped half-way (the program killed, the power gone) is
// finished or undone at the next open, never answered with an empty database.
TEST_F(PositionTest, AConversionCutShortIsFinishedOrUndoneAtTheNextOpen) {
    REQUIRE_JET_FILES();
    const QString jet = folder.filePath("jet-copy.mdb");
    ASSERT_TRUE(QFile::copy(JetPath("nwind.mdb"), jet));
    const QByteArray jetHash = Hash(jet);
    const QString original = folder.filePath("POSITION-jet-original.MDB");
    const auto converted = [&](const QString& target) {
        JetWriteSqlite(JetReadFile(jet.toStdString()), target);
    };
    struct Case {
        const char* what;
        std::function<void()> leftBehind;
        DatabaseFileKind kind;  // of POSITION.MDB afterwards
        bool originalKept;
        const char* logged;
    };
    const Case cases[] = {
        {"stopped after the original's second name, before the converted file took the first",
         [&] {
             QFile::copy(jet, path());
             ::link(QFile::encodeName(path()).constData(), QFile::encodeName(original).constData());
             converted(JetConversionScratchName(path()));
         },
         DatabaseFileKind::Jet, false, "had been cut short; it has been undone"},
        {"stopped while the converted file was being written",
         [&] {
             QFile::copy(jet, path());
             WriteFile(JetConversionScratchName(path()), "SQLite format 3");
         },
         DatabaseFileKind::Jet, false, "had been cut short; it has been undone"},
        {"an earlier version stopped between its two renames",
         [&] {
             QFile::copy(jet, original);
             converted(path() + ".new");
         },
         DatabaseFileKind::SQLite, true, "had been cut short; it is now finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : {path(), original, JetConversionScratchName(path()),
                                    path() + ".new"})
            QFile::remove(name);
        c.leftBehind();
        Log.PendingLogText.clear();
        JetFinishCutShortConversion(path());
        EXPECT_FALSE(Shell.ErrorFlag) << Messages().join("\n").toStdString();
        EXPECT_EQ(DatabaseFileKindOf(path()), c.kind);
        if (c.kind == DatabaseFileKind::Jet) {
            EXPECT_EQ(Hash(path()), jetHash);
        }
        EXPECT_EQ(QFileInfo::exists(original), c.originalKept);
        if (c.originalKept) {
            EXPECT_EQ(Hash(original), jetHash);
        }
        EXPECT_FALSE(QFileInfo::exists(JetConversionScratchName(path())));
        EXPECT_FALSE(QFileInfo::exists(path() + ".new"));
        EXPECT_TRUE(Log.PendingLogText.contains(c.logged)) << Log.PendingLogText.toStdString();
    }

    // a new empty database cut short is no conversion: nothing is taken for one
    for (const QString& name : {path(), original}) QFile::remove(name);
    WriteFile(path() + ".new", "SQLite format 3");
    JetFinishCutShortConversion(path());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// A Jet file whose table libmdb can follow only in part (one data page of
// "Order Details" no longer marked as one, or claiming no rows) is converted
// all or nothing: the file stays as it was, nothing is written beside it, and
// the message names the table and how much of it could be read.
namespace {

constexpr int kJet3Page = 2048;

// The fourth data page (type 1) of nwind.mdb's "Order Details", whose table
// definition is page 415; 0 when there is none.
int OrderDetailsPage(const QByteArray& nwind) {
    int seen = 0;
    for (int p = 0; (p + 1) * kJet3Page <= nwind.size(); ++p)
        if (nwind[p * kJet3Page] == 1 &&
            qFromLittleEndian<quint32>(nwind.constData() + p * kJet3Page + 4) == 415 &&
            ++seen == 4)
            return p;
    return 0;
}

QByteArray Nwind() {
    QFile source(JetPath("nwind.mdb"));
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

}  // namespace

TEST_F(PositionTest, AJetTableReadOnlyInPartIsNoConversion) {
    REQUIRE_JET_FILES();
    const QByteArray whole = Nwind();
    const int page = OrderDetailsPage(whole);
    ASSERT_GT(page, 0);
    constexpr int kPage = kJet3Page;
    const struct {
        const char* damage;
        int offset;
        QByteArray bytes;
        const char* read;
    } cases[] = {
        {"page type", page * kPage, QByteArray(1, '\0'), "2077 of its 2155 rows"},
        {"row count", page * kPage + 8, QByteArray(2, '\0'), "2078 of its 2155 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        QByteArray bytes = whole;
        bytes.replace(c.offset, c.bytes.size(), c.bytes);
        QFile::remove(path());
        const QString position = WriteFile(path(), bytes);
        Dialogs().shownMessages.clear();
        JetConvertPositionFile(position);
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "JetConvertPositionFile");
        EXPECT_EQ(Dialogs().shownMessages[0].text.toStdString(),
                  ("The database file " + position +
                   " could not be read: table Order Details could be read only in part (" +
                   c.read + ")")
                      .toStdString());
        EXPECT_EQ(ReadFile(position), bytes);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"POSITION.MDB"});
    }
}

// What libmdb says about a damaged page never reaches the terminal: in debug
// mode its first lines are in the log.
TEST_F(PositionTest, TheJetLibrarysOwnWarningsGoToTheDebugLogOnly) {
    REQUIRE_JET_FILES();
    QByteArray bytes = Nwind();
    const int page = OrderDetailsPage(bytes);
    ASSERT_GT(page, 0);
    bytes[page * kJet3Page] = '\0';
    const QString damaged = WriteFile(folder.filePath("SETUP.MDB"), bytes);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        Shell.DebugMode = debug;
        Log.PendingLogText.clear();
        // the terminal is a scratch file meanwhile
        const int scratch = memfd_create("terminal", 0);
        ASSERT_GE(scratch, 0);
        fflush(stderr);
        const int terminal = dup(STDERR_FILENO);
        dup2(scratch, STDERR_FILENO);
        EXPECT_THROW(ReadDatabaseTable(damaged, "Order Details"), RuntimeFailure);
        fflush(stderr);
        dup2(terminal, STDERR_FILENO);
        close(terminal);
        const off_t written = lseek(scratch, 0, SEEK_END);
        close(scratch);
        EXPECT_EQ(written, 0) << "nothing of the library's reaches the terminal";
        if (debug) {
            EXPECT_TRUE(Log.PendingLogText.contains("The Jet library's warnings while reading " +
                                                    damaged + ":\r\n"))
                << Log.PendingLogText.toStdString();
            EXPECT_TRUE(Log.PendingLogText.contains("doesn't match")) << Log.PendingLogText.toStdString();
        } else {
            EXPECT_EQ(Log.PendingLogText, "");
        }
    }
    Shell.DebugMode = false;
}

namespace {

// The first child of process `pid`, 0 when it has none (yet).
pid_t FirstChildOf(pid_t pid) {
    QFile children(QString("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) return 0;
    return static_cast<pid_t>(children.readAll().trimmed().split(' ').value(0).toInt());
}

// Whether process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

}  // namespace

// A reader on a page where libmdb goes round for ever ends with the program
// that started it, also when the program is killed and cannot end it itself.
TEST_F(PositionTest, TheJetReaderEndsWithTheProgram) {
    REQUIRE_JET_FILES();
    QFile source(JetPath("DateTestDatabase.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    for (const auto& [offset, value] : kEndlessCatalogue) bytes[offset] = static_cast<char>(value);
    const std::string damaged = WriteFile(folder.filePath("SETUP.MDB"), bytes).toStdString();
    fflush(nullptr);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        JetReadTimeLimit = 600.0;
        try {
            JetReadFile(damaged);
        } catch (...) {
        }
        _exit(0);
    }
    pid_t reader = 0;
    const bool started = PumpUntil([&] { return (reader = FirstChildOf(program)) > 0; });
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ASSERT_TRUE(started);
    const bool ended = PumpUntil([&] { return Ended(reader); });
    if (!ended) kill(reader, SIGKILL);
    EXPECT_TRUE(ended) << "the reader outlived the program";
}

// The program goes on while a child reads (its timers run, its windows
// answer), and Cancel ends a reading that would take long.
TEST_F(PositionTest, WhileAJetFileIsReadTheProgramGoesOnAndCancelEndsTheReading) {
    REQUIRE_JET_FILES();
    QFile source(JetPath("DateTestDatabase.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    for (const auto& [offset, value] : kEndlessCatalogue) bytes[offset] = static_cast<char>(value);
    const QString damaged = WriteFile(folder.filePath("SETUP.MDB"), bytes);
    const double saved = JetReadTimeLimit;
    JetReadTimeLimit = 20.0;
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        ticked = true;
        Shell.CancelRequested = true;  // as the Cancel button does
    });
    QString failure;
    try {
        ReadDatabaseTable(damaged, "DateTest");
    } catch (const RuntimeFailure& e) {
        failure = QString::fromStdString(e.what());
    }
    JetReadTimeLimit = saved;
    Shell.CancelRequested = false;
    EXPECT_TRUE(ticked);
    EXPECT_EQ(failure.toStdString(),
              ("The database file " + damaged + " could not be read: reading it was cancelled")
                  .toStdString());
}

namespace {

// Puts `now` (padded with NULs to the same length) in place of the first
// `old` on page `page`; false when the page does not hold it.
bool Replace(QByteArray& bytes, int page, const QByteArray& old, const QByteArray& now) {
    const int at = bytes.indexOf(old, page * kJet3Page);
    if (at < 0 || at + old.size() > (page + 1) * kJet3Page || now.size() > old.size()) return false;
    bytes.replace(at, old.size(), now + QByteArray(old.size() - now.size(), '\0'));
    return true;
}

// nwind.mdb made into a Jet position file of version 4 by renaming in place:
// "Shippers" becomes the "File" table (its first row of type POSITION,
// version 4) and "Products" a "Sample" table with every field a file of that
// version must have except Names; Position, Digitize and Fiducial are missing.
// Names keep their lengths, NULs after the new name (page 22 holds the
// catalogue, 567 and 581 the two tables' definitions, 583 the shippers).
QByteArray IncompleteJetPositionFile() {
    QByteArray bytes = Nwind();
    bool done = !bytes.isEmpty();
    const auto table = [&](const QByteArray& old, const QByteArray& now) {
        done = done && Replace(bytes, 22, QByteArray(2, '\0') + old + '\3',
                               QByteArray(2, '\0') + now +
                                   QByteArray(old.size() - now.size(), '\0') + '\3');
    };
    const auto field = [&](int page, const QByteArray& old, const QByteArray& now) {
        // a field's name follows its length in the table's definition
        done = done && Replace(bytes, page, char(old.size()) + old, char(old.size()) + now);
    };
    table("Shippers", "File");
    field(581, "ShipperID", "Version");
    field(581, "CompanyName", "Type");
    done = done && Replace(bytes, 583, QByteArray("\1\0\0\0Speedy Express", 18),
                           QByteArray("\4\0\0\0POSITION      ", 18));
    table("Products", "Sample");
    const std::pair<const char*, const char*> fields[] = {{"ProductID", "RowOrder"},
                                                          {"ProductName", "Numbers"},
                                                          {"SupplierID", "Types"},
                                                          {"CategoryID", "TakeOffs"},
                                                          {"QuantityPerUnit", "FileSetupNames"},
                                                          {"UnitPrice", "BeamSizes"},
                                                          {"UnitsInStock", "FiducialSets"},
                                                          {"UnitsOnOrder", "SetupNumbers"},
                                                          {"ReorderLevel", "BeamCurrents"},
                                                          {"Discontinued", "KiloVolts"}};
    for (const auto& [old, now] : fields) field(567, old, now);
    return done ? bytes : QByteArray();
}

}  // namespace

// A Jet position file without a table or field its version must have is
// refused as the converted file would be, but before any question,
// conversion or rename: it keeps its name and its bytes, and the message
// names what it lacks.
TEST_F(PositionTest, AJetPositionFileWithoutATableOrFieldIsRefusedBeforeConversion) {
    REQUIRE_JET_FILES();
    const QByteArray bytes = IncompleteJetPositionFile();
    ASSERT_FALSE(bytes.isEmpty()) << "nwind.mdb is not the file the fixture knows";
    WriteFile(path(), bytes);
    const JetFile read = JetReadFile(path().toStdString());
    EXPECT_EQ(JetPositionSchemaMissing(read, 4.0f),
              QStringList({"no field Names in table Sample", "no table Position",
                           "no table Digitize", "no table Fiducial"}));
    FormPOSITION form;
    Dialogs().messageAnswers = {MsgBox::Yes};
    PositionLoad(form);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << Messages().join("\n").toStdString();
    EXPECT_EQ(Dialogs().shownMessages[0].title, "PositionUpdateMDBFile");
    EXPECT_EQ(Dialogs().shownMessages[0].text.toStdString(),
              ("The position database " + path() +
               " cannot be used: it has no field Names in table Sample, no table Position, "
               "no table Digitize, no table Fiducial")
                  .toStdString());
    EXPECT_EQ(ReadFile(path()), bytes);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"POSITION.MDB"});
    EXPECT_EQ(form.ListDigitize->count(), 0);
}
