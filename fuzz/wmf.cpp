// The stage map's pictures (.WMF): the metafile checks, libwmf's rendering to
// SVG of whatever the checks let through, and the drawing of that SVG into
// the image the stage map shows, at the size the demo stage asks for: what
// the stage picture program does, here in this process so that a fault shows
// here and not in a child, and a picture that takes long to draw is a finding.

#include <QImage>

#include "fuzz_support.h"
#include "motion/stage_picture_raster.h"
#include "motion/wmf_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // the drawing needs a GUI application (its fonts), which this gives
    FuzzFreshProgram();
    const WmfRendering picture = WmfRenderToSvg(data, size);
    // a rendering is either a picture or a reason
    if (picture.ok ? picture.svg.empty() : picture.error.empty()) __builtin_trap();
    // the characters a text's markup ones stood in for never stay in the drawing
    if (picture.ok && picture.svg.find_first_of("\x01\x02\x03\x04") != std::string::npos)
        __builtin_trap();
    if (!picture.ok) return 0;
    // the demo stage is 84 × 60 mm
    const QSize imageSize = StagePictureImageSize(QSize(84, 60));
    QString error;
    const QImage image = RasteriseStagePicture(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        imageSize, error);
    // a drawing is either an image of the size asked for or a reason
    Require(image.isNull() ? !error.isEmpty() : image.size() == imageSize);
    return 0;
}
