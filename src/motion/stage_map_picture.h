#pragma once
// The stage map's picture: a Windows metafile rendered to an SVG drawing once
// when the picture is chosen; the window then draws that drawing at any size
// without reading the metafile again.

#include <QByteArray>
#include <QString>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

class StageMapPicture {
  public:
    StageMapPicture();
    ~StageMapPicture();

    // Loads the metafile `bytes`. A damaged, truncated or foreign file gives
    // false, `error` saying why, and no picture. `isolated` renders in a child
    // process, so that the metafile library cannot take the program down.
    bool load(const QByteArray& bytes, QString& error, bool isolated = true);
    void clear();
    bool isLoaded() const;
    // Draws the picture stretched over `target`.
    void render(QPainter& painter, const QRectF& target) const;

  private:
    std::unique_ptr<QSvgRenderer> renderer_;
};
