/*
 * Tests ProfileFile, which turns section/key/value text into an in-memory index once and answers
 * every later lookup from that index. parse builds the index from bytes and load builds it from a
 * path. value returns an optional string, and readString and readInt fall back to the caller's
 * default only when nothing is stored. The table-driven cases pin down name matching, which
 * duplicate wins, trimming, quote handling and line ends. The last test feeds garbage, huge lines
 * and NUL bytes, and checks that good data after them still reads.
 */
#include "config/profile_reader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <optional>

#include "test_support.h"

namespace {

// One lookup case: the file bytes, the section and key asked for, and the expected result. nullopt
// means the key must be reported absent, which is not the same as an empty value.
struct LookupCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

TEST(ProfileFile, LooksUpValuesByTheOldProfileRules) {
    // Sections match without regard to case, so in "first key wins over a repeated section" [a]
    // continues [A]. Yet the first k=1 is still returned, not the later k=2.
    const LookupCase cases[] = {
        {"plain", "[General]\nKiloVolts=20\n", "General", "KiloVolts", "20"},
        {"names ignore case", "[general]\nkilovolts=20\n", "GENERAL", "KILOVOLTS", "20"},
        {"any order", "[B]\nz=1\n[A]\ny=2\nx=3\n", "A", "x", "3"},
        {"first key wins", "[A]\nk=1\nk=2\n", "A", "k", "1"},
        {"first key wins over a repeated section", "[A]\nk=1\n[B]\nk=5\n[a]\nk=2\n", "A", "k", "1"},
        {"a repeated section adds keys", "[A]\nk=1\n[B]\n[a]\nj=3\n", "A", "j", "3"},
        {"key and value trimmed", "  [ A ]  \n\t k \t=  v w \t\n", "A", "k", "v w"},
        {"quotes removed, inner blanks kept", "[A]\nk=\"  x  \"\n", "A", "k", "  x  "},
        {"quotes after trimming", "[A]\nk=  \"x\"  \n", "A", "k", "x"},
        {"a lone quote stays", "[A]\nk=\"\n", "A", "k", "\""},
        {"an unmatched quote stays", "[A]\nk=\"abc\n", "A", "k", "\"abc"},
        {"empty quotes give empty", "[A]\nk=\"\"\n", "A", "k", ""},
        {"no inline comments", "[A]\nk=a ; b # c\n", "A", "k", "a ; b # c"},
        {"equals sign inside the value", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"comment line is no key", "[A]\n;k=1\n", "A", ";k", std::nullopt},
        {"CR LF", "[A]\r\nk=1\r\nj=2\r\n", "A", "k", "1"},
        {"CR only", "[A]\rk=1\rj=2\r", "A", "j", "2"},
        {"empty value is present", "[A]\nk=\n", "A", "k", ""},
        {"missing key", "[A]\nk=1\n", "A", "j", std::nullopt},
        {"missing section", "[A]\nk=1\n", "B", "k", std::nullopt},
        {"key of another section", "[A]\nk=1\n[B]\nj=2\n", "A", "j", std::nullopt},
        {"line without equals sign", "[A]\nkonly\n", "A", "konly", std::nullopt},
        {"key before any section", "k=1\n[A]\n", "A", "k", std::nullopt},
        {"empty key name", "[A]\n=1\n", "A", "", std::nullopt},
        {"unclosed section opens its own", "[A]\nk=1\n[B\nk=2\n", "B", "k", "2"},
        {"unclosed section keeps keys out of the one before", "[A]\n[B\nk=2\n", "A", "k",
         std::nullopt},
        {"text after the bracket ignored", "[A] trailing\nk=1\n", "A", "k", "1"},
        {"Latin-1 bytes", "[A]\nk=caf\xe9\n", "A", "k", QString::fromLatin1("caf\xe9")},
        {"no final line end", "[A]\nk=1", "A", "k", "1"},
    };
    // Each case parses its own text, so no case can see another's keys. The streamed name labels
    // any failure.
    for (const LookupCase& c : cases) {
        const ProfileFile file = ProfileFile::parse(c.file);
        EXPECT_EQ(file.value(c.section, c.key), c.expected) << c.name;
    }
}

TEST(ProfileFile, IntegerReadTakesTheLeadingNumberOrTheDefault) {
    struct Case {
        const char* line;  // nullptr: key absent
        long long expected;
    };
    // The leading integer is taken: "12abc" gives 12, "3.9" gives 3, and "abc" and "--1" give 0.
    // An empty value or an absent key gives the default 99, and a value too large for long long
    // saturates at LLONG_MAX.
    const Case cases[] = {
        {"k=5", 5},    {"k=-7", -7},   {"k=12abc", 12},    {"k=abc", 0},
        {"k=3.9", 3},  {"k= 42 ", 42}, {"k=\"8\"", 8},     {"k=", 99},
        {nullptr, 99}, {"k=--1", 0},   {"k=38400", 38400}, {"k=99999999999999999999999", LLONG_MAX},
    };
    for (const Case& c : cases) {
        // Every case gets its own [A] section. In the absent case another key fills it, so the
        // section exists but k does not.
        const QByteArray text = QByteArray("[A]\n") + (c.line ? c.line : "other=1") + "\n";
        EXPECT_EQ(ProfileFile::parse(text).readInt("A", "k", 99), c.expected)
            << (c.line ? c.line : "(absent)");
    }
}

TEST(ProfileFile, StringReadGivesTheDefaultOnlyForAnAbsentKey) {
    const ProfileFile file = ProfileFile::parse("[A]\nempty=\nset=x\n");
    EXPECT_EQ(file.readString("A", "set", "d"), "x");
    // An empty value counts as present, so the default "d" comes back only when the key or the
    // whole section is absent.
    EXPECT_EQ(file.readString("A", "empty", "d"), "");
    EXPECT_EQ(file.readString("A", "absent", "d"), "d");
    EXPECT_EQ(file.readString("B", "set", "d"), "d");
}

TEST(ProfileFile, LoadReadsTheFileOnceAndAMissingFileGivesDefaults) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir.filePath("TARNIVEX.INI"), "[Serial]\r\nBaud=4800\r\n");
    // load reads the file into the index at once, which is why the removal below does not change
    // the value read afterwards.
    const ProfileFile file = ProfileFile::load(path);
    ASSERT_TRUE(file.isOpen());
    QFile::remove(path);  // the index does not go back to the file
    EXPECT_EQ(file.readInt("Serial", "Baud", 9600), 4800);

    // A path with no file still gives a usable object: isOpen is false and each read returns its
    // default.
    const ProfileFile missing = ProfileFile::load(dir.filePath("NONE.INI"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.readInt("Serial", "Baud", 9600), 9600);
    EXPECT_EQ(missing.readString("Serial", "Parity", "N"), "N");

    EXPECT_FALSE(ProfileFile::load(dir.path()).isOpen()) << "a folder is not a file";
}

TEST(ProfileFile, DamagedFilesAreReadWithoutHarm) {
    // every byte value, over and over, then a good section
    QByteArray garbage;
    // Because 37 is odd, b*37 masked to a byte visits all 256 values as b runs 0..255. Each round
    // shifts that order by one, so every byte value appears 64 times.
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b) garbage.append(char((b * 37 + round) & 0xff));
    // The leading newline closes whatever partial line the garbage left open, so [Good] starts its
    // own line.
    const ProfileFile afterGarbage = ProfileFile::parse(garbage + "\n[Good]\nk=1\n");
    EXPECT_EQ(afterGarbage.value("Good", "k"), QString("1"));

    // A 1 MiB value must come back whole and must not swallow the line after it.
    const QByteArray longValue(1 << 20, 'x');
    const ProfileFile longLine = ProfileFile::parse("[A]\nk=" + longValue + "\nnext=2\n");
    EXPECT_EQ(longLine.value("A", "k")->size(), longValue.size());
    EXPECT_EQ(longLine.value("A", "next"), QString("2"));

    // An unclosed header still opens a section, here one with a 1 MiB name, and its key is found
    // under that name.
    const QByteArray longSection = "[" + QByteArray(1 << 20, 's') + "\nk=3\n";
    EXPECT_EQ(ProfileFile::parse(longSection).value(QString(1 << 20, 's'), "k"), QString("3"));

    const ProfileFile noEquals = ProfileFile::parse("[A]\n" + QByteArray(5000, 'n') + "\n");
    EXPECT_EQ(noEquals.value("A", QString(5000, 'n')), std::nullopt);

    QByteArray repeated = "[A]\n";
    for (int i = 0; i < 10000; ++i) repeated += "k=" + QByteArray::number(i) + "\n";
    // Of ten thousand repeats of k, the first one, 0, is kept.
    EXPECT_EQ(ProfileFile::parse(repeated).value("A", "k"), QString("0"));

    // The explicit length 10 keeps the NUL inside the data. The value a\0b must keep all 3
    // characters rather than ending at the NUL.
    const ProfileFile nulBytes = ProfileFile::parse(QByteArray("[A]\nk=a\0b\n", 10));
    EXPECT_EQ(nulBytes.value("A", "k")->size(), 3);

    EXPECT_EQ(ProfileFile::parse("").value("A", "k"), std::nullopt);
    EXPECT_EQ(ProfileFile::parse("[").value("", "k"), std::nullopt);
    // "[]" opens a section with an empty name. The line "=" has an empty key and is dropped. "]=["
    // is an ordinary line with key "]" and value "[".
    EXPECT_EQ(ProfileFile::parse("[]\n=\n]=[\n").value("", "]"), QString("["));
}

}  // namespace
