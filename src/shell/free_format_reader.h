#pragma once
// The reader of every text data file of the program (the reference tables, the
// process flags, the current-position and element setup files, the crystal
// calibration files): the files shared with the sibling program are read item
// by item, as that program writes and reads them.
//
// Item syntax: items are separated by commas, blanks, tabs or line ends (CR LF,
// LF or a lone CR). Blank lines are skipped. A text item in double quotes may
// hold blanks and commas; it ends at its closing quote, so quoted texts written
// back to back ("Fe""ka""LIF") are separate items. An unquoted text ends at the
// next comma or line end (trailing blanks dropped); a number ends at the first
// blank, tab, comma or line end and uses "." as the decimal point. A comma
// right where an item should start is an empty item (0 for a number). A
// Ctrl-Z byte ends the data, as in files from old editors. Texts are decoded
// by the rule of text_encoding.h: a UTF-8 byte-order mark is skipped; UTF-8
// when the whole file is valid UTF-8, else Windows-1252.
//
// Rows of the tables hold a fixed number of items followed by one comment item;
// reading goes by item count, so a row may span lines. Loaders read each item
// with the read function of its type and then the row's comment with
// readComment().
//
// Failures never read past the data: a number item that is not a number, a
// number out of range of its type, a quote without its closing quote on the
// same line, or an item asked for after the last one, throw RuntimeFailure
// with the run-time failure text first ("Type mismatch", "Overflow",
// "Unclosed quote", "Input past end of file") and then, in parentheses, the
// item, its line and the file, e.g.
//   Type mismatch ("LiF" where a number belongs, line 3 of /opt/vg/MOTORS.DAT)
// so a loader wrapped in RunProcedure reports it titled with its own name.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/text_encoding.h"

class FreeFormatReader {
  public:
    // The whole file at `path`; throws RuntimeFailure("File not found (path)")
    // or RuntimeFailure("Path/File access error (path)").
    static FreeFormatReader fromFile(const QString& path);

    // `sourceName` names the data in failure texts (normally the file's path).
    explicit FreeFormatReader(QByteArray bytes, QString sourceName = QString());

    // Number items. Integers are rounded to the nearest (an exact half to the
    // even one) and must fit their type; floats must fit 32 bits.
    int16_t readInt16();
    int32_t readInt32();
    float readFloat();
    double readDouble();

    // A text item (quoted or not); a number item is taken as its text.
    QString readText();
    // The comment item that ends a table row (a text item).
    QString readComment() { return readText(); }

    // Discards the rest of the current line up to and including its line end;
    // nothing when the last item read already ended its line (or nothing has
    // been read), so a row is never skipped by mistake.
    void skipRestOfLine();
    // The raw text from the current position to the line end, which is
    // consumed (a whole line when the last item read ended its line); throws
    // "Input past end of file" when no line is left.
    QString readLine();

    // True when nothing but blanks and line ends is left.
    bool atEnd();

    // The line (from 1) on which the last item read began; 0 before the first.
    int lineNumber() const { return itemLine_; }
    const QString& sourceName() const { return sourceName_; }

  private:
    // Moves past blanks, tabs and line ends; false at the end of the data.
    bool skipToItem();
    // Consumes the separator after an item: blanks and tabs, then one comma or
    // one line end when there is one.
    void consumeSeparator();
    void consumeLineEnd();
    double readNumberItem(const char* wanted);
    // A number item rounded half to even, which must lie within lowest and
    // highest ("Overflow ... does not fit <wanted>" otherwise).
    double readIntegerItem(const char* wanted, double lowest, double highest);
    [[noreturn]] void failPastEnd() const;
    [[noreturn]] void failItem(const char* failure, const QString& detail) const;
    QString itemForMessage(std::string_view item) const;
    // The bytes from..to as text in the file's encoding.
    QString text(std::size_t from, std::size_t to) const;
    std::string_view view(std::size_t from, std::size_t to) const {
        return std::string_view(bytes_.constData() + from, to - from);
    }

    QByteArray bytes_;
    QString sourceName_;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    int line_ = 1;
    int itemLine_ = 0;
    bool lineEnded_ = true;
    TextEncoding encoding_ = TextEncoding::Windows1252;
};
