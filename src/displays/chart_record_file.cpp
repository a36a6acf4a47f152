#include "displays/chart_record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

QString ChartWriteWholly(QFile& file, const QByteArray& bytes, qsizetype& written) {
    // straight to the system, so that its reason is at hand when it refuses
    // (a write that fails part-way otherwise reports no reason at all)
    if (!file.flush()) return file.errorString();
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.handle(), bytes.constData() + written,
                                  size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
        written += n;
    }
    return {};
}

bool ChartRecordFile::open(const QString& path, size_t scalers) {
    file_.close();
    file_.setFileName(path);
    written_ = 0;
    bytes_ = 0;
    error_.clear();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(file_.errorString());
    return write(ChartExportHeader(scalers));
}

bool ChartRecordFile::append(std::span<const ChartSeries> series) {
    if (!file_.isOpen()) return true;
    const int64_t completed = ChartCompletedLines(series);
    if (completed <= written_) return true;
    QByteArray lines;
    for (int64_t line = written_ + 1; line <= completed; ++line)
        ChartAppendExportLine(lines, series, line);
    // written straight to the system: the lines survive the end of this
    // process, however it ends
    return write(lines);
}

bool ChartRecordFile::finish(std::span<const ChartSeries> series) {
    if (!file_.isOpen()) return false;
    // every line written so far is the export's own line: the rest follows
    const QByteArray whole = ChartExportText(series);
    if (!write(whole.mid(bytes_))) return false;
    file_.close();
    return true;
}

bool ChartRecordFile::write(const QByteArray& bytes) {
    qsizetype sent = 0;
    const QString reason = ChartWriteWholly(file_, bytes, sent);
    const qsizetype lastLineEnd = bytes.left(sent).lastIndexOf("\r\n");
    const qsizetype complete = lastLineEnd < 0 ? 0 : lastLineEnd + 2;
    // the title line is not a data line
    written_ += bytes.left(complete).count("\r\n") - (bytes_ == 0 && complete > 0 ? 1 : 0);
    bytes_ += complete;
    if (reason.isEmpty()) return true;
    if (complete < sent) {
        // a line cut short is taken back; the complete ones stay
        [[maybe_unused]] const int cut = ::ftruncate(file_.handle(), bytes_);
    }
    return fail(reason);
}

bool ChartRecordFile::fail(const QString& reason) {
    error_ = "Cannot write " + file_.fileName() + ": " + reason;
    file_.close();
    return false;
}
