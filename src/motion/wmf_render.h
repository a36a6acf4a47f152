#pragma once
// Windows metafiles (.WMF) of the stage map turned into SVG text with libwmf.
// This header and wmf_render.cpp stay free of Qt: libwmf's headers define
// short type names (U8, U16, ...) that clash with other libraries.
//
// A metafile is checked before libwmf sees it: the optional placeable header,
// the standard header and every record's size and the counts inside the
// records libwmf trusts, so that a damaged, truncated or foreign file ends in
// a message instead of a crash.

#include <cstddef>
#include <cstdint>
#include <string>

struct WmfRendering {
    bool ok = false;
    std::string svg;    // the picture, when ok
    std::string error;  // why it failed, when not ok
};

// The reason `data` is not a metafile this program will hand to libwmf, or
// an empty text when it is one.
std::string WmfCheckMetafile(const unsigned char* data, std::size_t size);

// Checks, then renders. The stage map does this in the stage picture program
// (stage_map_picture.cpp), so that whatever libwmf does with a file the checks
// let through, the program goes on.
WmfRendering WmfRenderToSvg(const unsigned char* data, std::size_t size);
