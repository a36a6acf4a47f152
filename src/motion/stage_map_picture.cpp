#include "motion/stage_map_picture.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstring>

#include "motion/stage_picture_raster.h"
#include "motion/wmf_render.h"

// Each picture is drawn by a program of its own, started afresh, and not by a
// forked copy of this one. Drawing the SVG that libwmf makes needs Qt's
// painting and fonts and, for large images, Qt's thread pool; a fork of a
// running Qt program keeps only the thread that forked, and what the other
// threads held (a lock, a pool worker waited on, the X connection's reader)
// never comes back in the copy, so a drawing could hang there for no fault of
// the picture. libwmf's own raster device (gd) needs no Qt, but it loses the
// pictures' colours, translucent fills and rounded corners. A fresh process on
// Qt's offscreen platform has none of this, never touches this program's X
// connection, ends with this program (a parent-death signal) and is simply
// killed at its time limit.

double StagePictureTimeLimit = 10.0;

QString StagePictureProgram() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/vellograph/vellograph-stage-picture"));
}

StageMapPicture::StageMapPicture(QObject* parent) : QObject(parent), deadline_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (!process_) return;
        timedOut_ = true;
        process_->kill();
    });
}

StageMapPicture::~StageMapPicture() { stop(); }

bool StageMapPicture::load(const QByteArray& bytes, const QSize& size, QString& error,
                           double seconds) {
    clear();
    const std::string problem =
        WmfCheckMetafile(reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
    if (!problem.empty()) {
        error = QString::fromStdString(problem);
        return false;
    }
    const QString program = StagePictureProgram();
    if (!QFileInfo(program).isExecutable()) {
        error = QStringLiteral("the stage picture program %1 is missing").arg(program);
        return false;
    }
    size_ = size;
    timedOut_ = false;
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments({QString::number(size.width()), QString::number(size.height())});
    // Qt's own notes (the offscreen platform's) are nothing a user reads
    process_->setStandardErrorFile(QProcess::nullDevice());
    const pid_t parent = getpid();
    process_->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
    });
    connect(process_, &QProcess::finished, this, &StageMapPicture::processEnded);
    // a program that cannot start says so from inside start(): answer later, as for the others
    connect(
        process_, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) processEnded();
        },
        Qt::QueuedConnection);
    ++drawingsStarted_;
    deadline_->start(static_cast<int>(seconds * 1000));
    process_->start();
    process_->write(bytes);
    process_->closeWriteChannel();
    return true;
}

void StageMapPicture::clear() {
    stop();
    image_ = QImage();
}

void StageMapPicture::stop() {
    deadline_->stop();
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    disconnect(process, nullptr, this, nullptr);
    process->kill();
    process->waitForFinished();
    delete process;
}

namespace {

// The program's answer: the image, or why there is none.
QImage ReadAnswer(const QByteArray& answer, const QSize& size, QString& error) {
    const qsizetype lineEnd = answer.indexOf('\n');
    const QByteArray line = answer.left(lineEnd);
    if (lineEnd > 0 && line.startsWith("error ")) {
        error = QString::fromUtf8(line.mid(6));
        return {};
    }
    const QList<QByteArray> words = line.split(' ');
    const qsizetype pixels = answer.size() - lineEnd - 1;
    if (lineEnd < 0 || words.size() != 3 || words[0] != "picture" ||
        words[1].toInt() != size.width() || words[2].toInt() != size.height() ||
        pixels != qsizetype(size.width()) * size.height() * 4) {
        error = QStringLiteral("the stage picture program gave no picture");
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        error = QStringLiteral("there is no memory for the picture");
        return {};
    }
    const char* row = answer.constData() + lineEnd + 1;
    for (int y = 0; y < size.height(); ++y, row += size.width() * 4)
        std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(size.width()) * 4);
    return image;
}

}  // namespace

void StageMapPicture::processEnded() {
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    deadline_->stop();
    QString error;
    QImage image;
    if (timedOut_) {
        error = QStringLiteral("the metafile takes too long to draw");
    } else if (process->error() == QProcess::FailedToStart) {
        error = QStringLiteral("the stage picture program %1 could not start: %2")
                    .arg(process->program(), process->errorString());
    } else if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        error = QStringLiteral("the metafile library failed on the file");
    } else {
        image = ReadAnswer(process->readAllStandardOutput(), size_, error);
    }
    process->deleteLater();
    image_ = image;
    emit finished(!image_.isNull(), error);
}
