#include "displays/chart_record_file.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "displays/chart_export.h"
#include "shell/misc_text.h"

namespace {

// The file a path names, links followed.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& o) const {
        return exists && o.exists && device == o.device && inode == o.inode;
    }
};

FileIdentity IdentityOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino};
}

}  // namespace

QString ChartExportOverwrites(const QString& exportPath, const QString& programFolder,
                              const QStringList& keptFiles) {
    const QFileInfo target(exportPath);
    const FileIdentity targetFile = IdentityOf(target.absoluteFilePath());
    for (const QString& kept : keptFiles)
        if (targetFile == IdentityOf(kept)) return kept;

    if (!(IdentityOf(target.absolutePath()) == IdentityOf(programFolder))) return {};
    const QString name = target.fileName();
    for (const QString& kept : keptFiles)
        if (name.compare(QFileInfo(kept).fileName(), Qt::CaseInsensitive) == 0) return kept;
    QStringList stems = {QStringLiteral("TARNIVEX.")};
    for (const char* stem : kSiblingProgramStems) stems << QString::fromLatin1(stem);
    for (const QString& stem : stems)
        if (name.startsWith(stem, Qt::CaseInsensitive)) return target.absoluteFilePath();
    return {};
}

bool ChartRecordFile::open(const QString& path, size_t scalers) {
    file_.close();
    file_.setFileName(path);
    written_ = 0;
    error_.clear();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail();
    const QByteArray header = ChartExportHeader(scalers);
    if (file_.write(header) != header.size() || !file_.flush()) return fail();
    return true;
}

bool ChartRecordFile::append(std::span<const ChartSeries> series) {
    if (!file_.isOpen()) return true;
    const int64_t completed = ChartCompletedLines(series);
    if (completed <= written_) return true;
    QByteArray lines;
    for (int64_t line = written_ + 1; line <= completed; ++line)
        ChartAppendExportLine(lines, series, line);
    // flush() hands the lines to the system: they survive the end of this
    // process, however it ends
    if (file_.write(lines) != lines.size() || !file_.flush()) return fail();
    written_ = completed;
    return true;
}

bool ChartRecordFile::fail() {
    error_ = "Cannot write " + file_.fileName() + ": " + file_.errorString();
    file_.close();
    return false;
}
