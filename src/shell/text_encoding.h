#pragma once
// Text files shared with the sibling program come from Windows machines, where
// an editor saves them in the machine's code page (Windows-1252) or, lately,
// as UTF-8, often with a byte-order mark in front. One rule decodes them all:
//
//  - a UTF-8 byte-order mark (EF BB BF) at the very start is skipped;
//  - the rest is UTF-8 when it is valid UTF-8 as a whole (plain ASCII is);
//  - otherwise every byte is one Windows-1252 character. The five byte values
//    that code page leaves undefined (81, 8D, 8F, 90, 9D) become the control
//    characters of the same number, as Windows itself maps them.
//
// The decision is made once per file, never per line or item, so one file is
// never read in two encodings.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TextEncoding { Utf8, Windows1252 };

// The length of a UTF-8 byte-order mark at the start of `bytes`: 3 or 0.
qsizetype Utf8BomLength(QByteArrayView bytes);

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no
// truncated or overlong sequences, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(QByteArrayView bytes);

// The encoding the rule above picks for `bytes` (after any byte-order mark).
TextEncoding DetectTextEncoding(QByteArrayView bytes);

// `bytes` as text in the encoding given (no byte-order mark handling).
QString DecodeText(QByteArrayView bytes, TextEncoding encoding);

// One Windows-1252 byte as its character.
QChar Windows1252Char(unsigned char byte);

// A whole file's bytes as text, by the rule above.
QString TextFromFileBytes(QByteArrayView bytes);
