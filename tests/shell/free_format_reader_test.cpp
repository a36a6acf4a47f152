/*
 * Tests a reader that takes comma-, blank-, tab- or line-separated items from a byte buffer or a
 * file, one typed read at a time, and turns bad input into RuntimeFailure texts that name the
 * item, the line and the source. Each kind of read is wrapped as a Step that returns its result as
 * text, so one table can run a mixed sequence of reads and compare the results. FailureOf runs
 * such a sequence and keeps only the failure text. The tests cover separators, number forms and
 * rounding, whole tables with trailing comments, the wording of failures, random input that must
 * always finish, line skipping, raw lines, and files that exist or are missing.
 */
#include "shell/free_format_reader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <random>
#include <vector>

#include "shell/failure.h"
#include "test_support.h"

namespace {

// What a reading step returned, as text, so one table can mix item types.
using Step = std::function<QString(FreeFormatReader&)>;

// Each factory returns a fresh lambda that takes the reader as its argument, so the same Step list
// can be replayed against any reader.
Step Int16() {
    return [](FreeFormatReader& r) { return QString::number(r.readInt16()); };
}
Step Int32() {
    return [](FreeFormatReader& r) { return QString::number(r.readInt32()); };
}
Step Float() {
    return [](FreeFormatReader& r) { return QString::number(r.readFloat()); };
}
Step Double() {
    // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 shows as
    // 0.10000000000000001 and any lost precision shows up in the compare.
    return [](FreeFormatReader& r) { return QString::number(r.readDouble(), 'g', 17); };
}
Step Text() {
    // The brackets make an empty text visible as [] and show whether leading and trailing blanks
    // were kept.
    return [](FreeFormatReader& r) { return "[" + r.readText() + "]"; };
}

// The failure text of running `steps`, or an empty text when they all succeed.
QString FailureOf(const QByteArray& bytes, const std::vector<Step>& steps) {
    // Failures quote this name, which is why every expected text in the failure table ends with
    // it.
    FreeFormatReader reader(bytes, "/tables/TEST.DAT");
    try {
        // Steps stop at the first failure, and values read before it are dropped because only the
        // failure text matters here.
        for (const Step& step : steps) step(reader);
    } catch (const RuntimeFailure& failure) {
        return QString::fromStdString(failure.what());
    }
    // An empty result means every step succeeded, so a case that should fail but does not shows up
    // as a mismatch against its expected text.
    return QString();
}

}  // namespace

TEST(FreeFormatReader, SeparatesItemsByCommasBlanksTabsAndLineEnds) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<Step> steps;
        QStringList expected;
    };
    // Expected texts are listed in read order. For example, "1,,3" gives 1, 0, 3 because an empty
    // item read as a number yields zero, and "2.5 3.5 -2.5" gives 2, 4, -2 because integer reads
    // round halves to even. Data after Ctrl-Z is never read.
    const Case cases[] = {
        {"commas", "1,2,3", {Int16(), Int16(), Int16()}, {"1", "2", "3"}},
        {"blanks and tabs", "1  2\t3", {Int16(), Int16(), Int16()}, {"1", "2", "3"}},
        {"blanks around a comma", "1 , 2", {Int16(), Int16()}, {"1", "2"}},
        {"line ends of every kind",
         "1\r\n2\n3\r4",
         {Int16(), Int16(), Int16(), Int16()},
         {"1", "2", "3", "4"}},
        {"blank lines", "\r\n\r\n  1\r\n\r\n\n2", {Int16(), Int16()}, {"1", "2"}},
        {"an empty item between commas", "1,,3", {Int16(), Int16(), Int16()}, {"1", "0", "3"}},
        {"an empty text", "\"a\",,\"\"", {Text(), Text(), Text()}, {"[a]", "[]", "[]"}},
        {"quoted texts hold blanks and commas",
         "\"X, the first\" , \"  Y  \"",
         {Text(), Text()},
         {"[X, the first]", "[  Y  ]"}},
        {"quoted texts back to back",
         " 1 \"Fe\"\"ka\"\"LIF\"\r\n",
         {Int16(), Text(), Text(), Text()},
         {"1", "[Fe]", "[ka]", "[LIF]"}},
        {"an unquoted text runs to the comma",
         "Motor labels here  , 5",
         {Text(), Int16()},
         {"[Motor labels here]", "5"}},
        {"an unquoted text runs to the line end",
         "just a comment \r\n7",
         {Text(), Int16()},
         {"[just a comment]", "7"}},
        {"a number item read as text", "12.50, -3", {Text(), Text()}, {"[12.50]", "[-3]"}},
        {"number forms",
         "+2 -.5 5. 1.5E+3 2e-2 0.0",
         {Float(), Float(), Float(), Float(), Float(), Float()},
         {"2", "-0.5", "5", "1500", "0.02", "0"}},
        {"doubles keep their precision",
         "0.1 123456789.125",
         {Double(), Double()},
         {"0.10000000000000001", "123456789.125"}},
        {"integers round halves to even",
         "2.5 3.5 -2.5 2.6",
         {Int16(), Int16(), Int16(), Int16()},
         {"2", "4", "-2", "3"}},
        {"16-bit limits",
         "32767 -32768 32767.4",
         {Int16(), Int16(), Int16()},
         {"32767", "-32768", "32767"}},
        {"32-bit integers",
         "2147483647,-2147483648",
         {Int32(), Int32()},
         {"2147483647", "-2147483648"}},
        {"Ctrl-Z ends the data", "1\r\n\x1a\x01garbage", {Int16()}, {"1"}},
    };
    for (const Case& c : cases) {
        FreeFormatReader reader(c.bytes, "case");
        QStringList got;
        try {
            // A failure in the middle of a case is reported with the case name, and the loop goes
            // on to the next case instead of ending the test.
            for (const Step& step : c.steps) got << step(reader);
        } catch (const RuntimeFailure& failure) {
            ADD_FAILURE() << c.name << ": " << failure.what();
            continue;
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // After the last expected item the reader must be at its end, so trailing line ends,
        // trailing blanks and anything after Ctrl-Z never count as a further item.
        EXPECT_TRUE(reader.atEnd()) << c.name;
    }
}

TEST(FreeFormatReader, ReadsATableRowByRowWithTheCommentsAndLineNumbers) {
    // three motors: labels, low limits, high limits, deadband steps, each row
    // ending with its comment
    const QByteArray motors =
        "\"WDS 1\", \"X\",  \"Y\"     \"Motor Labels\"\r\n"
        "  20000   -10000  -10000   \"Low Limits\"\r\n"
        "  90000,   10000,  10000,  \"High Limits\"\r\n"
        "  4 1 1  Deadband in steps\r\n";
    FreeFormatReader reader(motors, "MOTORS.DAT");
    // Index 0 of each array is unused, and the motors are numbered 1 to 3.
    QString labels[4];
    float low[4] = {}, high[4] = {};
    int16_t deadband[4] = {};
    QStringList comments;
    for (int m = 1; m <= 3; ++m) labels[m] = reader.readText();
    // readComment takes the rest of the row after the values, whether quoted or not.
    comments << reader.readComment();
    // The comment has been read, yet the line number is still 1 because it is the line of the last
    // item.
    EXPECT_EQ(reader.lineNumber(), 1);
    for (int m = 1; m <= 3; ++m) low[m] = reader.readFloat();
    comments << reader.readComment();
    for (int m = 1; m <= 3; ++m) high[m] = reader.readFloat();
    EXPECT_EQ(reader.lineNumber(), 3);
    comments << reader.readComment();
    for (int m = 1; m <= 3; ++m) deadband[m] = reader.readInt16();
    // The last comment is unquoted and runs to the line end.
    comments << reader.readComment();
    EXPECT_EQ(reader.lineNumber(), 4);
    EXPECT_TRUE(reader.atEnd());

    EXPECT_EQ(labels[1], "WDS 1");
    EXPECT_EQ(labels[3], "Y");
    EXPECT_EQ(low[1], 20000.0f);
    EXPECT_EQ(low[2], -10000.0f);
    EXPECT_EQ(high[3], 10000.0f);
    EXPECT_EQ(deadband[1], 4);
    EXPECT_EQ(comments,
              QStringList({"Motor Labels", "Low Limits", "High Limits", "Deadband in steps"}));
}

TEST(FreeFormatReader, BrokenInputFailsWithAClearTextAndNeverReadsPastTheEnd) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<Step> steps;
        QString failure;
    };
    // The explicit length of 8 keeps the embedded zero byte, which a constructor taking a C string
    // would stop at.
    const QByteArray garbage("\x01\x02\x00\xff\xfe\x7f\x90 ", 8);
    // Each expected text has a kind, an item and a reason in parentheses, and then the line and
    // the source path. When the source has no item at all, "holds no items" takes the place of the
    // line. 32767.5 overflows because it rounds to 32768. Float overflow shows the parsed value,
    // while double overflow quotes the raw item. Items longer than 40 characters are cut, and
    // "..." is added.
    const Case cases[] = {
        {"cut short",
         "1, 2",
         {Int16(), Int16(), Int16()},
         "Input past end of file (no item after line 1 of /tables/TEST.DAT)"},
        {"cut short after a line end",
         "1\r\n2\r\n",
         {Int16(), Int16(), Int16()},
         "Input past end of file (no item after line 2 of /tables/TEST.DAT)"},
        {"nothing at all",
         "",
         {Text()},
         "Input past end of file (/tables/TEST.DAT holds no items)"},
        {"only blanks and line ends",
         " \r\n\t\r\n",
         {Float()},
         "Input past end of file (/tables/TEST.DAT holds no items)"},
        {"text where a number belongs",
         "1, LiF, 3",
         {Int16(), Int16()},
         "Type mismatch (\"LiF\" where a 16-bit integer belongs, line 1 of /tables/TEST.DAT)"},
        {"quoted text where a number belongs",
         "1\r\n\"5\"",
         {Float(), Float()},
         "Type mismatch (\"5\" where a number belongs, line 2 of /tables/TEST.DAT)"},
        {"a number with trailing letters",
         "12abc",
         {Double()},
         "Type mismatch (\"12abc\" where a number belongs, line 1 of /tables/TEST.DAT)"},
        {"two points",
         "1.2.3",
         {Double()},
         "Type mismatch (\"1.2.3\" where a number belongs, line 1 of /tables/TEST.DAT)"},
        {"an exponent without digits",
         "1e",
         {Double()},
         "Type mismatch (\"1e\" where a number belongs, line 1 of /tables/TEST.DAT)"},
        {"a lone sign",
         "-",
         {Int32()},
         "Type mismatch (\"-\" where a 32-bit integer belongs, line 1 of /tables/TEST.DAT)"},
        {"16-bit overflow",
         "40000",
         {Int16()},
         "Overflow (40000 does not fit a 16-bit integer, line 1 of /tables/TEST.DAT)"},
        {"16-bit overflow below",
         "0\n-32769",
         {Int16(), Int16()},
         "Overflow (-32769 does not fit a 16-bit integer, line 2 of /tables/TEST.DAT)"},
        {"16-bit overflow by rounding",
         "32767.5",
         {Int16()},
         "Overflow (32767.5 does not fit a 16-bit integer, line 1 of /tables/TEST.DAT)"},
        {"32-bit overflow",
         "3000000000",
         {Int32()},
         "Overflow (3000000000 does not fit a 32-bit integer, line 1 of /tables/TEST.DAT)"},
        {"float overflow",
         "1e39",
         {Float()},
         "Overflow (1E+39 does not fit a 32-bit float, line 1 of /tables/TEST.DAT)"},
        {"double overflow",
         "1e400",
         {Double()},
         "Overflow (\"1e400\" is too large, line 1 of /tables/TEST.DAT)"},
        {"unclosed quote at the line end",
         "\"WDS 1, 5\r\n6",
         {Text()},
         "Unclosed quote (\"WDS 1, 5 has no closing quote, line 1 of /tables/TEST.DAT)"},
        {"unclosed quote at the end",
         "1 \"abc",
         {Int16(), Text()},
         "Unclosed quote (\"abc has no closing quote, line 1 of /tables/TEST.DAT)"},
        {"binary garbage",
         garbage,
         {Double()},
         // control bytes are shown as "?", other Latin-1 bytes as they are
         QString::fromLatin1("Type mismatch (\"???\xff\xfe??\" where a number belongs, line 1 of "
                             "/tables/TEST.DAT)")},
        {"a long item is cut in the message",
         QByteArray(100, 'x'),
         {Int16()},
         "Type mismatch (\"" + QString(40, 'x') +
             "...\" where a 16-bit integer belongs, line 1 of /tables/TEST.DAT)"},
    };
    // Because FailureOf returns an empty text on success, a case that reads through without
    // failing also fails this check.
    for (const Case& c : cases) EXPECT_EQ(FailureOf(c.bytes, c.steps), c.failure) << c.name;
}

TEST(FreeFormatReader, RandomBytesEndInAFailureOrTheEndAlwaysMovingOn) {
    // A fixed seed makes every round repeatable, and a stuck case prints its bytes in hex so it
    // can be reproduced.
    std::mt19937 random(20240611);
    // The alphabet mixes digits, signs, exponent letters, quotes, separators, letters and control
    // bytes. Subtracting 1 from sizeof drops only the terminating zero, so the embedded zero byte
    // can still be drawn.
    const char alphabet[] = "0123456789.,-+eE \"\r\n\tabcX\x00\x01\xff";
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int size = static_cast<int>(random() % 200);
        for (int i = 0; i < size; ++i) bytes += alphabet[random() % (sizeof alphabet - 1)];
        FreeFormatReader reader(bytes, "random");
        int reads = 0;
        try {
            // every item read consumes at least one byte, so this ends
            while (!reader.atEnd()) {
                // The bound of size + 1 reads holds only if each read consumes at least one byte.
                // A reader that stalled would otherwise loop forever, and ASSERT leaves the test
                // at the first breach.
                ASSERT_LE(++reads, size + 1) << bytes.toHex().toStdString();
                // The type of each read is drawn at random, so any item may meet any expected
                // type.
                switch (random() % 5) {
                    case 0:
                        reader.readInt16();
                        break;
                    case 1:
                        reader.readInt32();
                        break;
                    case 2:
                        reader.readFloat();
                        break;
                    case 3:
                        reader.readDouble();
                        break;
                    default:
                        reader.readText();
                        break;
                }
            }
            // Once atEnd holds, a further read must fail rather than return a value.
            EXPECT_THROW(reader.readText(), RuntimeFailure);
        } catch (const RuntimeFailure& failure) {
            const QString text = QString::fromStdString(failure.what());
            // Every failure must be one of the four kinds and must name the source, either with
            // its line or as holding no items.
            EXPECT_TRUE(text.startsWith("Type mismatch (") || text.startsWith("Overflow (") ||
                        text.startsWith("Unclosed quote (") ||
                        text.startsWith("Input past end of file ("))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(" of random)") || text.endsWith("random holds no items)"))
                << text.toStdString();
        }
    }
}

TEST(FreeFormatReader, SkipRestOfLineNeverSkipsAWholeRow) {
    FreeFormatReader reader("1, 2, extra, \"stuff\"\r\n3, \"comment\"\r\n4", "t");
    EXPECT_EQ(reader.readInt16(), 1);
    EXPECT_EQ(reader.readInt16(), 2);
    // The skip drops "extra" and the quoted text but stops at the line end, so the next read
    // starts on the second row.
    reader.skipRestOfLine();
    EXPECT_EQ(reader.readInt16(), 3);
    EXPECT_EQ(reader.readComment(), "comment");
    reader.skipRestOfLine();  // the comment already ended its line
    // The skip at 302 found itself already at the start of a row, so this read still gets 4 rather
    // than losing that row.
    EXPECT_EQ(reader.readInt16(), 4);
    reader.skipRestOfLine();  // at the end: nothing to skip, no failure
    EXPECT_TRUE(reader.atEnd());
}

TEST(FreeFormatReader, ReadLineGivesTheRawLine) {
    FreeFormatReader reader("5\r\n  raw, \"quoted\" text \r\nlast", "t");
    EXPECT_EQ(reader.readInt16(), 5);
    // readLine returns the next line verbatim, with its blanks, commas and quotes. It starts after
    // the line end that the previous item left unread.
    EXPECT_EQ(reader.readLine(), "  raw, \"quoted\" text ");
    EXPECT_EQ(reader.lineNumber(), 2);
    EXPECT_EQ(reader.readLine(), "last");
    EXPECT_TRUE(reader.atEnd());
    // Past the last line, readLine fails like any other read.
    EXPECT_THROW(reader.readLine(), RuntimeFailure);
}

TEST(FreeFormatReader, ReadsFilesAndNamesThemInFailures) {
    // Resetting the program state clears the error flag and the recorded dialogs, so the message
    // count below starts from zero.
    ResetProgramState();
    QTemporaryDir folder;
    const QString path =
        WriteFile(folder.filePath("MOTORS.DAT"), "\"A\", \"B\", \"Labels\"\r\n10, x, \"Low\"\r\n");
    // The failure thrown inside the body is shown under the procedure name as a critical message
    // and sets ErrorFlag, and the result checked below is 0.
    const float low = RunProcedure("InitMotors", [&] {
        FreeFormatReader reader = FreeFormatReader::fromFile(path);
        reader.readText();
        reader.readText();
        reader.readComment();
        return reader.readFloat() + reader.readFloat();
    });
    EXPECT_EQ(low, 0.0f);
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_EQ(Dialogs().shownMessages[0].title, "InitMotors");
    EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Critical);
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Type mismatch (\"x\" where a number belongs, line 2 of " + path + ")");
}

TEST(FreeFormatReader, MissingFilesAndFoldersAreNotFound) {
    QTemporaryDir folder;
    const QString missing = folder.filePath("CRYSTALS.DAT");
    try {
        // A missing file fails at once with "File not found" and its full path.
        FreeFormatReader::fromFile(missing);
        FAIL() << "no failure";
    } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(QString::fromStdString(failure.what()), "File not found (" + missing + ")");
    }
    // A folder path fails too, since it cannot be read as a file.
    EXPECT_THROW(FreeFormatReader::fromFile(folder.path()), RuntimeFailure);
}
