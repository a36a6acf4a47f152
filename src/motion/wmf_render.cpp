/*
 * Checks a Windows metafile's structure before libwmf reads it, then turns the checked file into
 * SVG text. WmfCheckMetafile walks the optional placeable header, the standard header and each
 * record in turn. CheckRecord compares each record's internal counts, and any embedded bitmap
 * (through CheckBitmap), against the record's own size. WmfRenderToSvg runs that check and only
 * then calls Render, which masks markup characters in a copy, plays the copy through libwmf's SVG
 * device, adds fill none to polylines and writes the masked characters back as entities. All
 * values are read little-endian.
 */
#include "motion/wmf_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

// The caller must make sure both bytes lie inside the data.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t SignedWord(const unsigned char* p) { return static_cast<int16_t>(Word(p)); }
uint32_t DoubleWord(const unsigned char* p) {
    return static_cast<uint32_t>(Word(p)) | (static_cast<uint32_t>(Word(p + 2)) << 16);
}

// When the first double word equals this key, a 22-byte placeable header comes before the 18-byte
// standard header.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kHeaderSize = 18;

// record functions whose contents libwmf reads by counts inside the record
constexpr uint16_t kPolygon = 0x0324, kPolyline = 0x0325, kPolyPolygon = 0x0538;
constexpr uint16_t kTextOut = 0x0521, kExtTextOut = 0x0A32;
constexpr uint16_t kCreatePalette = 0x00F7, kSetPaletteEntries = 0x0037, kAnimatePalette = 0x0436;
constexpr uint16_t kCreateFontIndirect = 0x02FB, kCreatePenIndirect = 0x02FA,
                   kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kSelectObject = 0x012D, kDeleteObject = 0x01F0, kSelectPalette = 0x0234;
constexpr uint16_t kCreateRegion = 0x06FF, kEscape = 0x0626;
// Old-style bitmap records are rejected when they carry a bitmap; the DIB forms have their
// embedded bitmap checked.
constexpr uint16_t kBitBlt = 0x0922, kStretchBlt = 0x0B23, kDibBitBlt = 0x0940,
                   kDibStretchBlt = 0x0B41, kStretchDib = 0x0F43, kSetDibToDev = 0x0D33,
                   kDibCreatePatternBrush = 0x0142, kCreatePatternBrush = 0x01F9;

// The fixed parameter bytes each listed record needs at least.
std::size_t MinimumParameters(uint16_t function) {
    // Functions not listed need no fixed bytes here; CheckRecord's own cases check the rest.
    switch (function) {
        case kCreateFontIndirect:
            return 18;
        case kCreatePenIndirect:
            return 10;
        case kCreateBrushIndirect:
            return 8;
        case kSelectObject:
        case kDeleteObject:
        case kSelectPalette:
            return 2;
        case 0x0418:  // ellipse
        case 0x041B:  // rectangle
        case 0x0416:  // intersect clip rect
        case 0x0415:  // exclude clip rect
            return 8;
        case 0x061C:  // round rect
            return 12;
        case 0x0817:  // arc
        case 0x0830:  // chord
        case 0x081A:  // pie
            return 16;
        case 0x0213:  // line to
        case 0x0214:  // move to
        case 0x020B:  // set window origin
        case 0x020C:  // set window extent
        case 0x020D:  // set viewport origin
        case 0x020E:  // set viewport extent
            return 4;
        default:
            return 0;
    }
}

// A device-independent bitmap inside a record: its header must fit, and the
// pixels its size and depth announce must too.
std::string CheckBitmap(const unsigned char* p, std::size_t size) {
    // The fields read below reach offset 36, so a header shorter than 40 bytes is refused.
    if (size < 40) return "a bitmap header is cut short";
    const uint32_t headerSize = DoubleWord(p);
    if (headerSize < 40 || headerSize > size) return "a bitmap header has a bad size";
    // Both values are signed: a negative height (rows stored top-down) is accepted, but each side
    // is limited to 65535.
    const int64_t width = static_cast<int32_t>(DoubleWord(p + 4));
    const int64_t height = static_cast<int32_t>(DoubleWord(p + 8));
    const uint16_t planes = Word(p + 12);
    const uint16_t bits = Word(p + 14);
    const uint32_t compression = DoubleWord(p + 16);
    const uint32_t used = DoubleWord(p + 32);
    if (width <= 0 || width > 65535 || height == 0 || height > 65535 || height < -65535)
        return "a bitmap has a bad size";
    if (planes != 1) return "a bitmap has a bad plane count";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "a bitmap has a bad colour depth";
    if (compression != 0) return "a compressed bitmap is not supported";
    // At 8 bits or less a colour table is present, with the used count or 2^bits entries when that
    // count is 0: 8 bits with used 0 gives 256 entries, 1024 bytes. Deeper bitmaps count only the
    // used entries.
    uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : used;
    if (bits <= 8 && colours > (1u << bits)) return "a bitmap has too many colours";
    // Rows are padded to whole double words: width 10 at 24 bits is 240 bits, (240+31)/32 = 8
    // double words, 32 bytes.
    const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    const uint64_t needed =
        headerSize + colours * 4 + rowBytes * static_cast<uint64_t>(std::abs(height));
    if (needed > size) return "a bitmap is cut short";
    return {};
}

// The counts inside one record, against the record's own size.
std::string CheckRecord(uint16_t function, const unsigned char* p, std::size_t size,
                        uint16_t objects) {
    // size counts only the parameter bytes, which is the record less its six-byte head of size and
    // function.
    if (size < MinimumParameters(function)) return "a record is cut short";
    switch (function) {
        case kPolygon:
        case kPolyline: {
            if (size < 2) return "a polygon record is cut short";
            const int16_t points = SignedWord(p);
            // Each point takes two 16-bit coordinates, so 5 points need 2 + 20 = 22 bytes.
            if (points < 0 || 2 + static_cast<std::size_t>(points) * 4 > size)
                return "a polygon record holds fewer points than it says";
            return {};
        }
        case kPolyPolygon: {
            if (size < 2) return "a polygon record is cut short";
            const int16_t polygons = SignedWord(p);
            // The table of per-polygon counts must fit before it is read.
            if (polygons < 0 || 2 + static_cast<std::size_t>(polygons) * 2 > size)
                return "a polygon record holds fewer polygons than it says";
            std::size_t points = 0;
            for (int i = 0; i < polygons; ++i) {
                const int16_t n = SignedWord(p + 2 + i * 2);
                if (n < 0) return "a polygon record has a negative point count";
                // Each count is at most 32767, so the sum stays far within size_t.
                points += static_cast<std::size_t>(n);
            }
            if (2 + static_cast<std::size_t>(polygons) * 2 + points * 4 > size)
                return "a polygon record holds fewer points than it says";
            return {};
        }
        case kTextOut: {
            if (size < 2) return "a text record is cut short";
            const int16_t length = SignedWord(p);
            // The text is padded to an even length and followed by four position bytes: length 5
            // needs 2 + 6 + 4 = 12 bytes.
            const std::size_t padded =
                (static_cast<std::size_t>(std::max<int16_t>(length, 0)) + 1) & ~std::size_t(1);
            if (length < 0 || 2 + padded + 4 > size)
                return "a text record holds less text than it says";
            return {};
        }
        case kExtTextOut: {
            if (size < 8) return "a text record is cut short";
            const int16_t length = SignedWord(p + 4);
            const uint16_t options = Word(p + 6);
            if (length < 0) return "a text record has a negative length";
            // Either option bit 0x0002 or 0x0004 puts an 8-byte rectangle before the text: length
            // 3 with option 4 needs 8 + 8 + 4 = 20 bytes.
            std::size_t needed = 8 + ((options & 0x0006) ? 8 : 0) +
                                 ((static_cast<std::size_t>(length) + 1) & ~std::size_t(1));
            if (needed > size) return "a text record holds less text than it says";
            return {};
        }
        case kCreatePalette:
        case kSetPaletteEntries:
        case kAnimatePalette: {
            // start index, number of entries, then four bytes an entry
            if (size < 4) return "a palette record is cut short";
            const uint16_t entries = Word(p + 2);
            if (4 + static_cast<std::size_t>(entries) * 4 > size)
                return "a palette record holds fewer colours than it says";
            return {};
        }
        case kSelectObject:
        case kDeleteObject:
        case kSelectPalette:
            // The index must be below the header's object count, so a file declaring 0 objects
            // fails on any such record.
            if (Word(p) >= objects) return "a record names an object the file does not have";
            return {};
        case kCreateRegion: {
            if (size < 20) return "a region record is cut short";
            return {};
        }
        case kEscape: {
            if (size < 4) return "an escape record is cut short";
            // The word after the escape's function code gives the byte count of the data that
            // follows it.
            if (4 + static_cast<std::size_t>(Word(p + 2)) > size)
                return "an escape record holds less than it says";
            return {};
        }
        case kDibCreatePatternBrush:
            if (size < 4) return "a pattern brush record is cut short";
            // Only styles 5 and 2 have their bitmap checked, after the 4-byte style and usage
            // words; other styles pass.
            return Word(p) == 5 || Word(p) == 2 ? CheckBitmap(p + 4, size - 4) : std::string{};
        case kCreatePatternBrush:
            return "an old-style pattern brush is not supported";
        case kBitBlt:
        case kStretchBlt:
        case kDibBitBlt:
        case kDibStretchBlt: {
            // a record with a bitmap carries more than the bare block transfer's words
            const std::size_t fixed = (function == kBitBlt || function == kDibBitBlt) ? 16 : 20;
            const std::size_t bare = fixed + 2;  // with the unused word of the bitmap-less form
            if (size < fixed) return "a bitmap record is cut short";
            // A record no longer than the fixed part plus the spare word is the form without a
            // bitmap, and it passes.
            if (size <= bare) return {};
            if (function == kBitBlt || function == kStretchBlt)
                return "an old-style bitmap is not supported";
            return CheckBitmap(p + fixed, size - fixed);
        }
        case kStretchDib: {
            if (size < 22) return "a bitmap record is cut short";
            // 22 fixed parameter bytes come before the bitmap here, and 18 in the
            // set-DIB-to-device record.
            return CheckBitmap(p + 22, size - 22);
        }
        case kSetDibToDev: {
            if (size < 18) return "a bitmap record is cut short";
            return CheckBitmap(p + 18, size - 18);
        }
        default:
            return {};
    }
}

}  // namespace

std::string WmfCheckMetafile(const unsigned char* data, std::size_t size) {
    if (!data || size < kHeaderSize) return "the file is too short to be a metafile";
    std::size_t offset = 0;
    if (DoubleWord(data) == kPlaceableKey) {
        if (size < kPlaceableHeaderSize + kHeaderSize)
            return "the file is too short to be a metafile";
        // the checksum is the XOR of the header's first ten words
        uint16_t sum = 0;
        // The checksum covers the header's first 20 bytes and is compared with the word at offset
        // 20.
        for (int i = 0; i < 10; ++i) sum ^= Word(data + i * 2);
        if (sum != Word(data + 20)) return "the placeable header's checksum is wrong";
        // key, handle, then the frame's left, top, right and bottom, and the units per inch
        if (SignedWord(data + 6) == SignedWord(data + 10) ||
            SignedWord(data + 8) == SignedWord(data + 12))
            return "the placeable header's picture frame is empty";
        if (Word(data + 14) == 0) return "the placeable header has no units per inch";
        offset = kPlaceableHeaderSize;
    }
    const unsigned char* header = data + offset;
    const uint16_t type = Word(header);
    // Nine words is 18 bytes, the same as kHeaderSize.
    const uint16_t headerWords = Word(header + 2);
    const uint16_t version = Word(header + 4);
    const uint16_t objects = Word(header + 10);
    const uint32_t maxRecord = DoubleWord(header + 12);
    if ((type != 1 && type != 2) || headerWords != 9) return "the file is not a Windows metafile";
    if (version != 0x0100 && version != 0x0300) return "the metafile version is unknown";

    offset += kHeaderSize;
    bool ended = false;
    uint32_t largest = 0;
    while (offset < size) {
        // Six bytes hold the record's size in words and its function.
        if (size - offset < 6) return "the metafile ends inside a record";
        const uint32_t words = DoubleWord(data + offset);
        const uint16_t function = Word(data + offset + 4);
        // A record shorter than 3 words cannot hold its own head, and a size of 0 would never move
        // the loop on.
        if (words < 3) return "a record has a bad size";
        // Dividing the bytes left, rather than multiplying words by 2, keeps the comparison from
        // overflowing.
        if (words > (size - offset) / 2) return "the metafile ends inside a record";
        // The end record is counted too, since maxRecord is compared with this value below.
        largest = std::max(largest, words);
        // Function 0 ends the records; any bytes after it are not examined.
        if (function == 0) {
            ended = true;
            break;
        }
        const std::string problem = CheckRecord(function, data + offset + 6,
                                                static_cast<std::size_t>(words) * 2 - 6, objects);
        if (!problem.empty()) return problem;
        offset += static_cast<std::size_t>(words) * 2;
    }
    if (!ended) return "the metafile has no end record";
    // libwmf reads each record into a buffer of the header's largest record
    // size: too small overruns it, and a size beyond the file itself would
    // make it ask for gigabytes before reading a record
    if (maxRecord < largest) return "a record is larger than the header allows";
    // In a 1000-byte file, for example, maxRecord may be at most 500 words.
    if (maxRecord > size / 2) return "the header's largest record is larger than the file";
    return {};
}

namespace {

// libwmf writes a text record's characters into the drawing as they stand, so
// "&" or "<" in a caption ("Fe & Ni", "Mount <6>") made the whole drawing
// unreadable. Before the library sees a checked metafile, each such character
// of a text becomes a control byte no text keeps (other control bytes become
// blanks), and the drawing gets the markup's own form of it back afterwards.
constexpr struct {
    // character is the byte found in a text, stand_in the control byte put in its place, and
    // markup the entity written back for it.
    unsigned char character, stand_in;
    const char* markup;
} kMarkupCharacters[] = {
    {'&', 0x01, "&amp;"}, {'<', 0x02, "&lt;"}, {'>', 0x03, "&gt;"}, {'"', 0x04, "&quot;"}};

void MaskText(unsigned char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char& c = text[i];
        // Blanking the file's own control bytes first means that after masking, only masked
        // characters can hold the values 0x01 to 0x04.
        if (c < 0x20 && c != '\t') c = ' ';
        for (const auto& m : kMarkupCharacters)
            if (c == m.character) c = m.stand_in;
    }
}

// `data` has passed WmfCheckMetafile.
void MaskMarkupInTexts(unsigned char* data, std::size_t size) {
    // The checked sizes are followed again here, stopping at the end record, at a bad size or at
    // the end of the data.
    std::size_t offset = DoubleWord(data) == kPlaceableKey ? kPlaceableHeaderSize : 0;
    offset += kHeaderSize;
    while (size - offset >= 6) {
        const std::size_t bytes = static_cast<std::size_t>(DoubleWord(data + offset)) * 2;
        const uint16_t function = Word(data + offset + 4);
        if (function == 0 || bytes < 6 || bytes > size - offset) return;
        unsigned char* p = data + offset + 6;
        if (function == kTextOut) {
            // TextOut keeps its length in the first word with the text right after it; a negative
            // length masks nothing.
            MaskText(p + 2, static_cast<std::size_t>(std::max<int16_t>(SignedWord(p), 0)));
        } else if (function == kExtTextOut) {
            // Works out the same text start as CheckRecord, 8 bytes plus the optional 8-byte
            // rectangle.
            const std::size_t start = 8 + ((Word(p + 6) & 0x0006) ? 8 : 0);
            MaskText(p + start, static_cast<std::size_t>(std::max<int16_t>(SignedWord(p + 4), 0)));
        }
        offset += bytes;
    }
}

// Writes each masked control byte back as its entity: "Fe \x01 Ni" becomes "Fe &amp; Ni".
std::string UnmaskMarkup(const std::string& text) {
    std::string drawing;
    drawing.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* markup = nullptr;
        for (const auto& m : kMarkupCharacters)
            if (c == m.stand_in) markup = m.markup;
        if (markup)
            drawing += markup;
        else
            drawing += text[i];
    }
    return drawing;
}

// A metafile's polyline is a line and never filled, but libwmf writes it with
// no fill, which a drawing takes as a black fill: an open "V" came out as a
// solid triangle. Every polyline gets "fill: none". The texts' markup
// characters are masked by now, so "<polyline" can only start an element.
std::string UnfillPolylines(std::string drawing) {
    static constexpr std::string_view kElement = "<polyline";
    static constexpr std::string_view kNoFill = " fill=\"none\"";
    // The search starts again after the inserted attribute, so the same element is not found a
    // second time.
    for (std::size_t at = drawing.find(kElement); at != std::string::npos;
         at = drawing.find(kElement, at + kElement.size() + kNoFill.size()))
        drawing.insert(at + kElement.size(), kNoFill);
    return drawing;
}

WmfRendering Render(const unsigned char* data, std::size_t size) {
    WmfRendering result;
    wmfAPI* api = nullptr;
    wmfAPI_Options options;
    // Zeroed options leave every option unset except the drawing function chosen through the
    // flags.
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    // Non-fatal errors are ignored, and the library prints no error or debug text.
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        // A handle created before a failure is still destroyed.
        if (api) wmf_api_destroy(api);
        result.error = "the metafile library could not start";
        return result;
    }
    // Masking writes into the bytes, so it works on a copy and the caller's const data is left
    // alone.
    std::vector<unsigned char> copy(data, data + size);
    MaskMarkupInTexts(copy.data(), copy.size());
    wmfD_Rect box;
    float width = 0.0f, height = 0.0f;
    unsigned int displayWidth = 0, displayHeight = 0;
    wmf_svg_t* svg = WMF_SVG_GetData(api);
    char* text = nullptr;
    unsigned long length = 0;
    // The scan gives the bounding box, and the display size at 72 dots per inch gives the SVG's
    // width and height; a zero display size counts as unreadable.
    if (wmf_mem_open(api, copy.data(), static_cast<long>(copy.size())) != wmf_E_None ||
        wmf_scan(api, 0, &box) != wmf_E_None || wmf_size(api, &width, &height) != wmf_E_None ||
        wmf_display_size(api, &displayWidth, &displayHeight, 72, 72) != wmf_E_None ||
        displayWidth == 0 || displayHeight == 0) {
        result.error = "the metafile cannot be read";
        wmf_api_destroy(api);
        return result;
    }
    // The SVG device writes into this stream; destroying the stream returns its text and length,
    // and that text is freed with wmf_free.
    svg->out = wmf_stream_create(api, nullptr);
    svg->Description = const_cast<char*>("stage map");
    svg->bbox = box;
    svg->width = displayWidth;
    svg->height = displayHeight;
    const wmf_error_t played = wmf_play(api, 0, &box);
    wmf_stream_destroy(api, svg->out, &text, &length);
    // The stream's text is freed below whether or not playing succeeded.
    if (played != wmf_E_None || !text || length == 0) {
        result.error = "the metafile cannot be drawn";
    } else {
        result.ok = true;
        // Polylines get their attribute while the texts still hold control bytes; only then do
        // those bytes become entities.
        result.svg = UnmaskMarkup(UnfillPolylines(std::string(text, length)));
    }
    wmf_free(api, text);
    wmf_api_destroy(api);
    return result;
}

}  // namespace

WmfRendering WmfRenderToSvg(const unsigned char* data, std::size_t size) {
    WmfRendering result;
    // The check runs first because Render's masking pass follows record sizes without checking
    // them again.
    result.error = WmfCheckMetafile(data, size);
    if (!result.error.empty()) return result;
    return Render(data, size);
}
