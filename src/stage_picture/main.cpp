// vellograph-stage-picture WIDTH HEIGHT: draws the stage picture (a Windows
// metafile) read from standard input into an image of WIDTH × HEIGHT pixels
// and writes it to standard output as
//     "picture WIDTH HEIGHT\n" and the pixels (32-bit premultiplied ARGB, row by row)
// or, when the file cannot be drawn,
//     "error REASON\n".
// The stage map runs it for each picture it shows, with a time limit. It
// draws on Qt's offscreen platform and never talks to the window system.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "motion/stage_picture_raster.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool wideOk = false, highOk = false;
    const QSize size(arguments.value(1).toInt(&wideOk), arguments.value(2).toInt(&highOk));
    if (arguments.size() != 3 || !wideOk || !highOk) {
        std::fprintf(stderr, "usage: vellograph-stage-picture WIDTH HEIGHT < PICTURE.WMF\n");
        return 2;
    }
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) return 1;
    const QByteArray bytes = in.readAll();
    QString error;
    const QImage image = RasteriseStagePicture(bytes, size, error);
    if (image.isNull()) {
        out.write("error " + error.toUtf8().replace('\n', ' ') + "\n");
    } else {
        out.write(QStringLiteral("picture %1 %2\n").arg(image.width()).arg(image.height()).toLatin1());
        for (int y = 0; y < image.height(); ++y)
            out.write(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    return out.flush() && out.error() == QFileDevice::NoError ? 0 : 1;
}
