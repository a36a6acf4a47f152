#pragma once
// A reader for Windows-style initialization files (TARNIVEX.INI, the help
// context file) with the lookup rules those files were written for:
//
//  - "[Name]" opens a section; "key=value" gives a value; sections and keys
//    are found by name in any order, letter case ignored;
//  - the first occurrence wins: a key repeated later, also in a repeated
//    section of the same name, is ignored;
//  - key and value lose their surrounding blanks, then a value enclosed in
//    double quotes loses the quotes; everything after the first "=" is the
//    value (";" or "#" inside a value are not comments);
//  - a line whose first non-blank character is ";" is a comment; a line
//    without "=" is ignored; a "[" line without "]" opens a section named by
//    the rest of the line, so that its keys never land in the section before;
//  - lines end with LF, CR LF or CR; a UTF-8 byte-order mark is skipped, and
//    the text is UTF-8 when the whole file is valid UTF-8, else Windows-1252
//    (text_encoding.h), as Windows editors save it.
//
// The file is read and indexed once, so a lookup costs a hash probe. A
// missing or unreadable file gives an empty index: every lookup its default.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class ProfileFile {
  public:
    ProfileFile() = default;

    // Reads and indexes the file at `path`; isOpen() tells whether it could be read.
    static ProfileFile load(const QString& path);
    // Indexes the contents of a file already in memory.
    static ProfileFile parse(const QByteArray& bytes);

    bool isOpen() const { return open_; }

    // The value of `key` in `section`, or nullopt when either is absent.
    // An empty value ("key=") is an empty text, not absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // The string read: the value, or `defaultText` when the key is absent.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultText) const;

    // The integer read: the leading decimal integer of the value (optional
    // minus sign; 0 when the value does not start with a number), or
    // `defaultValue` when the key is absent or its value empty. Values beyond
    // the 64-bit range are held at its ends; the caller decides what fits.
    long long readInt(const QString& section, const QString& key, long long defaultValue) const;

  private:
    using Keys = QHash<QString, QString>;  // lower-case key -> value
    QHash<QString, Keys> sections_;        // lower-case section -> keys
    bool open_ = false;
};
