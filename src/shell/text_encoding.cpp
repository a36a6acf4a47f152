/*
 * Turns a file's bytes into text with one choice per file between UTF-8 and Windows-1252.
 * TextFromFileBytes skips a leading byte-order mark, checks the whole rest with IsValidUtf8, then
 * hands it to DecodeText. DetectTextEncoding makes the same choice without decoding. The
 * Windows-1252 path gives one character per byte through Windows1252Char, while the UTF-8 path
 * leaves decoding to Qt.
 */
#include "shell/text_encoding.h"

namespace {

// 0x80..0x9F of Windows-1252; the undefined five map to the C1 control of the same number.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

qsizetype Utf8BomLength(QByteArrayView bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
                   static_cast<unsigned char>(bytes[1]) == 0xBB &&
                   static_cast<unsigned char>(bytes[2]) == 0xBF
               ? 3
               : 0;
}

bool IsValidUtf8(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // the first continuation byte's range excludes overlong forms, surrogates
        // and code points beyond U+10FFFF
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only start overlong two-byte forms. E0
        // followed by 9F, for example, would encode a code point below U+0800, which is why E0
        // raises the floor to A0.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;  // a continuation byte without a lead, C0, C1, F5..FF
        }
        // The length check comes before any look past the lead. A lone C3 as the last byte gives i
        // + 2 > size and fails without reading beyond the view.
        if (i + length > size) return false;
        if (data[i + 1] < low || data[i + 1] > high) return false;
        // Bytes after the second need only the plain continuation range, because the second byte's
        // narrower range was already checked.
        for (int k = 2; k < length; ++k)
            if (!IsContinuation(data[i + k])) return false;
        i += length;
    }
    return true;
}

TextEncoding DetectTextEncoding(QByteArrayView bytes) {
    return IsValidUtf8(bytes.sliced(Utf8BomLength(bytes))) ? TextEncoding::Utf8
                                                           : TextEncoding::Windows1252;
}

QChar Windows1252Char(unsigned char byte) {
    // Below 0x80 and from 0xA0 up, the byte value is itself the code point; 0xE9, for example,
    // becomes U+00E9.
    if (byte >= 0x80 && byte <= 0x9F) return QChar(kWindows1252High[byte - 0x80]);
    return QChar(char16_t(byte));
}

QString DecodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return QString::fromUtf8(bytes);
    // Every slot is written by the loop, so the uninitialised buffer is fully filled.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) *out++ = Windows1252Char(static_cast<unsigned char>(byte));
    return text;
}

QString TextFromFileBytes(QByteArrayView bytes) {
    const QByteArrayView body = bytes.sliced(Utf8BomLength(bytes));
    return DecodeText(body, IsValidUtf8(body) ? TextEncoding::Utf8 : TextEncoding::Windows1252);
}
