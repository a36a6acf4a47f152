/*
 * Converts between numbers and the program's text forms and applies its rounding rules. Text comes
 * from std::to_chars: NumberText reshapes its general form through TextFormFromGeneral, while
 * FixedInto takes its shortest scientific digits and rounds them as decimal text, so the fixed
 * patterns round what a value prints as rather than its binary value. Reading goes the other way:
 * NumberPrefixLength measures the leading number and NumberFromText converts exactly that span
 * with std::from_chars, telling overflow from underflow itself. Every overflow is a
 * RuntimeFailure("Overflow").
 */
#include "shell/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "shell/failure.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowOverflow() { throw RuntimeFailure("Overflow"); }

// Turns a C-style general form ("0.5", "-0.25", "1e+07") into the program's
// text form (" .5", "-.25", " 1E+07").
QString TextFormFromGeneral(const char* begin, const char* end, bool negative) {
    char out[48];
    int n = 0;
    // The first column holds the sign, a blank for non-negative values; the minus that to_chars
    // already wrote is skipped next so it is not doubled.
    out[n++] = negative ? '-' : ' ';
    const char* p = begin;
    if (*p == '-') ++p;
    // Only a leading "0." loses its zero: "0.5" becomes ".5", while "10.5" and "1e+07" keep all
    // their digits.
    if (end - p >= 2 && p[0] == '0' && p[1] == '.') ++p;
    for (; p != end && n < static_cast<int>(sizeof out); ++p) out[n++] = (*p == 'e') ? 'E' : *p;
    return QString::fromLatin1(out, n);
}

QString NonFiniteText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

template <class Float>
QString GeneralText(Float value, int significantDigits) {
    if (!std::isfinite(value)) {
        const QString text = NonFiniteText(value);
        // A NaN is not below zero, so it gets the blank column like positive infinity: " NaN", "
        // Inf", "-Inf".
        return value < 0 ? text : " " + text;
    }
    // Negative zero compares equal to 0 as well, so it prints " 0" without a minus.
    if (value == 0) return QStringLiteral(" 0");
    char buf[48];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significantDigits);
    return TextFormFromGeneral(buf, result.ptr, value < 0);
}

}  // namespace

// --- rounding rules ---

double IntegerPart(double value) { return std::floor(value); }

double RoundHalfToEven(double value) {
    // Infinities and NaN pass through unchanged, which leaves them for the range checks of
    // RoundToInt16 and RoundToInt32 to reject.
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    // For an exact half the even neighbour wins; fmod keeps the sign, so for -2.5 below is -3,
    // fmod(-3, 2) is -1 and the result is -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

double RoundHalfUp(double value) {
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    // Halves go towards plus infinity: -2.5 has below -3 and fraction 0.5, giving -2.
    return value - below >= 0.5 ? below + 1 : below;
}

int16_t RoundToInt16(double value) {
    const double rounded = RoundHalfToEven(value);
    // The test is negated so that NaN, which fails every comparison, throws too; infinities fail
    // the bounds.
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) ThrowOverflow();
    return static_cast<int16_t>(rounded);
}

int32_t RoundToInt32(double value) {
    const double rounded = RoundHalfToEven(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) ThrowOverflow();
    return static_cast<int32_t>(rounded);
}

float NarrowToFloat(double value) {
    // Infinity exceeds the float maximum and throws as well, so only finite values within the
    // float range are narrowed.
    if (std::isnan(value) || std::fabs(value) > std::numeric_limits<float>::max()) ThrowOverflow();
    return static_cast<float>(value);
}

// --- number to text ---

QString NumberText(int value) { return NumberText(static_cast<long long>(value)); }

QString NumberText(long long value) {
    // QString::number supplies the minus of a negative value; others get the blank column: 5 gives
    // " 5", -5 gives "-5".
    return value < 0 ? QString::number(value) : " " + QString::number(value);
}

// Seven significant digits for a float, fifteen for a double: 1.0f / 3 gives " .3333333".
QString NumberText(float value) { return GeneralText(value, 7); }
QString NumberText(double value) { return GeneralText(value, 15); }

QString PrintNumberText(int value) { return NumberText(value) + ' '; }
QString PrintNumberText(long long value) { return NumberText(value) + ' '; }
QString PrintNumberText(float value) { return NumberText(value) + ' '; }
QString PrintNumberText(double value) { return NumberText(value) + ' '; }

namespace {

// Writes `value` with `decimals` digits after the point into `out` (room for
// kFixedBufferSize characters) right-aligned in `width` characters; returns
// the length. The digits are those of the shortest text that reads back to
// the same value, rounded there with halves away from zero; whole numbers too
// large for that text to hold all their digits are written out in full.
constexpr int kFixedBufferSize = 400;

// The largest double has 309 digits before the point; with at most 15 decimals, a sign and the
// point, the text stays inside the buffer for the widths the callers pass (0, 8 and 10).
template <class Float>
int FixedInto(char* out, Float value, int decimals, int width) {
    decimals = std::clamp(decimals, 0, 15);
    const bool negative = value < 0;
    const Float magnitude = std::fabs(value);

    // the significant digits and the number of digits before the point
    char digits[kFixedBufferSize];
    int digitCount = 0;
    int pointPosition = 0;
    // From 2^53 for a double (2^24 for a float) on, every value is a whole number, so the fixed
    // form with no decimals writes its exact digits and all decimals are zeros: 1e20 gives
    // "100000000000000000000.".
    if (magnitude >= static_cast<Float>(1ull << std::numeric_limits<Float>::digits)) {
        // a whole number beyond the exact integers of its type: every digit
        // of its value, not the shortest text padded with zeros
        const auto result =
            std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0);
        digitCount = static_cast<int>(result.ptr - digits);
        pointPosition = digitCount;
    } else if (magnitude != 0) {
        char buf[48];
        const auto result =
            std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
        // buf: "d.ddde+XX" or "de-XX"
        const char* p = buf;
        // Collects the mantissa digits without the point: 1.005 is written "1.005e+00" and gives
        // "1005".
        for (; p != result.ptr && *p != 'e'; ++p) {
            if (IsDigit(*p)) digits[digitCount++] = *p;
        }
        int exponent = 0;
        bool exponentNegative = false;
        if (p != result.ptr) ++p;
        if (p != result.ptr && (*p == '-' || *p == '+')) exponentNegative = (*p++ == '-');
        for (; p != result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
        // An exponent e puts the point after digit e + 1: "1.005e+00" gives pointPosition 1,
        // "4e-03" gives -2.
        pointPosition = (exponentNegative ? -exponent : exponent) + 1;

        // kept counts the digits up to the last decimal: 1.005 with 2 decimals keeps 3, digits[3]
        // is '5', so the digits become "101" and the text "1.01".
        const int kept = pointPosition + decimals;
        if (kept <= 0) {
            // the value lies below the last decimal: only a first digit of 5 or
            // more still reaches it
            if (kept == 0 && digits[0] >= '5') {
                digits[0] = '1';
                digitCount = 1;
                pointPosition += 1;
            } else {
                digitCount = 0;
            }
        } else if (kept < digitCount) {
            const bool roundUp = digits[kept] >= '5';
            digitCount = kept;
            if (roundUp) {
                int i = kept - 1;
                while (i >= 0 && digits[i] == '9') digits[i--] = '0';
                if (i >= 0) {
                    ++digits[i];
                } else {
                    // 9.99 became 10.0: one more digit before the point
                    for (int j = digitCount; j > 0; --j) digits[j] = digits[j - 1];
                    digits[0] = '1';
                    ++digitCount;
                    ++pointPosition;
                }
            }
        }
    }

    // The length before padding: sign, the digits before the point (none when pointPosition is 0
    // or less), the point and the decimals; padding happens only when width is larger. Zero leaves
    // both counts at 0 and gives ".000" for 3 decimals.
    const int length = (negative ? 1 : 0) + std::max(pointPosition, 0) + 1 + decimals;
    int n = 0;
    for (int pad = width - length; pad > 0; --pad) out[n++] = ' ';
    if (negative) out[n++] = '-';
    // Positions past digitCount are zeros, which fills 1e5 ("1e+05", one digit, pointPosition 6)
    // out to "100000.".
    for (int i = 0; i < pointPosition; ++i) out[n++] = i < digitCount ? digits[i] : '0';
    out[n++] = '.';
    for (int i = 0; i < decimals; ++i) {
        const int j = pointPosition + i;
        // Negative j are the zeros between the point and the first digit: 0.05 with 3 decimals has
        // pointPosition -1 and gives ".050".
        out[n++] = (j >= 0 && j < digitCount) ? digits[j] : '0';
    }
    return n;
}

template <class Float>
QString FixedText(Float value, int decimals, int width) {
    // NaN and infinities skip the digit work and are right-aligned as "NaN", "Inf" or "-Inf",
    // without the blank column of NumberText.
    if (!std::isfinite(value)) return RightAligned(NonFiniteText(value), width);
    char out[kFixedBufferSize];
    return QString::fromLatin1(out, FixedInto(out, value, decimals, width));
}

}  // namespace

QString FormatFixed(double value, int decimals) { return FixedText(value, decimals, 0); }
QString FormatFixed(float value, int decimals) { return FixedText(value, decimals, 0); }
QString FormatFixed(int value, int decimals) {
    return FixedText(static_cast<double>(value), decimals, 0);
}

QString RightAligned(const QString& text, int width) {
    if (text.size() >= width) return text;
    return QString(width - text.size(), ' ') + text;
}

QString MiscAutoFormat(float value) {
    int decimals;
    // Decimals shrink as the integer digits grow, so 12.5 gives "12.5000" and 0.5 gives ".500000",
    // each padded with one blank to 8 columns; from 100000 on no decimals are written.
    if (value >= 0) {
        decimals = value >= 100000.0f  ? 0
                   : value >= 10000.0f ? 1
                   : value >= 1000.0f  ? 2
                   : value >= 100.0f   ? 3
                   : value >= 10.0f    ? 4
                   : value >= 1.0f     ? 5
                                       : 6;
    } else {
        // one digit less leaves room for the minus sign
        const float magnitude = -value;
        // A negative value gets one decimal fewer in each band: -12.5 gives "-12.500".
        decimals = magnitude >= 10000.0f  ? 0
                   : magnitude >= 1000.0f ? 1
                   : magnitude >= 100.0f  ? 2
                   : magnitude >= 10.0f   ? 3
                   : magnitude >= 1.0f    ? 4
                                          : 5;
    }
    return FixedText(value, decimals, 8);
}

QString MiscAutoFormatM(float value) {
    const float magnitude = std::fabs(value);
    // The sign does not pick the band; in 10 columns 1.5 gives "  1.500000" and 0.05 gives "
    // .05000000".
    const int decimals = magnitude >= 1000000.0f  ? 0
                         : magnitude >= 100000.0f ? 1
                         : magnitude >= 10000.0f  ? 2
                         : magnitude >= 1000.0f   ? 3
                         : magnitude >= 100.0f    ? 4
                         : magnitude >= 10.0f     ? 5
                         : magnitude >= 1.0f      ? 6
                         : magnitude >= 0.1f      ? 7
                         : magnitude >= 0.01f     ? 8
                                                  : 9;
    return FixedText(value, decimals, 10);
}

double MiscSetSignificantDigits(int16_t digits, double value) {
    // The value passes through a float and the MiscAutoFormat decimals for its size before any
    // digit is cut.
    QString text = MiscAutoFormat(static_cast<float>(value)).trimmed();
    int counted = 0;
    for (QChar& c : text) {
        if (c == '.' || c == '-') continue;
        // Zeros before the first significant digit are not counted, so in ".005000" the 5 is digit
        // one; past `digits` every later digit becomes '0'.
        if (counted == 0 && c == '0') continue;
        ++counted;
        if (counted > digits) c = '0';
    }
    // LeadingNumber reads the cut text back, minus sign included.
    return LeadingNumber(text);
}

// --- text to number ---

std::size_t NumberPrefixLength(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    int mantissaDigits = 0;
    while (p != end && IsDigit(*p)) ++p, ++mantissaDigits;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && IsDigit(*p)) ++p, ++mantissaDigits;
    }
    // At least one digit is needed in the integer or fraction part: "." and "+" give 0, ".5" gives
    // 2.
    if (mantissaDigits == 0) return 0;
    // The exponent is taken only when a digit follows the letter and its optional sign: "1e3x"
    // measures 3, "1ex" and "1e+" measure 1.
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != end && (*q == '+' || *q == '-')) ++q;
        if (q != end && IsDigit(*q)) {
            while (q != end && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<std::size_t>(p - begin);
}

double NumberFromText(std::string_view number) {
    const char* begin = number.data();
    const char* const end = begin + number.size();
    if (begin != end && *begin == '+') ++begin;  // from_chars takes no plus sign
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars reports out_of_range both above the double maximum and below its smallest value;
    // the scan finds the decimal exponent of the first significant digit to tell them apart.
    if (result.ec == std::errc::result_out_of_range) {
        // too large or too small: the decimal exponent of the first significant
        // digit tells which
        const char* p = begin;
        if (p != end && *p == '-') ++p;
        long long magnitude = 0;
        bool seenPoint = false;
        bool significant = false;
        // "0.001e-320": the zero before the point counts nothing, the two zeros after it and the 1
        // bring magnitude to -3, the exponent makes it -323, so 0 is returned; "25e400" counts 1
        // for its second digit, reaches 401 and throws.
        for (; p != end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                seenPoint = true;
            } else if (significant) {
                if (!seenPoint) ++magnitude;
            } else if (*p != '0') {
                significant = true;
                if (seenPoint) --magnitude;
            } else if (seenPoint) {
                --magnitude;
            }
        }
        if (!significant) return 0.0;
        if (p != end) {
            ++p;
            // The text came whole through NumberPrefixLength, so an exponent letter here is
            // followed by a digit, after an optional sign.
            const bool negativeExponent = (*p == '-');
            if (*p == '-' || *p == '+') ++p;
            long long exponent = 0;
            // Stopping at a million keeps the long long from overflowing on a very long exponent;
            // only the sign of magnitude is used afterwards.
            for (; p != end && exponent < 1000000; ++p) exponent = exponent * 10 + (*p - '0');
            magnitude += negativeExponent ? -exponent : exponent;
        }
        if (magnitude < 0) return 0.0;
        ThrowOverflow();
    }
    // Any other error of from_chars gives 0.
    if (result.ec != std::errc()) return 0.0;
    return value;
}

double LeadingNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t start = 0;
    while (start < view.size() && (view[start] == ' ' || view[start] == '\t')) ++start;
    view.remove_prefix(start);
    const std::size_t length = NumberPrefixLength(view);
    if (length == 0) return 0.0;
    return NumberFromText(view.substr(0, length));
}

long long LeadingInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Only a minus is read as a sign: "+5" stops at the plus and gives 0.
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The check runs before each further digit: once value exceeds kLimit, the next digit is
        // not added and the end of the range matching the sign is returned.
        if (value > kLimit) {
            return negative ? std::numeric_limits<long long>::min()
                            : std::numeric_limits<long long>::max();
        }
        value = value * 10 + (text[i].unicode() - '0');
    }
    return negative ? -value : value;
}
