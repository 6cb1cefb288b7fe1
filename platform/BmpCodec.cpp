// The BMP codec of Bitmap.
//
// Reading takes every variant that real files use: the OS/2 1.x core header
// (12 bytes), OS/2 2.x headers (16 to 64 bytes), BITMAPINFOHEADER (40) and its
// V2, V3, V4 and V5 successors (52, 56, 108, 124); 1, 2, 4 and 8 bits per
// pixel with a colour table, also a short one; RLE8, RLE4 and OS/2 RLE24;
// 16 bits in 5-5-5 or with any one-run bit-field masks; 24 bits; 32 bits with
// or without masks; rows bottom-up or top-down. Alpha is read past and
// dropped.
//
// Decisions where files differ or go wrong:
// - A pixel whose colour index lies past the colour table is refused (the
//   picture is invalid), never shown in a made-up colour.
// - Pixels that RLE data skips (deltas, early end of line or of picture)
//   take entry 0 of the colour table (black in RLE24).
// - A colour table longer than the depth allows (300 entries for 8 bits) is
//   refused; with no count given, the table runs up to the pixel data, at
//   most 2^bits entries (OS/2 files store short tables that way).
// - Colour profiles are not applied. A picture with an embedded profile is
//   refused, since its stored values may not be its colours.
// - The file size field of the file header and the image size field of the
//   info header are ignored; the pixel data's size follows from the picture.
//
// The bytes are untrusted. Every read goes through one ByteCursor; sizes are
// computed in 64 bits and checked against the decoder caps before anything is
// allocated; the pixels are allocated only once the data that fills them is
// known to be there (the rows of an uncompressed picture, all of the RLE
// data); the picture is decoded into a temporary and only handed to the
// bitmap once all of it has been read. A fault is reported as invalid (the
// bytes break the format), unsupported (a valid variant not decoded here) or
// truncated (the file ends too soon).
//
// Writing produces an uncompressed BMP in the bitmap's own format: the colour
// table and depth of a palettised picture (an RLE picture is written
// uncompressed at its depth), the masks of a 16- or 32-bit one, rows
// bottom-up.

#include "platform/Bitmap.h"

#include "platform/AtomicFile.h"

#include "platform/ByteCursor.h"
#include "platform/ColorMasks.h"
#include "platform/DecoderCaps.h"
#include "platform/HexText.h"
#include "platform/HugePages.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using colormasks::Channel;

constexpr std::size_t kFileHeaderSize = 14;

// Compression methods as the info header names them.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
constexpr std::uint32_t BI_CMYK = 11;
constexpr std::uint32_t BI_CMYKRLE8 = 12;
constexpr std::uint32_t BI_CMYKRLE4 = 13;

// What a decode found wrong; LoadFromMemory adds the file's name.
struct Fault {
    BmpFault kind;
    std::string detail;
};

[[noreturn]] void Invalid(std::string detail)
{
    throw Fault{BmpFault::Invalid, std::move(detail)};
}

[[noreturn]] void Unsupported(std::string detail)
{
    throw Fault{BmpFault::Unsupported, std::move(detail)};
}

template <class Integer>
std::string Str(Integer value)
{
    return std::to_string(value);
}

// The families of info header, told apart by their size.
enum class HeaderKind {
    Core,  // OS/2 1.x BITMAPCOREHEADER, 12 bytes, 16-bit sizes, 3-byte colours
    Os2,   // OS/2 2.x, 16 to 64 bytes; compression 3 and 4 mean Huffman and RLE24
    Info,  // BITMAPINFOHEADER, 40 bytes; masks, if any, follow it
    V2,    // 52 bytes: with red, green and blue masks
    V3,    // 56 bytes: with an alpha mask too
    V4,    // 108 bytes
    V5,    // 124 bytes
};

bool KindOfHeader(std::uint32_t size, HeaderKind& kind)
{
    switch (size) {
    case 12:
        kind = HeaderKind::Core;
        return true;
    case 40:
        kind = HeaderKind::Info;
        return true;
    case 52:
        kind = HeaderKind::V2;
        return true;
    case 56:
        kind = HeaderKind::V3;
        return true;
    case 108:
        kind = HeaderKind::V4;
        return true;
    case 124:
        kind = HeaderKind::V5;
        return true;
    default:
        break;
    }
    // OS/2 2.x headers may be cut short after any of their 2- or 4-byte fields.
    if (size >= 16 && size <= 64 && size % 2 == 0) {
        kind = HeaderKind::Os2;
        return true;
    }
    return false;
}

struct InfoHeader {
    HeaderKind kind = HeaderKind::Info;
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top-down
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    std::uint32_t colorSpace = 0;  // bV4CSType / bV5CSType
};

// How the pixel data is stored, whatever the header family calls it.
enum class Method {
    Plain,      // uncompressed, default channel layout or a colour table
    BitFields,  // uncompressed, channels by mask
    Rle8,
    Rle4,
    Rle24,  // OS/2 2.x only
};

// Colour spaces of V4 and V5 headers that matter here.
constexpr std::uint32_t PROFILE_EMBEDDED = 0x4D424544;  // 'MBED'

InfoHeader ReadInfoHeader(ByteCursor& in)
{
    InfoHeader info;
    in.Region("the info header");
    info.size = in.U32();
    if (!KindOfHeader(info.size, info.kind))
        Unsupported("the info header is " + Str(info.size) +
                    " bytes long, which is none of the known sizes (12, 16 to 64, 108, 124)");

    // The rest of the header is read through a cursor of its own, so a header
    // cut short by the file's end is reported before any field of it is used.
    const std::uint32_t restSize = info.size - 4;
    ByteCursor header(in.Bytes(restSize), restSize);
    header.Region("the info header");
    if (info.kind == HeaderKind::Core) {
        info.width = header.U16();
        info.height = header.U16();
        info.planes = header.U16();
        info.bitCount = header.U16();
        return info;
    }
    info.width = header.S32();
    info.height = header.S32();
    info.planes = header.U16();
    info.bitCount = header.U16();
    // An OS/2 2.x header may end after any field; what is missing counts as 0.
    if (header.Remaining() >= 4)
        info.compression = header.U32();
    if (header.Remaining() >= 4)
        header.U32();  // biSizeImage: the pixel data's size is computed instead
    if (header.Remaining() >= 8)
        header.Skip(8);  // biXPelsPerMeter, biYPelsPerMeter
    if (header.Remaining() >= 4)
        info.colorsUsed = header.U32();
    if (header.Remaining() >= 4)
        header.U32();  // biClrImportant
    if (info.kind == HeaderKind::V2 || info.kind == HeaderKind::V3 || info.kind == HeaderKind::V4 ||
        info.kind == HeaderKind::V5) {
        info.redMask = header.U32();
        info.greenMask = header.U32();
        info.blueMask = header.U32();
        if (info.kind != HeaderKind::V2)
            info.alphaMask = header.U32();
        if (info.kind == HeaderKind::V4 || info.kind == HeaderKind::V5)
            info.colorSpace = header.U32();
    }
    return info;
}

// The storage method of the pixel data. Refuses compression methods that are
// not decoded here and those unknown to the header's family.
Method MethodOf(const InfoHeader& info)
{
    const std::uint32_t c = info.compression;
    if (info.kind == HeaderKind::Os2) {
        switch (c) {
        case BI_RGB:
            return Method::Plain;
        case BI_RLE8:
            return Method::Rle8;
        case BI_RLE4:
            return Method::Rle4;
        case 3:
            Unsupported("OS/2 Huffman 1D compression");
        case 4:
            return Method::Rle24;
        default:
            Invalid("unknown compression method " + Str(c));
        }
    }
    switch (c) {
    case BI_RGB:
        return Method::Plain;
    case BI_RLE8:
        return Method::Rle8;
    case BI_RLE4:
        return Method::Rle4;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        return Method::BitFields;
    case BI_JPEG:
        Unsupported("the pixel data is a JPEG image");
    case BI_PNG:
        Unsupported("the pixel data is a PNG image");
    case BI_CMYK:
    case BI_CMYKRLE8:
    case BI_CMYKRLE4:
        Unsupported("CMYK pixel data");
    default:
        Invalid("unknown compression method " + Str(c));
    }
}

void CheckDepth(const InfoHeader& info, Method method)
{
    switch (info.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    case 64:
        Unsupported("64 bits per pixel");
    default:
        Invalid(Str(info.bitCount) + " bits per pixel is not a BMP pixel depth");
    }
    if (method == Method::Rle8 && info.bitCount != 8)
        Invalid("RLE8 compression with " + Str(info.bitCount) + " bits per pixel instead of 8");
    if (method == Method::Rle4 && info.bitCount != 4)
        Invalid("RLE4 compression with " + Str(info.bitCount) + " bits per pixel instead of 4");
    if (method == Method::Rle24 && info.bitCount != 24)
        Invalid("RLE24 compression with " + Str(info.bitCount) + " bits per pixel instead of 24");
    if (method == Method::BitFields && info.bitCount != 16 && info.bitCount != 32)
        Invalid("bit-field masks with " + Str(info.bitCount) + " bits per pixel instead of 16 or 32");
}

struct Geometry {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
};

Geometry CheckGeometry(const InfoHeader& info, Method method)
{
    Geometry g;
    if (info.width <= 0)
        Invalid("the width is " + Str(info.width));
    // INT32_MIN has no positive counterpart in 32 bits: refused before any negation.
    if (info.height == INT32_MIN)
        Invalid("the height is " + Str(info.height));
    if (info.height == 0)
        Invalid("the height is 0");
    g.width = info.width;
    g.topDown = info.height < 0;
    g.height = g.topDown ? -info.height : info.height;
    if (g.topDown && (method == Method::Rle8 || method == Method::Rle4 || method == Method::Rle24))
        Invalid("a compressed picture cannot have its rows top-down");
    return g;
}

// The pixel format of the picture, masks included, checked.
PixelFormat ReadMasks(ByteCursor& in, const InfoHeader& info, Method method)
{
    PixelFormat format;
    format.bitCount = static_cast<int>(info.bitCount);
    if (method != Method::BitFields)
        return format;  // the default layout of the depth, or a palette
    if (info.kind == HeaderKind::Info) {
        // A 40-byte header is followed by its masks (the only family with
        // bit fields whose header does not hold them).
        in.Region("the colour masks");
        format.redMask = in.U32();
        format.greenMask = in.U32();
        format.blueMask = in.U32();
        if (info.compression == BI_ALPHABITFIELDS)
            format.alphaMask = in.U32();
    } else {
        format.redMask = info.redMask;
        format.greenMask = info.greenMask;
        format.blueMask = info.blueMask;
        format.alphaMask = info.alphaMask;
    }
    const std::pair<const char*, std::uint32_t> masks[] = {
        {"red", format.redMask}, {"green", format.greenMask}, {"blue", format.blueMask}, {"alpha", format.alphaMask}};
    for (const auto& [name, mask] : masks) {
        // Zero masks would mean the default layout to a PixelFormat; in a
        // file they leave a channel without bits.
        if (mask == 0 && std::string_view(name) != "alpha")
            Invalid(std::string("the ") + name + " mask is zero");
        if (!colormasks::IsContiguous(mask))
            Unsupported(std::string("the ") + name + " mask 0x" + HexText(mask, 1) + " is not one run of bits");
    }
    if (const std::string problem = format.Problem(); !problem.empty())
        Invalid(problem);
    return format;
}

// Reads the colour table of a palettised picture. `dataOffset` has been
// checked to lie at or after the table's start.
std::vector<TColor> ReadPalette(ByteCursor& in, const InfoHeader& info, std::uint64_t dataOffset)
{
    const std::uint64_t maxColors = std::uint64_t{1} << info.bitCount;
    if (info.colorsUsed > maxColors)
        Invalid("the colour table claims " + Str(info.colorsUsed) + " colours, more than the " + Str(maxColors) +
                " that " + Str(info.bitCount) + " bits per pixel can use");
    const std::uint64_t entrySize = info.kind == HeaderKind::Core ? 3 : 4;
    const std::uint64_t start = in.Position();
    const std::uint64_t room = (dataOffset - start) / entrySize;
    std::uint64_t count = info.colorsUsed;
    if (count == 0) {
        // No count given: a full table, or as much of one as lies before the
        // pixel data (OS/2 files store short tables that way).
        count = std::min(maxColors, room);
    } else if (count > room) {
        Invalid("the colour table of " + Str(static_cast<std::int64_t>(count)) +
                " entries runs into the pixel data at byte " + Str(static_cast<std::int64_t>(dataOffset)));
    }
    if (count == 0)
        Invalid("the picture has no colour table");

    in.Region("the colour table");
    std::vector<TColor> palette;
    palette.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t blue = in.U8();
        const std::uint8_t green = in.U8();
        const std::uint8_t red = in.U8();
        if (entrySize == 4)
            in.U8();  // reserved
        palette.push_back(RGBColor(red, green, blue));
    }
    return palette;
}

struct Decoded {
    int width = 0;
    int height = 0;
    PixelFormat format;
    std::vector<TColor> pixels;
};

[[noreturn]] void BadIndex(std::int64_t x, std::int64_t y, unsigned index, std::size_t entries)
{
    Invalid("pixel (" + Str(x) + ", " + Str(y) + ") uses colour " + Str(index) + ", but the colour table has only " +
            Str(static_cast<std::int64_t>(entries)) + " entries");
}

// Turns the rows of an uncompressed picture into colour values.
class RowDecoder {
public:
    explicit RowDecoder(const PixelFormat& format) : format_(format)
    {
        const colormasks::Masks masks = colormasks::EffectiveMasks(format);
        red_ = colormasks::ChannelOf(masks.red);
        green_ = colormasks::ChannelOf(masks.green);
        blue_ = colormasks::ChannelOf(masks.blue);
        plain32_ =
            format.bitCount == 32 && masks.red == 0x00FF0000 && masks.green == 0x0000FF00 && masks.blue == 0x000000FF;
    }

    // Decodes one row of `width` pixels from `row` into `out`; `y` is the
    // row's place in the picture, for messages.
    void Decode(const std::uint8_t* row, std::int64_t width, std::int64_t y, TColor* out) const
    {
        const auto w = static_cast<std::size_t>(width);
        switch (format_.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const auto bits = static_cast<unsigned>(format_.bitCount);
            const unsigned mask = (1u << bits) - 1;
            const std::size_t entries = format_.palette.size();
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t bit = x * bits;
                // Pixels fill a byte from its high bits down.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
                if (index >= entries)
                    BadIndex(static_cast<std::int64_t>(x), y, index, entries);
                out[x] = format_.palette[index];
            }
            break;
        }
        case 16:
            for (std::size_t x = 0; x < w; ++x)
                out[x] = FromMasked(std::uint32_t{row[2 * x]} | (std::uint32_t{row[2 * x + 1]} << 8));
            break;
        case 24:
            for (std::size_t x = 0; x < w; ++x)
                out[x] = RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        default:
            if (plain32_) {
                for (std::size_t x = 0; x < w; ++x)
                    out[x] = RGBColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            } else {
                for (std::size_t x = 0; x < w; ++x)
                    out[x] = FromMasked(std::uint32_t{row[4 * x]} | (std::uint32_t{row[4 * x + 1]} << 8) |
                                        (std::uint32_t{row[4 * x + 2]} << 16) | (std::uint32_t{row[4 * x + 3]} << 24));
            }
            break;
        }
    }

private:
    TColor FromMasked(std::uint32_t value) const
    {
        return RGBColor(Channel8(value, red_), Channel8(value, green_), Channel8(value, blue_));
    }

    static std::uint8_t Channel8(std::uint32_t value, const Channel& c)
    {
        return colormasks::Expand(static_cast<std::uint32_t>((value >> c.shift) & c.max), c);
    }

    const PixelFormat& format_;
    Channel red_, green_, blue_;
    bool plain32_ = false;
};

void DecodeUncompressed(ByteCursor& in, const Geometry& g, Decoded& out)
{
    const std::uint64_t rowBits = static_cast<std::uint64_t>(g.width) * static_cast<std::uint64_t>(out.format.bitCount);
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const auto rows = static_cast<std::uint64_t>(g.height);
    // The last row may lack its padding. Checked before the pixels are allocated.
    const std::uint64_t needed = stride * (rows - 1) + rowBytes;
    if (in.Remaining() < needed) {
        const std::uint64_t whole = in.Remaining() / stride;
        in.Region("the pixel data", static_cast<std::int64_t>(whole) + 1, g.height);
        in.Skip(needed);  // reports the shortage
    }

    ReserveLarge(out.pixels, static_cast<std::size_t>(g.width * g.height));
    out.pixels.resize(static_cast<std::size_t>(g.width * g.height));
    const RowDecoder decoder(out.format);
    for (std::int64_t i = 0; i < g.height; ++i) {
        in.Region("the pixel data", i + 1, g.height);
        const std::uint8_t* row = in.Bytes(rowBytes);
        if (i + 1 < g.height)
            in.Skip(stride - rowBytes);
        const std::int64_t y = g.topDown ? i : g.height - 1 - i;
        decoder.Decode(row, g.width, y, out.pixels.data() + y * g.width);
    }
}

// RLE8, RLE4 and RLE24. The rows run bottom-up; pixels that the data skips
// (by a delta, an early end of line or an early end of picture) keep the
// colour of entry 0 of the colour table, so every pixel remains a colour of
// the table, or black in an RLE24 picture. Runs, literal runs and deltas must
// stay inside the picture.
//
// A few bytes of RLE data can stand for a picture of any size, so the data is
// walked through once without `pixels` (nullptr), which checks all of it,
// before the pixels are allocated and it is decoded into them.
void WalkRle(ByteCursor& in, const Geometry& g, Method method, const std::vector<TColor>& palette, TColor* pixels)
{
    std::int64_t x = 0;
    std::int64_t row = 0;  // counted from the bottom, as stored
    auto put = [&](TColor color) {
        if (pixels != nullptr)
            pixels[static_cast<std::size_t>((g.height - 1 - row) * g.width + x)] = color;
        ++x;
    };
    // The colour of palette index `i` for the pixel in column `column`.
    auto index = [&](unsigned i, std::int64_t column) {
        if (i >= palette.size())
            BadIndex(column, g.height - 1 - row, i, palette.size());
        return palette[i];
    };
    auto where = [&] { return " in row " + Str(row + 1) + " of " + Str(g.height); };

    // Rows all done: whatever follows (normally the end-of-picture mark) is not needed.
    while (row < g.height) {
        in.Region("the pixel data", row + 1, g.height);
        const std::uint8_t count = in.U8();
        if (count > 0) {  // a run of `count` pixels of one value
            if (x + count > g.width)
                Invalid("a run of " + Str(count) + " pixels at column " + Str(x) + where() +
                        " passes the end of the row");
            // Its colours (two, taken in turn, in RLE4), looked up once.
            TColor colors[2];
            if (method == Method::Rle24) {
                const std::uint8_t* bgr = in.Bytes(3);
                colors[0] = colors[1] = RGBColor(bgr[2], bgr[1], bgr[0]);
            } else {
                const std::uint8_t value = in.U8();
                colors[0] = index(method == Method::Rle4 ? value >> 4u : value, x);
                colors[1] = method == Method::Rle8 || count == 1 ? colors[0] : index(value & 0xFu, x + 1);
            }
            if (pixels != nullptr) {
                TColor* const at = pixels + static_cast<std::size_t>((g.height - 1 - row) * g.width + x);
                if (colors[0] == colors[1])
                    std::fill_n(at, count, colors[0]);
                else
                    for (unsigned k = 0; k < count; ++k)
                        at[k] = colors[k % 2];
            }
            x += count;
            continue;
        }
        const std::uint8_t escape = in.U8();
        switch (escape) {
        case 0:  // end of line
            x = 0;
            ++row;
            break;
        case 1:  // end of picture
            return;
        case 2: {  // delta: move right and up
            const std::uint8_t dx = in.U8();
            const std::uint8_t dy = in.U8();
            if (x + dx > g.width || row + dy >= g.height)
                Invalid("a delta of (" + Str(dx) + ", " + Str(dy) + ") at column " + Str(x) + where() +
                        " moves past the picture");
            x += dx;
            row += dy;
            break;
        }
        default: {  // a literal run of `escape` pixels, padded to 16 bits
            const unsigned length = escape;
            if (x + length > g.width)
                Invalid("a literal run of " + Str(length) + " pixels at column " + Str(x) + where() +
                        " passes the end of the row");
            const unsigned size = method == Method::Rle4    ? (length + 1) / 2
                                  : method == Method::Rle24 ? length * 3
                                                            : length;
            const std::uint8_t* bytes = in.Bytes(size);
            for (unsigned k = 0; k < length; ++k) {
                if (method == Method::Rle24)
                    put(RGBColor(bytes[std::size_t{3} * k + 2], bytes[std::size_t{3} * k + 1],
                                 bytes[std::size_t{3} * k]));
                else if (method == Method::Rle4)
                    put(index((k % 2 == 0) ? bytes[k / 2] >> 4 : bytes[k / 2] & 0xFu, x));
                else
                    put(index(bytes[k], x));
            }
            if (size % 2 != 0)
                in.Skip(1);
            break;
        }
        }
    }
}

void DecodeRle(ByteCursor& in, const Geometry& g, Method method, Decoded& out)
{
    ByteCursor check = in;
    WalkRle(check, g, method, out.format.palette, nullptr);
    const std::vector<TColor>& palette = out.format.palette;
    ReserveLarge(out.pixels, static_cast<std::size_t>(g.width * g.height));
    out.pixels.assign(static_cast<std::size_t>(g.width * g.height), palette.empty() ? clBlack : palette[0]);
    WalkRle(in, g, method, palette, out.pixels.data());
}

// What the headers of a BMP file say, checked: everything up to the masks.
struct Headers {
    InfoHeader info;
    Method method = Method::Plain;
    Geometry g;
    std::uint32_t dataOffset = 0;
};

Headers ReadHeaders(ByteCursor& in)
{
    in.Region("the file header");
    const std::uint8_t b = in.U8();
    const std::uint8_t m = in.U8();
    if (b != 'B' || m != 'M') {
        const bool os2 = (b == 'B' && m == 'A') || (b == 'C' && (m == 'I' || m == 'P')) || (b == 'I' && m == 'C') ||
                         (b == 'P' && m == 'T');
        if (os2)
            Unsupported("an OS/2 bitmap array, icon or pointer, not a single picture");
        Invalid("the file does not start with the BMP signature \"BM\"");
    }
    in.U32();  // bfSize: often wrong in real files, and not needed
    in.U16();  // bfReserved1
    in.U16();  // bfReserved2
    const std::uint32_t dataOffset = in.U32();

    const InfoHeader info = ReadInfoHeader(in);
    const Method method = MethodOf(info);
    if (info.planes != 1)
        Invalid("the plane count is " + Str(info.planes) + " instead of 1");
    CheckDepth(info, method);
    const Geometry g = CheckGeometry(info, method);
    // The stored values are taken as the colours. A picture that carries its
    // own ICC profile may mean other colours (it may even swap channels), so
    // it is refused rather than shown wrong; a linked profile is a file name
    // and is never opened.
    if (info.colorSpace == PROFILE_EMBEDDED)
        Unsupported("the colours depend on an embedded ICC colour profile, which is not applied");
    return {info, method, g, dataOffset};
}

Decoded Decode(ByteCursor& in, const DecoderCaps& caps)
{
    const Headers headers = ReadHeaders(in);
    const InfoHeader& info = headers.info;
    const Method method = headers.method;
    const Geometry& g = headers.g;
    const std::uint32_t dataOffset = headers.dataOffset;
    if (const std::string refusal = caps.Refusal(g.width, g.height); !refusal.empty())
        Unsupported(refusal);

    Decoded out;
    out.width = static_cast<int>(g.width);
    out.height = static_cast<int>(g.height);
    out.format = ReadMasks(in, info, method);

    const std::uint64_t headersEnd = in.Position();
    if (dataOffset < headersEnd)
        Invalid("the pixel data would start at byte " + Str(dataOffset) + ", inside the headers, which end at byte " +
                Str(static_cast<std::int64_t>(headersEnd)));
    if (out.format.IsPalettised())
        out.format.palette = ReadPalette(in, info, dataOffset);
    if (dataOffset > in.Size())
        throw Fault{BmpFault::Truncated, "the file ends before the pixel data, which would start at byte " +
                                             Str(dataOffset) + " of a file of " + Str(in.Size()) + " bytes"};
    // Whatever lies between the headers and the pixel data (a colour table of
    // a deeper picture, a gap) is not used.
    in.Seek(dataOffset);

    if (method == Method::Rle8 || method == Method::Rle4 || method == Method::Rle24)
        DecodeRle(in, g, method, out);
    else
        DecodeUncompressed(in, g, out);
    return out;
}

std::string Describe(const std::string& name, const Fault& fault)
{
    switch (fault.kind) {
    case BmpFault::Invalid:
        return name + ": not a valid BMP file: " + fault.detail;
    case BmpFault::Unsupported:
        return name + ": unsupported BMP file: " + fault.detail;
    default:
        return name + ": " + fault.detail;
    }
}

// --- Writing -------------------------------------------------------------

// `value` laid out in memory as a little-endian number.
std::uint32_t ToLittleEndian(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap32(value);
    return value;
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels into 12 bytes; the 16-byte store writes 4 more, which the
// next pixels overwrite.
__attribute__((target("ssse3"))) inline void Pack4Ssse3(const TColor* from, std::uint8_t* to, __m128i order)
{
    const __m128i colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(colours, order));
}

// Stores the colours of a row of `width` pixels at `out` as blue, green, red,
// four at a time, as far as 16-byte stores stay inside the row; returns how
// many pixels it stored.
__attribute__((target("ssse3"))) std::uint64_t PackBgrSsse3(const TColor* row, std::uint64_t width, std::uint8_t* out)
{
    // Bytes 0, 1 and 2 of a colour value are red, green and blue.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::uint64_t x = 0;
    // Sixteen at a time while the last store stays inside the row, then four.
    for (; x + 18 <= width; x += 16, out += 48) {
        Pack4Ssse3(row + x, out, order);
        Pack4Ssse3(row + x + 4, out + 12, order);
        Pack4Ssse3(row + x + 8, out + 24, order);
        Pack4Ssse3(row + x + 12, out + 36, order);
    }
    for (; x + 6 <= width; x += 4, out += 12)
        Pack4Ssse3(row + x, out, order);
    return x;
}

// Whether the processor has SSSE3, asked once, when the first row is
// packed. The compiler's own test (__builtin_cpu_supports) would link its
// runtime's probe of every feature, which runs as every program starts and
// costs tens of microseconds on a virtual machine, where cpuid is slow.
bool HasSsse3()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
}

std::uint64_t PackBgr(const TColor* row, std::uint64_t width, std::uint8_t* out)
{
    static const bool ssse3 = HasSsse3();
    return ssse3 ? PackBgrSsse3(row, width, out) : 0;
}
#else
std::uint64_t PackBgr(const TColor*, std::uint64_t, std::uint8_t*)
{
    return 0;
}
#endif

// Puts little-endian values one after another into a buffer sized for them.
class ByteWriter {
public:
    explicit ByteWriter(std::uint8_t* at) : at_(at) {}
    void U8(std::uint8_t v) { *at_++ = v; }
    void U16(std::uint32_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Zeros(std::size_t count)
    {
        std::fill_n(at_, count, std::uint8_t{0});
        at_ += count;
    }

private:
    std::uint8_t* at_;
};

constexpr std::uint32_t LCS_sRGB = 0x73524742;  // 'sRGB'

}  // namespace

namespace {

// Runs `read` over the bytes, turning its faults into BmpError naming the file.
template <class Read>
auto ReadGuarded(const std::uint8_t* data, std::size_t size, const std::string& name, Read read)
{
    static const std::uint8_t none = 0;
    ByteCursor in(data != nullptr ? data : &none, data != nullptr ? size : 0);
    try {
        return read(in);
    } catch (const Fault& fault) {
        throw BmpError(fault.kind, Describe(name, fault));
    } catch (const ByteCursor::Shortage& shortage) {
        throw BmpError(BmpFault::Truncated, name + ": the file ends inside " + shortage.where);
    } catch (const std::bad_alloc&) {
        throw BmpError(BmpFault::Unsupported, name + ": there is not enough memory to decode the picture");
    }
}

bool StartsLikeBmp(const std::vector<std::uint8_t>& head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

}  // namespace

BmpSize ReadBmpSize(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    return ReadGuarded(data, size, name, [](ByteCursor& in) {
        const Headers headers = ReadHeaders(in);
        return BmpSize{static_cast<int>(headers.g.width), static_cast<int>(headers.g.height)};
    });
}

void Bitmap::LoadFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name,
                            const DecoderCaps& caps)
{
    Decoded decoded = ReadGuarded(data, size, name, [&caps](ByteCursor& in) { return Decode(in, caps); });
    // Only a complete picture replaces the old one.
    try {
        Adopt(decoded.width, decoded.height, decoded.format, std::move(decoded.pixels));
    } catch (const std::bad_alloc&) {
        throw BmpError(BmpFault::Unsupported, name + ": there is not enough memory to decode the picture");
    }
}

void Bitmap::LoadFromFile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        InputFile file(path);
        // The signature first: a file that is no BMP is not read any further.
        file.ReadUpTo(bytes, kBmpHeadBytes);
        if (StartsLikeBmp(bytes))
            file.ReadRest(bytes, MaxDecodedFileBytes, "that can be loaded");
    } catch (const InputFileError& e) {
        throw BmpError(e.Fault() == InputFault::TooLarge ? BmpFault::Unsupported : BmpFault::Unreadable, e.what());
    } catch (const std::bad_alloc&) {
        throw BmpError(BmpFault::Unsupported, path + ": there is not enough memory to read the file");
    }
    LoadFromMemory(bytes.data(), bytes.size(), path);
}

void Bitmap::Encode(BmpBuffer& buffer) const
{
    if (width_ <= 0 || height_ <= 0)
        throw Exception("an empty bitmap cannot be written as a BMP file");
    if (const std::string problem = format_.Problem(); !problem.empty())
        throw Exception("the bitmap cannot be written as a BMP file: " + problem);

    const auto bits = static_cast<std::uint64_t>(format_.bitCount);
    const auto width = static_cast<std::uint64_t>(width_);
    const auto height = static_cast<std::uint64_t>(height_);
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    const bool masked =
        (bits == 16 || bits == 32) && (format_.redMask != 0 || format_.greenMask != 0 || format_.blueMask != 0);
    // Masks with alpha go into a V4 header, which every reader takes; plain
    // masks follow a 40-byte header.
    const bool withAlpha = masked && format_.alphaMask != 0;
    const std::uint64_t infoSize = withAlpha ? 108 : 40;
    const std::uint64_t maskBytes = masked && !withAlpha ? 12 : 0;
    const std::uint64_t paletteBytes = 4 * static_cast<std::uint64_t>(format_.palette.size());
    const std::uint64_t dataOffset = kFileHeaderSize + infoSize + maskBytes + paletteBytes;
    const std::uint64_t imageSize = stride * height;
    const std::uint64_t fileSize = dataOffset + imageSize;
    if (fileSize > UINT32_MAX)
        throw Exception("the bitmap is too large for a BMP file");

    // The headers and the colour table first apart: a buffer whose bytes
    // begin with the same ones was made for a picture of this size and
    // format, and its rows can be kept.
    // The largest: a V4 header, or a 40-byte one with a colour table of 256.
    std::array<std::uint8_t, kFileHeaderSize + std::size_t{108} + std::size_t{4} * 256> head{};
    ByteWriter out(head.data());
    // BITMAPFILEHEADER
    out.U8('B');
    out.U8('M');
    out.U32(static_cast<std::uint32_t>(fileSize));
    out.U16(0);
    out.U16(0);
    out.U32(static_cast<std::uint32_t>(dataOffset));
    // BITMAPINFOHEADER, rows bottom-up
    out.U32(static_cast<std::uint32_t>(infoSize));
    out.U32(static_cast<std::uint32_t>(width_));
    out.U32(static_cast<std::uint32_t>(height_));
    out.U16(1);
    out.U16(static_cast<std::uint32_t>(bits));
    out.U32(masked ? BI_BITFIELDS : BI_RGB);
    out.U32(static_cast<std::uint32_t>(imageSize));
    out.U32(2835);  // 72 dots per inch
    out.U32(2835);
    out.U32(static_cast<std::uint32_t>(format_.palette.size()));
    out.U32(0);
    if (masked) {
        out.U32(format_.redMask);
        out.U32(format_.greenMask);
        out.U32(format_.blueMask);
        if (withAlpha) {
            out.U32(format_.alphaMask);
            out.U32(LCS_sRGB);
            out.Zeros(36 + 12);  // end points and gamma, unused with sRGB
        }
    }
    for (const TColor color : format_.palette) {
        out.U8(BlueOf(color));
        out.U8(GreenOf(color));
        out.U8(RedOf(color));
        out.U8(0);
    }
    std::vector<std::uint8_t>& file = buffer.bytes_;
    if (file.size() != fileSize ||
        !std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(dataOffset), file.begin())) {
        // Every byte is written below, the rows' padding included.
        file.resize(static_cast<std::size_t>(fileSize));
        std::copy_n(head.begin(), dataOffset, file.begin());
        buffer.rowFills_.assign(static_cast<std::size_t>(height), BmpBuffer::NoFill);
    }

    const colormasks::Masks masks = colormasks::EffectiveMasks(format_);
    const Channel red = colormasks::ChannelOf(masks.red);
    const Channel green = colormasks::ChannelOf(masks.green);
    const Channel blue = colormasks::ChannelOf(masks.blue);
    const std::uint64_t used = (width * bits + 7) / 8;  // bytes of a row before its padding
    // The bytes of a row that a fill left in one value, for the depths whose
    // rows repeat one pixel's bytes: made once, when such a row first comes.
    std::vector<std::uint8_t> filledRow;
    for (std::uint64_t y = 0; y < height; ++y) {
        const TColor* row = pixels_.data() + y * width;
        // Rows are stored bottom-up.
        std::uint8_t* const start = file.data() + dataOffset + (height - 1 - y) * stride;
        std::uint8_t* p = start;
        const bool fromFill = filledRows_[y] != 0 && (bits == 24 || (bits == 8 && format_.IsPalettised()));
        const std::uint32_t fill = !fromFill ? BmpBuffer::NoFill : bits == 8 ? filledIndex_ : filledWith_;
        std::uint32_t& kept = buffer.rowFills_[y];
        if (fromFill && kept == fill)
            continue;
        kept = fill;
        if (fromFill) {
            if (filledRow.empty()) {
                filledRow.resize(used);
                for (std::uint64_t x = 0; x < width; ++x) {
                    if (bits == 8) {
                        filledRow[x] = filledIndex_;
                    } else {
                        filledRow[3 * x] = BlueOf(filledWith_);
                        filledRow[3 * x + 1] = GreenOf(filledWith_);
                        filledRow[3 * x + 2] = RedOf(filledWith_);
                    }
                }
            }
            std::memcpy(p, filledRow.data(), used);
        } else if (format_.IsPalettised()) {
            // The palette index of every pixel is kept as it is drawn.
            const std::uint8_t* index = indices_.data() + y * width;
            if (bits == 8) {
                std::copy_n(index, width, p);
            } else {
                // Pixels fill a byte from its high bits down.
                const std::uint64_t perByte = 8 / bits;
                for (std::uint64_t x = 0; x < width; x += perByte) {
                    unsigned byte = 0;
                    for (std::uint64_t k = 0; k < perByte; ++k)
                        byte = (byte << bits) | (x + k < width ? index[x + k] : 0u);
                    *p++ = static_cast<std::uint8_t>(byte);
                }
            }
        } else if (bits == 24) {
            std::uint64_t x = PackBgr(row, width, p);
            p += 3 * x;
            // Blue, green, red and a zero as one 32-bit store; the zero is
            // overwritten by the next pixel, so the last one goes byte by byte.
            for (; x + 1 < width; ++x, p += 3) {
                const std::uint32_t bgr0 = ToLittleEndian(__builtin_bswap32(row[x]) >> 8);
                std::memcpy(p, &bgr0, 4);
            }
            p[0] = BlueOf(row[width - 1]);
            p[1] = GreenOf(row[width - 1]);
            p[2] = RedOf(row[width - 1]);
            p += 3;
        } else if (bits == 32 && !masked) {
            for (std::uint64_t x = 0; x < width; ++x, p += 4) {
                const std::uint32_t bgr0 = ToLittleEndian(__builtin_bswap32(row[x]) >> 8);
                std::memcpy(p, &bgr0, 4);
            }
        } else {
            for (std::uint64_t x = 0; x < width; ++x) {
                const TColor c = row[x];
                // Alpha, where the format has it, is written fully opaque.
                const std::uint32_t value = (colormasks::Narrow(RedOf(c), red) << red.shift) |
                                            (colormasks::Narrow(GreenOf(c), green) << green.shift) |
                                            (colormasks::Narrow(BlueOf(c), blue) << blue.shift) | masks.alpha;
                for (std::uint64_t k = 0; k < bits / 8; ++k)
                    *p++ = static_cast<std::uint8_t>(value >> (8 * k));
            }
        }
        std::fill(start + used, start + stride, std::uint8_t{0});
    }
}

std::vector<std::uint8_t> Bitmap::SaveToMemory() const
{
    BmpBuffer buffer;
    Encode(buffer);
    return std::move(buffer.bytes_);
}

void Bitmap::SaveToFile(const std::string& path) const
{
    BmpBuffer buffer;
    SaveToFile(path, buffer);
}

void Bitmap::SaveToFile(const std::string& path, BmpBuffer& buffer) const
{
    Encode(buffer);
    WriteFileAtomically(path, buffer.bytes_);
}
