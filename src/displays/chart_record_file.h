#pragma once
// The export file of an unattended recording, written while the run goes on:
// the title line at the start, then every line that all started graphs have
// reached, appended and flushed after each tick. A run cut short (a signal, a
// power cut, kill -9) leaves a file in the export layout holding every
// completed line; a run that ends normally rewrites it whole with
// ChartWriteData, padded as Export Data pads it.

#include <QFile>
#include <QString>
#include <QStringList>
#include <span>

#include "displays/chart_series.h"

class ChartRecordFile {
  public:
    // Creates (or empties) `path` and writes the title line for `scalers`
    // scalers; false with `error` set when the file cannot be written.
    bool open(const QString& path, size_t scalers);

    // Appends the lines completed since the last call and hands them to the
    // system; false with `error` set when the write fails.
    bool append(std::span<const ChartSeries> series);

    // Completes the file as Export Data writes it (the lines not written yet,
    // then the padding lines) and closes it; false with `error` set when the
    // write fails.
    bool finish(std::span<const ChartSeries> series);

    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    int64_t linesWritten() const { return written_; }
    const QString& error() const { return error_; }

  private:
    // Writes `bytes` after the complete lines. A write that fails part-way (a
    // full disk, the file size limit) leaves the file ending with its last
    // complete line, and `error` gives the system's reason.
    bool write(const QByteArray& bytes);
    bool fail(const QString& reason);

    QFile file_;
    int64_t written_ = 0;
    qint64 bytes_ = 0;  // the file's size: the title and the complete lines
    QString error_;
};

// Writes all of `bytes` to the open `file` with as many writes as it takes.
// Returns the system's reason when a write fails (a disk that fills up
// part-way through), empty when all was written; `written` counts the bytes
// that went out.
QString ChartWriteWholly(QFile& file, const QByteArray& bytes, qsizetype& written);

// The file of `keptFiles` (full paths of files in `programFolder` that this
// program or the sibling program reads or keeps) that an export to
// `exportPath` would overwrite: the same file under any name (a link, another
// spelling of the path), or the same name in the program folder up to case,
// where the programs' case-blind look-up would later take the export for it.
// Names of the installation's programs (TARNIVEX.*, the sibling's stems) in
// the program folder count as kept too. Empty when the export harms none.
QString ChartExportOverwrites(const QString& exportPath, const QString& programFolder,
                              const QStringList& keptFiles);
