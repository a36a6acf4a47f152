#pragma once
// The stage map's picture: a Windows metafile drawn once, when the picture is
// chosen, into an image of bounded size (stage_picture_raster) by the stage
// picture program, in a process of its own and under a time limit. The
// window only scales that image, on every paint and resize; nothing draws the
// metafile again.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class QProcess;
class QTimer;

// How long the stage picture program may take to draw one picture, in seconds.
extern double StagePictureTimeLimit;

// Where the stage picture program lies: libexec/vellograph/ beside the
// folder of the running program (bin/ when installed, the build tree's
// folders when built).
QString StagePictureProgram();

class StageMapPicture : public QObject {
    Q_OBJECT
  public:
    explicit StageMapPicture(QObject* parent = nullptr);
    ~StageMapPicture() override;

    // Starts drawing the metafile `bytes` into an image of `size`, stopping a
    // drawing still under way. A damaged, truncated or foreign file gives
    // false and `error` saying why, at once. Otherwise `finished` follows
    // when the image is there, or when the drawing failed or took longer than
    // `seconds`.
    bool load(const QByteArray& bytes, const QSize& size, QString& error,
              double seconds = StagePictureTimeLimit);
    // No picture, and no drawing under way.
    void clear();
    bool isLoaded() const { return !image_.isNull(); }
    bool isLoading() const { return process_ != nullptr; }
    // The picture, transparent where it leaves the background.
    const QImage& image() const { return image_; }
    // How many drawings were started (each in a stage picture program of its own).
    int drawingsStarted() const { return drawingsStarted_; }

  signals:
    void finished(bool ok, const QString& error);

  private:
    void processEnded();
    void stop();
    QProcess* process_ = nullptr;
    QTimer* deadline_ = nullptr;
    QSize size_;
    QImage image_;
    bool timedOut_ = false;
    int drawingsStarted_ = 0;
};
