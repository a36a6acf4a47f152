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

ProcessResult RunToEnd(const QString& program, const QStringList& arguments, int ms) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

SimulatorProcess::SimulatorProcess(const QString& program, const QStringList& arguments) {
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) return;
    for (int i = 0; i < 100 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
    endpoint_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}
