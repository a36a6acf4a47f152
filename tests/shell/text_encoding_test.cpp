/*
 * Checks the rule that turns file bytes into text: a leading UTF-8 byte-order mark is dropped, the
 * rest is decoded as UTF-8 when every sequence in it is valid, and otherwise each byte is read
 * through the Windows-1252 table. TextFromFileBytes, Windows1252Char, IsValidUtf8 and
 * DetectTextEncoding are compared against fixed expectations. The profile reader and the
 * free-format table reader are then fed the same bytes and must give the same text.
 */
#include "shell/text_encoding.h"

#include <gtest/gtest.h>

#include "config/profile_reader.h"
#include "shell/free_format_reader.h"

namespace {

// The one text that the UTF-8, Windows-1252 and marked forms below must all yield.
const QString kDaeta = QStringLiteral("D\u00E4t\u00E4");

// Whole files as Windows editors save them, and the text each must give.
TEST(TextEncoding, FileBytesBecomeTextByOneRule) {
    // Each case carries a name so a failing comparison reports which byte sequence went wrong; the
    // bytes come from string literals, so they end at the first zero byte, and no case holds one.
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"plain ASCII", "[Software]\r\n", "[Software]\r\n"},
        {"empty", "", ""},
        {"a byte-order mark is skipped", "\xEF\xBB\xBF[Software]", "[Software]"},
        {"only a byte-order mark", "\xEF\xBB\xBF", ""},
        {"a mark later on is kept", "a\xEF\xBB\xBF", QStringLiteral("a\uFEFF")},
        {"UTF-8", "D\xC3\xA4t\xC3\xA4", kDaeta},
        {"UTF-8 after a mark",
         "\xEF\xBB\xBF"
         "D\xC3\xA4t\xC3\xA4",
         kDaeta},
        {"Windows-1252", "D\xE4t\xE4", kDaeta},
        {"Windows-1252 after a mark",
         "\xEF\xBB\xBF"
         "D\xE4t\xE4",
         kDaeta},
        {"1252 euro sign, not a Latin-1 control", "\x80 5", QStringLiteral("\u20AC 5")},
        {"1252 quotes and dashes", "\x93x\x94\x96\x97",
         QStringLiteral("\u201Cx\u201D\u2013\u2014")},
        {"1252 S caron, OE, Y diaeresis", "\x8A\x8C\x9F", QStringLiteral("\u0160\u0152\u0178")},
        {"1252 undefined bytes stay controls", "\x81\x8D\x8F\x90\x9D",
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"UTF-8 euro sign", "\xE2\x82\xAC", QStringLiteral("\u20AC")},
        {"UTF-8 four bytes", "\xF0\x9F\x94\xAC", QStringLiteral("\U0001F52C")},
        // one bad sequence makes the whole file Windows-1252, the valid part too
        {"valid and invalid mixed", "\xC3\xA4 \xE4", QStringLiteral("\u00C3\u00A4 \u00E4")},
        {"a stray continuation byte", "a\xA4", QStringLiteral("a\u00A4")},
        {"a truncated sequence at the end", "a\xC3", QStringLiteral("a\u00C3")},
        {"a lead byte before ASCII", "\xE4t", QStringLiteral("\u00E4t")},
        {"an overlong slash", "\xC0\xAF", QStringLiteral("\u00C0\u00AF")},
        {"an overlong three-byte form", "\xE0\x80\xAF", QStringLiteral("\u00E0\u20AC\u00AF")},
        {"a surrogate", "\xED\xA0\x80", QStringLiteral("\u00ED\u00A0\u20AC")},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", QStringLiteral("\u00F4\u0090\u20AC\u20AC")},
        {"F5 and above never start UTF-8", "\xF5\x80", QStringLiteral("\u00F5\u20AC")},
    };
    // EXPECT_EQ is not fatal, so one run reports every wrong decoding instead of stopping at the
    // first.
    for (const auto& c : cases) {
        EXPECT_EQ(TextFromFileBytes(c.bytes), c.expected) << c.name;
    }
}

TEST(TextEncoding, EveryWindows1252ByteHasItsCharacter) {
    // the bytes outside 0x80..0x9F are Latin-1; inside, the code page's own table
    for (int byte = 0; byte < 256; ++byte) {
        // The 32 bytes from 0x80 to 0x9F are where the code page departs from Latin-1, so they are
        // checked against the table below instead.
        if (byte >= 0x80 && byte <= 0x9F) continue;
        // Outside that range the byte value and the UTF-16 code unit must be equal; for example
        // 0x41 gives 0x41 and 0xFF gives 0xFF.
        EXPECT_EQ(Windows1252Char(static_cast<unsigned char>(byte)).unicode(), byte) << byte;
    }
    // Indexed by byte minus 0x80: entry i is the character expected for byte 0x80 + i.
    const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Windows1252Char(static_cast<unsigned char>(0x80 + i)).unicode(), high[i])
            << 0x80 + i;
}

// Each sample goes through QString::toUtf8, which includes a four-byte sequence and the highest
// code point, so Qt's own encoding must pass IsValidUtf8 and decode back to the same text.
TEST(TextEncoding, ValidUtf8IsTheSameAsQtReads) {
    // every valid sequence Qt encodes is valid here, and decodes to itself
    const QString samples[] = {kDaeta, QStringLiteral("\u20AC\u00FF\u0100\u07FF\u0800\uFFFD"),
                               QStringLiteral("\U00010000\U0010FFFF")};
    for (const QString& text : samples) {
        EXPECT_TRUE(IsValidUtf8(text.toUtf8())) << text.toStdString();
        EXPECT_EQ(TextFromFileBytes(text.toUtf8()), text);
    }
    // A marked pure-ASCII input still counts as UTF-8, while lone high bytes with no continuation
    // bytes make the input Windows-1252.
    EXPECT_EQ(DetectTextEncoding("\xEF\xBB\xBF"
                                 "abc"),
              TextEncoding::Utf8);
    EXPECT_EQ(DetectTextEncoding("D\xE4t\xE4"), TextEncoding::Windows1252);
}

// The configuration reader and the table reader both follow the rule.
TEST(TextEncoding, TheConfigurationAndTableReadersDecodeByTheRule) {
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"Windows-1252", "D\xE4t\xE4"},
        {"UTF-8", "D\xC3\xA4t\xC3\xA4"},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "D\xC3\xA4t\xC3\xA4"},
        {"Windows-1252 with a mark",
         "\xEF\xBB\xBF"
         "D\xE4t\xE4"},
    };
    for (const auto& f : files) {
        // The mark is stripped from the value so the value can be spliced into the middle of a
        // file; it is put back only at the very start, the one place a reader must drop it.
        const QByteArray value = f.bytes.startsWith("\xEF\xBB\xBF") ? f.bytes.mid(3) : f.bytes;
        const QByteArray mark = f.bytes.startsWith("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "";

        // the mark used to hide the first section
        const ProfileFile profile = ProfileFile::parse(mark + "[Software]\r\nName=" + value +
                                                       "\r\nOther=\"" + value + "\"\r\n");
        // An unquoted and a quoted value are both checked; the "absent" default would come back if
        // the section or key were not found.
        EXPECT_EQ(profile.readString("Software", "Name", "absent"), kDaeta) << f.name;
        EXPECT_EQ(profile.readString("Software", "Other", "absent"), kDaeta) << f.name;

        // a mark before the first item would become part of it
        FreeFormatReader table(mark + "\"" + value + "\", " + value + ", 12\r\n" + value + "\r\n",
                               "TEST.DAT");
        EXPECT_EQ(table.readText(), kDaeta) << f.name;
        EXPECT_EQ(table.readText(), kDaeta) << f.name;
        // The reader moves forward item by item, so the 12 is reached only after the two text
        // reads above.
        EXPECT_EQ(table.readInt16(), 12) << f.name;
        EXPECT_EQ(table.readLine(), kDaeta) << f.name;
    }
    // a number first: the mark must not turn it into a type mismatch
    FreeFormatReader numbers(
        "\xEF\xBB\xBF"
        "3, 4\r\n",
        "TEST.DAT");
    // With a mark right before "3", the first numeric read must still give 3 and the next one 4,
    // so the mark is not part of the first item.
    EXPECT_EQ(numbers.readInt16(), 3);
    EXPECT_EQ(numbers.readInt16(), 4);
}

}  // namespace
