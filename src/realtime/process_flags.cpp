/*
 * Keeps twelve 16-bit flags in a small text file shared with another program. Every access goes
 * through ReadFlags, which first writes a file of zeros when none exists. A setter reads all the
 * flags, changes one and rewrites the whole file through WriteFileSafely, so the other flags
 * survive. A failed read deletes the file. Get and Set report it on every call. The poll reports
 * only the first failing tick, through the file-level pollFailing switch, until a read succeeds or
 * ResetProcessFlagsPoll runs.
 */
#include "realtime/process_flags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/file_lookup.h"
#include "config/settings.h"
#include "realtime/safe_file.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/number_format.h"

namespace {

// Writes all twelve zeros on one line. The reader takes numbers in free format, so this single
// line reads back the same as the one-per-line layout that Set writes.
QByteArray ZerosOnOneLine() {
    QString line;
    for (int flag = 1; flag <= NumberOfProcessFlags; ++flag) line += PrintNumberText(0);
    return (line + "\r\n").toLatin1();
}

QByteArray OneFlagPerLine(const ProcessFlags& flags) {
    QString text;
    for (int flag = 1; flag <= NumberOfProcessFlags; ++flag)
        text += PrintNumberText(int(flags[flag])) + "\r\n";
    return text.toLatin1();
}

// Reads the twelve flags, making the file with zeros first when there is
// none. Throws RuntimeFailure for a file that cannot be read.
ProcessFlags ReadFlags(const QString& path) {
    if (!QFileInfo::exists(path)) WriteFileSafely(path, ZerosOnOneLine());
    FreeFormatReader reader = FreeFormatReader::fromFile(path);
    ProcessFlags flags{};
    for (int flag = 1; flag <= NumberOfProcessFlags; ++flag) flags[flag] = reader.readInt16();
    return flags;
}

// A flags file that cannot be read is removed, so that the next access
// starts again from zeros.
void DiscardDamagedFile(const QString& path) { QFile::remove(path); }

// Accepts 1 to 12 only. Anything else, 0 or 13 for example, shows one failure message under the
// caller's name and returns false before the file is touched.
bool FlagNumberIsValid(const char* procedure, int16_t flag) {
    if (flag >= 1 && flag <= NumberOfProcessFlags) return true;
    ReportFailure(QString::fromLatin1(procedure), "Process flag number" + NumberText(int(flag)) +
                                                      " is out of range (1 to " +
                                                      QString::number(NumberOfProcessFlags) + ")");
    return false;
}

}  // namespace

QString ProcessFlagsPath() {
    // A configured file name wins; otherwise the file is PROCESS.DAT in the application folder.
    if (!Settings.ProcessFlagsFile.isEmpty()) return Settings.ProcessFlagsFile;
    return FilePathInFolder(Settings.ApplicationDirectory, "PROCESS.DAT");
}

bool RealtimeProcessFlagsGet(int16_t flag, int16_t value) {
    constexpr const char* kProcedure = "RealtimeProcessFlagsGet";
    Shell.ErrorFlag = false;
    if (!FlagNumberIsValid(kProcedure, flag)) return false;
    const QString path = ProcessFlagsPath();
    try {
        return ReadFlags(path)[flag] == value;
    } catch (const std::exception& e) {
        DiscardDamagedFile(path);
        ReportRuntimeFailure(kProcedure, QString::fromStdString(e.what()));
        return false;
    }
}

void RealtimeProcessFlagsSet(int16_t flag, int16_t value) {
    constexpr const char* kProcedure = "RealtimeProcessFlagsSet";
    Shell.ErrorFlag = false;
    if (!FlagNumberIsValid(kProcedure, flag)) return;
    const QString path = ProcessFlagsPath();
    // Starts zeroed, but a failed read returns before the write, so nothing is written from these
    // zeros.
    ProcessFlags flags{};
    try {
        flags = ReadFlags(path);
    } catch (const std::exception& e) {
        DiscardDamagedFile(path);
        ReportRuntimeFailure(kProcedure, QString::fromStdString(e.what()));
        return;
    }
    flags[flag] = value;
    // a failed write leaves the previous file whole, with the other program's flags
    RunProcedure(kProcedure, [&] { WriteFileSafely(path, OneFlagPerLine(flags)); });
}

namespace {
// Shared by every poll call: true from the first failed read until a successful read or
// ResetProcessFlagsPoll.
bool pollFailing = false;
}  // namespace

bool RealtimeProcessFlagsPoll(int16_t flag, int16_t value, bool* ok) {
    constexpr const char* kProcedure = "RealtimeProcessFlagsGet";
    Shell.ErrorFlag = false;
    // ok turns true only when the read succeeds, so a false return can be told apart from an
    // unreadable file.
    if (ok) *ok = false;
    if (!FlagNumberIsValid(kProcedure, flag)) return false;
    const QString path = ProcessFlagsPath();
    try {
        const bool equal = ReadFlags(path)[flag] == value;
        if (pollFailing) {
            pollFailing = false;
            IOWriteLog(QDir::toNativeSeparators(path) + " can be read again\r\n");
        }
        if (ok) *ok = true;
        return equal;
    } catch (const std::exception& e) {
        DiscardDamagedFile(path);
        if (pollFailing) return false;  // said once already
        pollFailing = true;
        ReportRuntimeFailure(kProcedure, QString::fromStdString(e.what()));
        return false;
    }
}

void ResetProcessFlagsPoll() { pollFailing = false; }
