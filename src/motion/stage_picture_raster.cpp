/*
 * Sizes and draws the stage picture. StagePictureImageSize scales an area so that its longer side
 * becomes kStagePictureLongestSide. RasteriseStagePicture checks the size, has WmfRenderToSvg
 * check the metafile and turn it into SVG, then paints that SVG over a transparent image.
 */
#include "motion/stage_picture_raster.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "motion/wmf_render.h"

QSize StagePictureImageSize(const QSize& area) {
    const int longest = std::max(area.width(), area.height());
    // An empty or negative area gives a square image.
    if (longest <= 0) return QSize(kStagePictureLongestSide, kStagePictureLongestSide);
    // For an 800×600 area the scale is 2.56, so the image is 2048×1536; the max with 1 keeps a
    // very thin side from rounding to zero.
    const double scale = double(kStagePictureLongestSide) / longest;
    return QSize(std::max(1, int(std::lround(area.width() * scale))),
                 std::max(1, int(std::lround(area.height() * scale))));
}

QImage RasteriseStagePicture(const QByteArray& bytes, const QSize& size, QString& error) {
    if (size.isEmpty() || size.width() > kStagePictureLongestSide ||
        size.height() > kStagePictureLongestSide) {
        error = QStringLiteral("the picture's size is out of range");
        return {};
    }
    const WmfRendering rendering =
        WmfRenderToSvg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()));
    if (!rendering.ok) {
        error = QString::fromStdString(rendering.error);
        return {};
    }
    QSvgRenderer renderer(
        QByteArray(rendering.svg.data(), static_cast<qsizetype>(rendering.svg.size())));
    if (!renderer.isValid()) {
        error = QStringLiteral("the drawing made from the metafile cannot be read");
        return {};
    }
    // The drawing fills the whole image even where its own proportions differ from the image's.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        error = QStringLiteral("there is no memory for the picture");
        return {};
    }
    // Pixels the drawing leaves unpainted stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}
