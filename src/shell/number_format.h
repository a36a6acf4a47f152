#pragma once
// Every way the program turns a number into text, and back from a leading
// number, in one place so that logs, labels, messages and data files agree.
//
//  - NumberText: the plain text form used in messages and log lines: a blank
//    before a non-negative number, a minus sign before a negative one; a float
//    shows up to 7 significant digits, a double up to 15, no zero before the
//    point below 1 (" .5", "-.25"), large and tiny values in exponent form
//    (" 1E+07", " 1.5E-05").
//  - PrintNumberText: the same plus one trailing blank, as numbers are written
//    item by item into the shared text files (" 3 ", "-2.5 ").
//  - FormatFixed: the fixed-point patterns "#.000000" ... "#######." and
//    ".000000000" ... "#########." (decimals 9 down to 0): no blank, no zero
//    before the point, the point always written.
//  - MiscAutoFormat / MiscAutoFormatM: a pattern chosen by the size of the value,
//    right-aligned in 8 / 10 characters.
//
// None of these routines touches ErrorFlag, so they can be used while a failure
// message is being put together. The formatting ones cannot fail; a conversion
// that meets a value too large for its type throws RuntimeFailure("Overflow")
// for the caller's RunProcedure to report.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

// --- rounding rules, kept apart by name ---

// The integer part towards minus infinity (-2.5 gives -3).
double IntegerPart(double value);
// The nearest integer, an exact half to the even one (2.5 gives 2, 3.5 gives 4);
// the rule of a conversion into an integer variable.
double RoundHalfToEven(double value);
// The nearest integer, an exact half upwards (2.5 gives 3, -2.5 gives -2).
double RoundHalfUp(double value);

// Conversions into 16- and 32-bit integers and 32-bit floats by the rules of an
// assignment: integers round an exact half to even; a value that does not fit
// (or is not a number) throws RuntimeFailure("Overflow").
int16_t RoundToInt16(double value);
int32_t RoundToInt32(double value);
float NarrowToFloat(double value);

// --- number to text ---

QString NumberText(int value);
QString NumberText(long long value);
QString NumberText(float value);
QString NumberText(double value);

QString PrintNumberText(int value);
QString PrintNumberText(long long value);
QString PrintNumberText(float value);
QString PrintNumberText(double value);

// `value` rounded to `decimals` digits after the point (0..15), halves away
// from zero, as the pattern with that many zeros after the point writes it
// (FormatFixed(0.5, 6) is ".500000", FormatFixed(-2.5, 0) is "-3."). The
// rounding works on the shortest decimal text that reads back to the same
// value, as the value would be written (0.1f as 0.1, 1.005 as 1.005), so 1.005
// gives "1.01" with two decimals although its binary value lies a hair below
// the half.
QString FormatFixed(double value, int decimals);
QString FormatFixed(float value, int decimals);
QString FormatFixed(int value, int decimals);

// `text` padded with blanks on the left to `width` characters; a longer text
// is kept whole.
QString RightAligned(const QString& text, int width);

QString MiscAutoFormat(float value);
QString MiscAutoFormatM(float value);

// `value` cut (not rounded) to `digits` significant digits of its
// MiscAutoFormat text: MiscSetSignificantDigits(3, 1234.567) is 1230.
double MiscSetSignificantDigits(int16_t digits, double value);

// --- text to number ---

// The leading number of a text: leading blanks and tabs skipped, an optional
// sign, digits with an optional point, an optional exponent; reading stops at
// the first character that does not fit, and a text without a leading number
// gives 0 ("12.5abc" gives 12.5, "abc" gives 0, "1e3x" gives 1000). A number
// beyond the 64-bit float range throws RuntimeFailure("Overflow"); one too
// small for it gives 0.
double LeadingNumber(const QString& text);

// The leading decimal integer of a text: leading blanks and tabs skipped, an
// optional minus sign, then digits ("12.7" gives 12, "x1" gives 0). Values
// beyond the 64-bit range are held at its ends.
long long LeadingInteger(const QString& text);

// The byte-level pieces shared with the free-format reader.
// The length of the number at the start of `bytes` (no blanks skipped): an
// optional sign, digits with an optional point (at least one digit), an
// optional exponent that is taken only when a digit follows its letter; 0 when
// `bytes` does not start with a number.
std::size_t NumberPrefixLength(std::string_view bytes);
// The value of a text that NumberPrefixLength accepts whole; throws
// RuntimeFailure("Overflow") beyond the 64-bit float range, gives 0 below it.
double NumberFromText(std::string_view number);
