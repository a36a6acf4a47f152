// The stage map's pictures (.WMF): the metafile checks, then libwmf's
// rendering to SVG of whatever the checks let through, in this process so
// that a fault shows here and not in a child.

#include "fuzz_support.h"
#include "motion/wmf_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WmfRendering picture = WmfRenderToSvg(data, size);
    // a rendering is either a picture or a reason
    if (picture.ok ? picture.svg.empty() : picture.error.empty()) __builtin_trap();
    // the characters a text's markup ones stood in for never stay in the drawing
    if (picture.ok && picture.svg.find_first_of("\x01\x02\x03\x04") != std::string::npos)
        __builtin_trap();
    return 0;
}
