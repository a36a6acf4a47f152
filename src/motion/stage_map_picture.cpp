#include "motion/stage_map_picture.h"

#include <QPainter>
#include <QSvgRenderer>

#include "motion/wmf_render.h"

StageMapPicture::StageMapPicture() = default;
StageMapPicture::~StageMapPicture() = default;

bool StageMapPicture::load(const QByteArray& bytes, QString& error, bool isolated) {
    clear();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    const WmfRendering rendering =
        isolated ? WmfRenderToSvgIsolated(data, size) : WmfRenderToSvg(data, size);
    if (!rendering.ok) {
        error = QString::fromStdString(rendering.error);
        return false;
    }
    auto renderer = std::make_unique<QSvgRenderer>(
        QByteArray(rendering.svg.data(), static_cast<qsizetype>(rendering.svg.size())));
    if (!renderer->isValid()) {
        error = QStringLiteral("the drawing made from the metafile cannot be read");
        return false;
    }
    renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer_ = std::move(renderer);
    return true;
}

void StageMapPicture::clear() { renderer_.reset(); }

bool StageMapPicture::isLoaded() const { return renderer_ != nullptr; }

void StageMapPicture::render(QPainter& painter, const QRectF& target) const {
    if (renderer_) renderer_->render(&painter, target);
}
