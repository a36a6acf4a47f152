#pragma once
// The stage picture as pixels: a metafile checked and turned into an SVG
// drawing by libwmf (wmf_render), which Qt's SVG renderer draws into an image
// of a bounded size. The stage picture program (vellograph-stage-picture)
// does this for the stage map, in a process of its own; the fuzz harness
// calls it here.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The longest side of a stage picture's image: large enough for a stage map
// over most of a screen, small enough to draw and hand over in a moment.
constexpr int kStagePictureLongestSide = 2048;

// The size of the image for a picture area of `area`'s proportions: the longer
// side kStagePictureLongestSide, the other in proportion (at least 1).
QSize StagePictureImageSize(const QSize& area);

// Draws the metafile `bytes` stretched over an image of `size` (at most
// kStagePictureLongestSide on either side), transparent where the picture
// leaves the background. A damaged, truncated or foreign file gives a null
// image and `error` saying why.
QImage RasteriseStagePicture(const QByteArray& bytes, const QSize& size, QString& error);
