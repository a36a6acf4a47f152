/*
 * Edits the text files of a program folder: it finds a file regardless of case, reads and writes
 * it as Latin-1, sets INI keys and rewrites whitespace-separated tables row by row. Each table
 * function reads the file and splits every line into quoted texts and runs of non-blanks. It
 * rebuilds each row as 12-character right-justified columns followed by its description items. The
 * whole file is then written back with CRLF endings, and lines without items are dropped.
 */
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Returns the existing entry in its own spelling on a case-insensitive match, else `name` as
// given, so a new file is made under that name.
QString ProgramFolderFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

bool ReadProgramFolderText(const QString& path, QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Cannot read " + path + ": " + file.errorString();
        return false;
    }
    text = QString::fromLatin1(file.readAll());
    return true;
}

bool WriteProgramFolderText(const QString& path, const QString& text, QString& error) {
    QFile file(path);
    const QByteArray bytes = text.toLatin1();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        error = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}

void SetConfigurationKey(QString& text, const QString& section, const QString& key,
                         const QString& value) {
    // Keeps the text's own line endings: CRLF when any line has one.
    const QString eol = text.contains("\r\n") ? "\r\n" : "\n";
    // The key is matched regardless of case and in any section; every matching line is replaced
    // whole, its leading blanks dropped. "Port2=" does not match "Port", since only blanks may
    // come before the '='.
    const QRegularExpression line("(?mi)^[ \\t]*" + QRegularExpression::escape(key) +
                                  "[ \\t]*=[^\\r\\n]*");
    if (text.contains(line)) {
        text.replace(line, key + "=" + value);
        return;
    }
    const QRegularExpression title("(?mi)^\\[" + QRegularExpression::escape(section) +
                                   "\\][^\\r\\n]*\\r?\\n");
    // Example: "[Port]\r\nA=1\r\n" with B set to 2 becomes "[Port]\r\nB=2\r\nA=1\r\n", the new key
    // going just after the title's newline.
    const QRegularExpressionMatch m = title.match(text);
    if (m.hasMatch())
        text.insert(m.capturedEnd(), key + "=" + value + eol);
    else
        text += eol + "[" + section + "]" + eol + key + "=" + value + eol;
}

namespace {
// the items of a row: quoted texts and runs of non-blanks
const QRegularExpression& TableItem() {
    // A quoted text is one item with its quotes and inner blanks; a quote without a closing one is
    // skipped, and the text after it splits on blanks.
    static const QRegularExpression item(R"("[^"]*"|[^\s"]+)");
    return item;
}
}  // namespace

bool SetTableRows(const QString& path, int columns, const QMap<int, QStringList>& rows,
                  QString& error) {
    QString text;
    if (!ReadProgramFolderText(path, text, error)) return false;
    QString out;
    int row = 0;
    for (const QString& line : text.split('\n')) {
        QStringList items;
        for (auto it = TableItem().globalMatch(line); it.hasNext();) items << it.next().captured(0);
        // Blank lines are not rows: they are neither counted nor written back.
        if (items.isEmpty()) continue;
        // A row needs at least one item beyond its values: the description.
        if (items.size() <= columns) {
            error = path + " is not laid out as the demo folder's (" + QString::number(columns) +
                    " columns and a description): " + line.trimmed();
            return false;
        }
        // Rows absent from `rows` keep their own first `columns` items; new values shorter than
        // `columns` are padded with empty ones.
        const QStringList values = rows.value(row, items.mid(0, columns));
        QString written;
        // Each value is padded on the left to 12 characters and longer ones are not cut: "1.5"
        // becomes nine spaces and 1.5.
        for (int i = 0; i < columns; ++i) written += values.value(i).rightJustified(12);
        for (int i = columns; i < items.size(); ++i) written += "        " + items[i];
        out += written + "\r\n";
        ++row;
    }
    // A key at or past the number of rows read names a row never reached; nothing is written then.
    if (!rows.isEmpty() && rows.lastKey() >= row) {
        error = path + " has " + QString::number(row) + " rows, fewer than the folder needs";
        return false;
    }
    return WriteProgramFolderText(path, out, error);
}

bool KeepTableColumns(const QString& path, int columns, const QList<int>& keep, QString& error,
                      const QStringList& labels) {
    QString text;
    if (!ReadProgramFolderText(path, text, error)) return false;
    const QRegularExpression& item = TableItem();
    QString out;
    bool first = true;
    for (const QString& line : text.split('\n')) {
        QStringList items;
        for (auto it = item.globalMatch(line); it.hasNext();) items << it.next().captured(0);
        if (items.isEmpty()) continue;
        if (items.size() <= columns) {
            error = path + " is not laid out as the demo folder's (" + QString::number(columns) +
                    " columns and a description): " + line.trimmed();
            return false;
        }
        QString row;
        for (int i = 0; i < keep.size(); ++i)
            row += (first && !labels.isEmpty() ? '"' + labels.value(i) + '"' : items[keep[i]])
                       .rightJustified(12);
        for (int i = columns; i < items.size(); ++i) row += "        " + items[i];
        out += row + "\r\n";
        first = false;
    }
    return WriteProgramFolderText(path, out, error);
}
