/*
 * Tests number formatting and conversion: the fixed-width automatic formats, FormatFixed with a
 * count of decimals, NumberText's leading-blank style, three separate rounding rules, checked
 * narrowing that throws RuntimeFailure with "Overflow", and parsing the number at the start of a
 * text. Expected texts drop the zero before the decimal point and pad on the left. Float inputs
 * are formatted from their shortest written form, while doubles that are widened from floats keep
 * their extra binary digits.
 */
#include "shell/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/failure.h"

namespace {

struct FloatText {
    float value;
    const char* text;
};

struct DoubleText {
    double value;
    const char* text;
};

}  // namespace

TEST(MiscAutoFormat, ChoosesThePatternBySizeAndAlignsInEight) {
    // The band of the value picks how many decimals fit eight characters; a minus sign costs one
    // decimal, as in -12.5 giving " -12.500". Values too long for eight characters, such as
    // 12345678., grow wider and are not cut.
    const FloatText cases[] = {
        // the table of worked results
        {0.05f, " .050000"},
        {12.5f, " 12.5000"},
        {-12.5f, " -12.500"},
        {123456.0f, " 123456."},
        {1234567.0f, "1234567."},
        {12345678.0f, "12345678."},
        // each band, both signs
        {0.0f, " .000000"},
        {1.0f, " 1.00000"},
        {99.5f, " 99.5000"},
        {100.0f, " 100.000"},
        {1000.0f, " 1000.00"},
        {10000.0f, " 10000.0"},
        {100000.0f, " 100000."},
        {-0.5f, " -.50000"},
        {-1.0f, " -1.0000"},
        {-100.0f, " -100.00"},
        {-1234.5f, " -1234.5"},
        {-12345.6f, " -12346."},
        {-1234567.0f, "-1234567."},
        // rounding: halves upwards, carries across the point
        {100000.5f, " 100001."},
        {100001.5f, " 100002."},
        {9.999999f, "10.00000"},
        {99999.99f, "100000.0"},
        {0.0000006f, " .000001"},
        {0.0000004f, " .000000"},
        {1234.567f, " 1234.57"},
    };
    for (const FloatText& c : cases) EXPECT_EQ(MiscAutoFormat(c.value), c.text) << c.value;
}

TEST(MiscAutoFormat, ComparesOnTheThirtyTwoBitValue) {
    // just below 10 as a float stays in the "##.00000" band and rounds up to 10
    const float belowTen = std::nextafter(10.0f, 0.0f);
    EXPECT_EQ(MiscAutoFormat(belowTen), "10.00000");
    EXPECT_EQ(MiscAutoFormat(10.0f), " 10.0000");
}

TEST(MiscAutoFormatM, ChoosesThePatternByMagnitudeAndAlignsInTen) {
    // This variant fills ten characters. 123456789 is not a float, so its nearest float,
    // 123456792, is printed.
    const FloatText cases[] = {
        {1234567.0f, "  1234567."},   {123456.7f, "  123456.7"}, {12345.67f, "  12345.67"},
        {1234.567f, "  1234.567"},    {123.4567f, "  123.4567"}, {12.5f, "  12.50000"},
        {1.5f, "  1.500000"},         {0.5f, "  .5000000"},      {0.05f, " .05000000"},
        {0.005f, ".005000000"},       {-5.5f, " -5.500000"},     {-0.05f, "-.05000000"},
        {123456789.0f, "123456792."},
    };
    for (const FloatText& c : cases) EXPECT_EQ(MiscAutoFormatM(c.value), c.text) << c.value;
}

TEST(MiscAutoFormatM, SmallThresholdsAreTheNearestFloats) {
    // The band limits are the floats nearest 0.1 and 0.01: each limit itself falls in the upper
    // band and the float just below it falls in the lower one.
    EXPECT_EQ(MiscAutoFormatM(0.1f), "  .1000000");
    EXPECT_EQ(MiscAutoFormatM(std::nextafter(0.1f, 0.0f)), " .09999999");
    EXPECT_EQ(MiscAutoFormatM(0.01f), " .01000000");
    EXPECT_EQ(MiscAutoFormatM(std::nextafter(0.01f, 0.0f)), ".009999999");
}

TEST(FormatFixed, WritesThePatternsWithTheirDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero (-2.5 gives "-3."), and rounding works on the shortest decimal
    // form, so 1.005 gives 1.01. Zero decimals still keep the point, as in "." for 0, and a tiny
    // negative keeps its sign as "-.00".
    const Case cases[] = {
        {0.5, 6, ".500000"},
        {-0.5, 6, "-.500000"},
        {-2.5, 0, "-3."},
        {2.5, 0, "3."},
        {0.0, 0, "."},
        {0.0, 9, ".000000000"},
        {0.125, 2, ".13"},
        {1.005, 2, "1.01"},  // as written, not its binary value 1.00499999...
        {1234.567, 2, "1234.57"},
        {999.9996, 3, "1000.000"},
        {0.0006, 3, ".001"},
        {0.0004, 3, ".000"},
        {0.00049, 3, ".000"},
        {-0.0000001, 2, "-.00"},
        {123.456, 9, "123.456000000"},
        {12345678.0, 0, "12345678."},
        {1e20, 0, "100000000000000000000."},
        {0.1, 9, ".100000000"},
        {static_cast<double>(0.1f), 9, ".100000001"},  // the double nearest the float
        {9007199254740993.0, 0, "9007199254740992."},  // beyond 2^53: its exact digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    }
}

TEST(FormatFixed, FloatsRoundAsTheyAreWritten) {
    // A float rounds from its own short form: 0.1f gives .100000000 here, but .100000001 when it
    // is first widened to a double. Large floats print every digit of their exact value.
    EXPECT_EQ(FormatFixed(0.1f, 9), ".100000000");
    EXPECT_EQ(FormatFixed(0.0000005f, 6), ".000001");  // 5E-07, though a hair below in binary
    EXPECT_EQ(FormatFixed(2.5f, 0), "3.");
    EXPECT_EQ(FormatFixed(123456792.0f, 0), "123456792.");
    EXPECT_EQ(FormatFixed(3.0e10f, 1), "30000001024.0");  // every digit of a large float
    EXPECT_EQ(FormatFixed(12, 2), "12.00");
}

TEST(FormatFixed, NonFiniteValuesGiveAWordNotGarbage) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 2), "Inf");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 2), "-Inf");
    EXPECT_EQ(MiscAutoFormat(std::numeric_limits<float>::quiet_NaN()).trimmed(), "NaN");
}

TEST(RightAligned, PadsOnTheLeftAndNeverCuts) {
    // Text longer than the width is returned whole.
    EXPECT_EQ(RightAligned("12.5", 8), "    12.5");
    EXPECT_EQ(RightAligned("", 3), "   ");
    EXPECT_EQ(RightAligned("123456789", 8), "123456789");
}

TEST(NumberText, FloatsShowSevenSignificantDigitsWithTheLeadingBlank) {
    // Floats show seven significant digits, a blank in place of a plus sign and no zero before the
    // point, and -0 shows as " 0". The exponent form starts at 1E+07 and below .0001.
    const FloatText cases[] = {
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {3.0f, " 3"},
        {-2.5f, "-2.5"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {100.0f, " 100"},
        {1.1f, " 1.1"},
        {3.14159265f, " 3.141593"},
        {1234567.0f, " 1234567"},
        {10000000.0f, " 1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {0.0001f, " .0001"},
        {0.00001f, " 1E-05"},
        {-0.000015f, "-1.5E-05"},
    };
    for (const FloatText& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, DoublesShowFifteenSignificantDigits) {
    // Doubles show 15 digits, so 1/3 gives fifteen threes, and a 15-digit integer prints whole
    // while 1E+15 switches to the exponent form.
    const DoubleText cases[] = {
        {0.1, " .1"},
        {1.0 / 3.0, " .333333333333333"},
        {-2.0 / 3.0, "-.666666666666667"},
        {123456789012345.0, " 123456789012345"},
        {1e15, " 1E+15"},
        {5.41, " 5.41"},
    };
    for (const DoubleText& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, IntegersAndThePrintStatementForm) {
    EXPECT_EQ(NumberText(3), " 3");
    EXPECT_EQ(NumberText(-2), "-2");
    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(static_cast<int16_t>(-32768)), "-32768");
    EXPECT_EQ(NumberText(4294967296LL), " 4294967296");
    // The print form is the number text followed by one blank.
    EXPECT_EQ(PrintNumberText(1), " 1 ");
    EXPECT_EQ(PrintNumberText(-2), "-2 ");
    EXPECT_EQ(PrintNumberText(-2.5f), "-2.5 ");
    EXPECT_EQ(PrintNumberText(0.5), " .5 ");
    EXPECT_EQ(PrintNumberText(10000000.0f), " 1E+07 ");
}

TEST(RoundingRules, AreKeptApart) {
    struct Case {
        double value;
        double integerPart;
        double halfToEven;
        double halfUp;
    };
    // IntegerPart rounds down (-2.5 gives -3), RoundHalfToEven sends halves to the even neighbour,
    // and RoundHalfUp sends them towards plus infinity (-0.5 gives 0). The largest double below
    // one half must round to 0 under every rule.
    const Case cases[] = {
        {2.5, 2, 2, 3},     {3.5, 3, 4, 4}, {-2.5, -3, -2, -2}, {-3.5, -4, -4, -3},
        {-2.6, -3, -3, -3}, {2.4, 2, 2, 2}, {-0.5, -1, 0, 0},   {0.49999999999999994, 0, 0, 0},
        {7.0, 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerPart(c.value), c.integerPart) << c.value;
        EXPECT_EQ(RoundHalfToEven(c.value), c.halfToEven) << c.value;
        EXPECT_EQ(RoundHalfUp(c.value), c.halfUp) << c.value;
    }
}

TEST(RoundingRules, ConversionsFailWithOverflowOutsideTheirType) {
    // Rounding happens before the range check: -32768.5 goes to the even -32768 and fits, while
    // 32767.5 goes to 32768 and fails. NaN fails as well.
    EXPECT_EQ(RoundToInt16(32767.4), 32767);
    EXPECT_EQ(RoundToInt16(-32768.5), -32768);  // the half goes to the even -32768
    EXPECT_EQ(RoundToInt16(2.5), 2);
    EXPECT_THROW(RoundToInt16(32767.5), RuntimeFailure);
    EXPECT_THROW(RoundToInt16(-32769.0), RuntimeFailure);
    EXPECT_THROW(RoundToInt16(std::nan("")), RuntimeFailure);
    EXPECT_EQ(RoundToInt32(-2147483648.0), std::numeric_limits<int32_t>::min());
    EXPECT_THROW(RoundToInt32(2147483648.0), RuntimeFailure);
    // NarrowToFloat fails for values beyond the float range, such as 1e39.
    EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
    EXPECT_THROW(NarrowToFloat(1e39), RuntimeFailure);
    try {
        RoundToInt16(40000);
        FAIL() << "no failure";
    } catch (const RuntimeFailure& failure) {
        EXPECT_STREQ(failure.what(), "Overflow");
    }
}

TEST(MiscSetSignificantDigits, CutsTheFormattedDigits) {
    struct Case {
        int16_t digits;
        double value;
        double result;
    };
    // Digits are counted from the first non-zero digit, and the rest are cut towards zero:
    // 1234.567 with 3 digits gives 1230, and -45.67 with 1 digit gives -40. Zero digits gives 0.
    const Case cases[] = {
        {3, 1234.567, 1230}, {2, 0.0012345, 0.0012},  // ".001234": leading zeros do not count
        {1, -45.67, -40},    {2, 1005.5, 1000},       // zeros after the first digit count
        {7, 1.5, 1.5},       {0, 5.0, 0},
        {4, 99.99999, 100},  // the format rounds first, then digits are cut
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MiscSetSignificantDigits(c.digits, c.value), c.result)
            << c.digits << " " << c.value;
    }
}

TEST(LeadingNumber, TakesTheLeadingDecimalNumber) {
    // Parsing takes an optional sign, digits, a point and an exponent, and stops at the first
    // character that does not fit. An unfinished exponent such as "1e+" is ignored, a comma or a
    // blank ends the number, and an underflow like 1e-400 gives 0.
    const DoubleText cases[] = {
        {12.5, "12.5abc"}, {0, "abc"},     {-3.25, "  -3.25"}, {4, "+4"},     {0.5, ".5"},
        {5, "5."},         {1000, "1e3x"}, {1, "1e"},          {1, "1e+"},    {0, "-"},
        {0, "."},          {0, ""},        {7, "\t7"},         {1, "1,5"},    {0.025, "2.5E-2"},
        {0, "1e-400"},     {0, "- 5"},     {12, "12 34"},      {-0.5, "-.5"}, {300, "3E+2"},
    };
    for (const DoubleText& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(LeadingNumber, BeyondTheDoubleRangeIsAnOverflow) {
    // Overflow throws whether it comes from the exponent or from 400 written digits.
    EXPECT_THROW(LeadingNumber("1e400"), RuntimeFailure);
    EXPECT_THROW(LeadingNumber("-1e400"), RuntimeFailure);
    EXPECT_THROW(LeadingNumber("1" + QString(400, '0')), RuntimeFailure);
    EXPECT_DOUBLE_EQ(LeadingNumber("0." + QString(400, '0') + "1"), 0.0);
}

TEST(LeadingInteger, TakesTheLeadingDecimalInteger) {
    struct Case {
        const char* text;
        long long value;
    };
    // Only a minus sign is taken, so "+5" gives 0. Values too large for long long saturate at its
    // limits instead of failing.
    const Case cases[] = {
        {"12.7", 12},
        {"x1", 0},
        {" -42abc", -42},
        {"+5", 0},
        {"", 0},
        {"007", 7},
        {"-", 0},
        {"\t3", 3},
        {"99999999999999999999999", std::numeric_limits<long long>::max()},
        {"-99999999999999999999999", std::numeric_limits<long long>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}
