// What the SX50 interface computes without its library: move targets,
// error texts, crystal names and the crystal in place, command texts, PHA
// values and the rule that settles a reading given twice differently.

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <array>

#include "interfaces/sx50/sx50_protocol.h"

using namespace sx50;

// LoadedTarget rounds to the nearest whole number with halves going up, toward positive infinity
// and not away from zero, so the positive and negative halves in the table below fall differently.
TEST(SX50Protocol, AMoveTargetIsRoundedToAWholeNumberAHalfUpward) {
    struct Case {
        float target;
        double loaded;
    };
    // Worked through: 123.5 becomes 124 and 2.5 becomes 3, but -2.5 becomes -2 because the half
    // goes upward, while -2.6 is past the half and becomes -3.
    for (const Case c : {Case{123.4f, 123}, Case{123.5f, 124}, Case{123.6f, 124}, Case{0.5f, 1},
                         Case{2.5f, 3}, Case{-2.5f, -2}, Case{-2.6f, -3}, Case{60, 60}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(LoadedTarget(c.target), c.loaded);
    }
}

// Zero and negative numbers mean success and give no text. Numbers 1 to 13 give fixed texts, and
// any larger number gives a built "Unknown error number" text with the number padded after two
// spaces.
TEST(SX50Protocol, EveryErrorNumberHasItsTextAndZeroOrLessIsNoError) {
    const LibraryErrorTable& table = ErrorTable();
    struct Case {
        int32_t number;
        const char* text;  // null: no error
    };
    const Case cases[] = {
        {0, nullptr},
        {-3, nullptr},
        {1, "Unable to load/link to low level driver"},
        {2, "Unable to flush interface"},
        {3, "Interface not initialized"},
        {4, "Device driver timeout (CharacterTimeOut)"},
        {5, "Function level time out"},
        {6, "Function returned non-zero status"},
        {7, "Error parsing reply"},
        {8, "Bad reply string"},
        {9, "Constant value was out of range"},
        {10, "Start Abs/Rel called without prior load"},
        {11, "Spectrometer number out of range"},
        {12, "Stage number out of range"},
        {13, "Internal driver error"},
        {14, "Unknown error number  14 returned from SX50_32.DLL"},
        {999, "Unknown error number  999 returned from SX50_32.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::optional<QString> text = table.textOf(c.number);
        if (!c.text) {
            // The streamed text is only evaluated when the expectation fails, and then the
            // optional holds a value, so dereferencing it here is sound.
            EXPECT_FALSE(text.has_value()) << text->toStdString();
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        }
    }
}

// The reply arrives quoted and padded to four characters. It is compared without regard to case
// against the first four characters of each configured name, and when several names share those
// four characters, the last one wins.
TEST(SX50Protocol, TheCrystalInPlaceIsMatchedOnTheFirstFourCharactersOfEachName) {
    struct Case {
        const char* reply;
        QStringList names;
        const char* expected;  // null: no match, the caller's name stays
    };
    const Case cases[] = {
        {"\"TAP \"", {"TAP", "LDE1"}, "TAP"},
        {"\"LDE1\"", {"TAP", "LDE1"}, "LDE1"},
        {"\"lde1\"", {"TAP", "LDE1"}, "LDE1"},
        // the names are longer than the instrument's four characters
        {"\"PETH\"", {"LIFH", "PETHX"}, "PETHX"},
        {"\"LIF \"", {"LIFH", "LIF"}, "LIF"},
        // two names alike in four characters: the last one
        {"\"LDE1\"", {"LDE1A", "LDE1B"}, "LDE1B"},
        {"\"PET \"", {"TAP", "LDE1"}, nullptr},
        // a blank reply matches no blank name
        {"\"    \"", {"TAP", "", ""}, nullptr},
        {"", {"TAP"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        QStringList names = c.names;
        while (names.size() < 6) names << QString();
        const std::optional<QString> match = CrystalInPlace(c.reply, names);
        if (!c.expected)
            EXPECT_FALSE(match.has_value()) << match->toStdString();
        else
            EXPECT_EQ(match.value_or("none"), c.expected);
    }
}

// Crystal codes are upper-cased and cut to four characters ("lde1x" becomes "LDE1"). The rotation
// command puts two spaces before a shortest-form number, and CommandOutput trims the text and ends
// it with a carriage return.
TEST(SX50Protocol, CommandsAndCrystalCodesReadAsTheInstrumentTakesThem) {
    EXPECT_EQ(CrystalCode("lde1x"), QByteArray("LDE1"));
    EXPECT_EQ(CrystalCode("Tap"), QByteArray("TAP"));
    EXPECT_EQ(CrystalNameCommand(2), "PRIN 1 XNAM$[2]");
    EXPECT_EQ(ScanRotationCommand(12.5f), "ROTA  12.5");
    EXPECT_EQ(ScanRotationCommand(0.0f), "ROTA  0");
    EXPECT_EQ(StageRecoveryCommand(), "mov stag");
    EXPECT_EQ(MotorRecoveryCommand(7), "rmov 7 0");
    EXPECT_EQ(CommandOutput("  PRIN 1 XNAM$[1] "), QByteArray("PRIN 1 XNAM$[1]\r"));
}

// The cases show rounding down rather than dropping the fraction: 2.99 gives 2, but -0.5 gives -1,
// not 0.
TEST(SX50Protocol, PHAValuesAreTheIntegerPartOfValueTimesFactor) {
    struct Case {
        float value, factor;
        int32_t expected;
    };
    for (const Case c : {Case{0.5f, 1.0f, 0}, Case{9.0f, 100.0f, 900}, Case{1700, 0.5f, 850},
                         Case{-0.5f, 1.0f, -1}, Case{2.99f, 1.0f, 2}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PHAValue(c.value, c.factor), c.expected);
    }
}

// SettleReading compares the first reading with a second one. If they differ it reports both and
// takes a third, keeping it when it matches either earlier one. If all three differ it reports the
// three and returns a fourth as it is.
TEST(SX50Protocol, AReadingGivenTwiceDifferentlyIsSettledByOpinions) {
    struct Case {
        const char* what;
        QList<double> readings;  // the first, then what each further read gives
        double result;
        int reads;       // readings taken
        int notes;       // warnings heard
    };
    const Case cases[] = {
        {"two agree", {100.0, 100.00001}, 100.0, 2, 0},
        // the example: 100.0 and 100.001 differ by 0.00001, the third says 100.001
        {"third agrees with the second", {100.0, 100.001, 100.001}, 100.001, 3, 1},
        {"third agrees with the first", {100.0, 100.001, 100.0}, 100.0, 3, 1},
        {"three differ: a fourth reading", {100.0, 100.001, 100.002, 99.5}, 99.5, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first reading is handed in directly, so the counter starts at 1 and ends equal to
        // the number of readings used; each further read takes the next entry of the list.
        int taken = 1;
        QList<QList<double>> notes;
        const std::optional<double> result = SettleReading<double>(
            c.readings[0], [&]() -> std::optional<double> { return c.readings.value(taken++); },
            [&](const QList<double>& heard) { notes << heard; });
        ASSERT_TRUE(result.has_value());
        EXPECT_DOUBLE_EQ(*result, c.result);
        EXPECT_EQ(taken, c.reads);
        ASSERT_EQ(notes.size(), c.notes);
        if (c.notes >= 1) {
            // The first warning carries the two readings that disagreed, and the second carries
            // all three.
            EXPECT_EQ(notes[0], c.readings.mid(0, 2));
        }
        if (c.notes == 2) {
            EXPECT_EQ(notes[1], c.readings.mid(0, 3));
        }
    }
}

// A read that fails returns nothing, and the settling stops at once without retrying.
TEST(SX50Protocol, AFailedReadEndsTheSettlingWithoutAResult) {
    int reads = 0;
    const std::optional<double> result = SettleReading<double>(
        1.0,
        [&]() -> std::optional<double> {
            ++reads;
            return std::nullopt;
        },
        [](const QList<double>&) {});
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(reads, 1);
}
