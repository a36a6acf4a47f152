#include "program_runs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

bool CopyDemoFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    for (const QString& source : {QStringLiteral(VELLOGRAPH_SOURCE_DIR) + "/demo",
                                  QStringLiteral(VELLOGRAPH_DEMO_BUILD_DIR)}) {
        const QDir dir(source);
        for (const QString& name : dir.entryList(QDir::Files))
            if (!QFile::copy(dir.filePath(name), folder + "/" + name)) return false;
    }
    return QFile::exists(folder + "/XLINE.DAT");
}

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

QStringList Numbers(const QString& line) {
    return line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

int MessageCount(const QString& err) {
    return int(err.split('\n').filter(QRegularExpression("^\\S+ \\[\\w+\\]: ")).size());
}
