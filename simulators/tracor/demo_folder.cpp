/*
 * Rewrites a copied demo program folder in place for the simulated controller: settings in
 * TARNIVEX.INI are forced by key, the serial port is set to the given device, and three data
 * tables are cut down to the wanted columns. Files are read and written as Latin-1 text, and each
 * helper reports failure through its bool result and an error message. The INI file is rewritten
 * first, then the tables in order, and the chain stops at the first file that fails.
 */
#include "demo_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool ReadText(const QString& path, QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "Cannot read " + path + ": " + file.errorString();
        return false;
    }
    // Latin-1 maps each byte to one character, so the character count here matches the byte count
    // that WriteText later checks.
    text = QString::fromLatin1(file.readAll());
    return true;
}

bool WriteText(const QString& path, const QString& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.toLatin1()) != text.size()) {
        error = "Cannot write " + path + ": " + file.errorString();
        return false;
    }
    return true;
}

// The items of a table row: quoted texts and runs of non-blanks.
QStringList Items(const QString& line) {
    static const QRegularExpression item(R"("[^"]*"|[^\s"]+)");
    QStringList items;
    for (auto it = item.globalMatch(line); it.hasNext();) items << it.next().captured(0);
    return items;
}

// Keeps the columns `keep` of every row of `columns` values (the row's
// description after them stays).
bool KeepColumns(const QString& path, int columns, const QList<int>& keep, QString& error) {
    QString text;
    if (!ReadText(path, text, error)) return false;
    QString out;
    for (const QString& line : text.split('\n')) {
        const QStringList items = Items(line);
        // Rows with fewer items than columns (headings, remarks) are kept trimmed, blank lines are
        // dropped, and every line written ends in a carriage return and line feed.
        if (items.size() < columns) {
            if (!line.trimmed().isEmpty()) out += line.trimmed() + "\r\n";
            continue;
        }
        QString row;
        // Column indexes are 0-based, so keep {2, 3, 4} takes the third to fifth values, each
        // right-aligned in 12 characters.
        for (int column : keep) row += items[column].rightJustified(12);
        for (int i = columns; i < items.size(); ++i) row += "        " + items[i];
        out += row + "\r\n";
    }
    return WriteText(path, out, error);
}

}  // namespace

bool MakeTracorProgramFolder(const QString& folder, const QString& device, QString& error) {
    const QString ini = folder + "/TARNIVEX.INI";
    QString text;
    if (!ReadText(ini, text, error)) return false;
    const QList<std::pair<QString, QString>> keys = {{"InterfaceType", "4"},
                                                     {"NumberOfFixedSpecs", "0"},
                                                     {"NumberOfTunableSpecs", "3"},
                                                     {"NumberOfStageMotors", "3"},
                                                     {"HandShaking", "0"}};
    // (?m) makes ^ and $ match at each line, so the key's value is replaced on every line where it
    // appears, and a key that is absent is not added.
    for (const auto& [key, value] : keys)
        text.replace(QRegularExpression("(?m)^" + key + "=.*$"), key + "=" + value);
    // Every old PortName line is removed first, and one new line then goes right under the
    // [Serial] heading, or a new section is appended when there is none.
    text.remove(QRegularExpression("(?m)^PortName=.*\\n"));
    text.replace(QRegularExpression("(?m)^\\[Serial\\][ \\t\\r]*$"), "[Serial]\nPortName=" + device);
    if (!text.contains("PortName=")) text += "\n[Serial]\nPortName=" + device + "\n";
    if (!WriteText(ini, text, error)) return false;
    // the demo's columns: Fixed 1, Fixed 2, WDS 1..5 and WDS 1..5, X, Y, Z, W
    return KeepColumns(folder + "/SCALERS.DAT", 7, {2, 3, 4}, error) &&
           KeepColumns(folder + "/DETECTORS.DAT", 7, {2, 3, 4}, error) &&
           KeepColumns(folder + "/MOTORS.DAT", 9, {0, 1, 2, 5, 6, 7}, error);
}
