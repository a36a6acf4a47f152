/*
 * Small text helpers for values, names and paths. Values are compared relatively, names are
 * matched and looked up in 1-based tables without regard to case or surrounding blanks, and paths
 * are split on either separator through LastSeparator. It also changes the current folder, refuses
 * reserved file names and splits off a first word. Failures either throw RuntimeFailure inside
 * RunProcedure or call ReportFailure after ErrorFlag has been cleared.
 */
#include "shell/misc_text.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "shell/failure.h"

namespace {

// The later of the two separators, or -1 when there is none, so a caller's +1 gives 0: the whole
// text as the name and an empty folder.
qsizetype LastSeparator(const QString& path) {
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

}  // namespace

bool MiscDifferenceIsSmall(float a, float b, float tolerance) {
    // Worked in double and relative to a, or to b when a is 0: a = 100, b = 101 and tolerance 0.01
    // give a ratio of 0.01, which is not below 0.01f, so the values are not close.
    double ratio;
    if (a == 0) {
        if (b == 0) return true;
        ratio = std::fabs((static_cast<double>(a) - b) / b);
    } else {
        ratio = std::fabs((static_cast<double>(a) - b) / a);
    }
    // the tolerance is a 32-bit setting: compare on the same footing, so that a
    // difference of exactly the tolerance is not small
    return tolerance > static_cast<float>(ratio);
}

bool MiscTextMatches(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

int16_t IPOS1(int16_t count, const QString& text, std::span<const QString> array) {
    // The last index is cut to the table's end: a four-element span with count 10 searches 1..3,
    // while an empty span or a count below 1 searches nothing and gives 0.
    const qsizetype last = std::min<qsizetype>(count, static_cast<qsizetype>(array.size()) - 1);
    const QString wanted = text.trimmed().toLower();
    for (qsizetype i = 1; i <= last; ++i) {
        if (array[i].trimmed().toLower() == wanted) return static_cast<int16_t>(i);
    }
    return 0;
}

int16_t IPOS3(int16_t count, float value, std::span<const float> array) {
    const qsizetype last = std::min<qsizetype>(count, static_cast<qsizetype>(array.size()) - 1);
    // Exact float equality, so a value read with rounding noise does not match its table entry.
    for (qsizetype i = 1; i <= last; ++i) {
        if (array[i] == value) return static_cast<int16_t>(i);
    }
    return 0;
}

QString MiscGetFileNameOnly(const QString& path) { return path.mid(LastSeparator(path) + 1); }

QString MiscGetPathOnly(const QString& path) {
    // everything up to the last separator: a folder named like the file
    // ("/data/data") keeps its own name
    return path.left(LastSeparator(path) + 1);
}

QString MiscGetPathOnly2(const QString& path) {
    QString folder = MiscGetPathOnly(path);
    if (folder.endsWith('/') || folder.endsWith('\\')) folder.chop(1);
    return folder;
}

QString MiscGetFileNameNoExtension(const QString& name) {
    // The first dot, not the last, so every extension goes; a dot at position 0 keeps the name
    // whole.
    const qsizetype dot = name.indexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

void MiscChangePath(const QString& path) {
    RunProcedure("MiscChangePath", [&] {
        const QString trimmed = path.trimmed();
        if (trimmed.isEmpty()) return;
        QString folder = MiscGetPathOnly(trimmed);
        if (folder.isEmpty()) return;  // a bare file name lies in the current folder
        // Backslash separators from shared files become "/" before the folder is set.
        folder.replace('\\', '/');
        if (!QDir::setCurrent(folder)) throw RuntimeFailure("Path not found (" + folder + ")");
    });
}

void MiscCheckName(int16_t mode, const QString& path) {
    Shell.ErrorFlag = false;
    static const char* const kReservedNames[] = {
        "SETUP.MDB",    "POSITION.MDB", "XRAY.MDB",   "TEMP.MDB",    "TARNIVEX.", "ABSORB.DAT",
        "ELEMENTS.DAT", "CRYSTALS.DAT", "MOTORS.DAT", "SCALERS.DAT", "XLINE.DAT", "XEDGE.DAT",
        "XFLUR.DAT",    "EMPMAC.DAT",   "EMPAPF.DAT", "EMPFAC.DAT",  "EMPPHA.DAT"};
    QStringList reserved;
    // Mode 1 leaves STANDARD.MDB off the list and mode 2 leaves USER.MDB off; any other mode
    // refuses both.
    if (mode != 1) reserved << "STANDARD.MDB";
    if (mode != 2) reserved << "USER.MDB";
    for (const char* name : kReservedNames) reserved << QString::fromLatin1(name);
    for (const char* stem : kSiblingProgramStems) reserved << QString::fromLatin1(stem);
    for (const QString& name : reserved) {
        // A case-sensitive substring test anywhere in the path: "/d/MYSETUP.MDB" is refused,
        // "setup.mdb" is not.
        if (path.contains(name, Qt::CaseSensitive)) {
            ReportFailure("MiscCheckName", "Filename " + path +
                                               " is a reserved filename, please select another "
                                               "filename");
            return;
        }
    }
}

void MiscParseStringToString(QString& text, QString& word) {
    Shell.ErrorFlag = false;
    text = text.trimmed();
    word.clear();
    if (text.isEmpty()) {
        ReportFailure("MiscParseStringToString", "Empty string");
        return;
    }
    const qsizetype blank = text.indexOf(' ');
    if (blank >= 0) {
        word = text.left(blank);
        // The rest keeps its leading blank: "Load \"Run1\" now" gives word "load" and text "
        // \"Run1\" now".
        text = text.mid(blank);
    } else {
        word = text;
        text.clear();
    }
    word = word.trimmed().toLower();
    // Each quote is stripped on its own, so a single leading or trailing quote also goes.
    if (word.startsWith('"')) word.remove(0, 1);
    if (word.endsWith('"')) word.chop(1);
}
