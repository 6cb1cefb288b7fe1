/*
 * Loading turns a picture file into an opaque bitmap plus a note of which colour stands for
 * transparency. The first bytes decide the route: a PNG is read whole, decoded and copied pixel by
 * pixel, while the rest is handed to the bitmap's own loader and returns default info. For a PNG,
 * the key colour must be settled from all pixels before the first one is drawn, since it may not
 * match a visible colour.
 */
#include "outputs/PictureFile.h"

#include "outputs/PngFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Larger than any picture within the size caps of the readers.
constexpr std::streamoff MaxFileBytes = std::streamoff{512} << 20;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw Exception(path + ": cannot open the file: " + std::strerror(errno));
    // Opening at the end makes the position the file's size, so an oversized file is refused
    // before its bytes are read.
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw Exception(path + ": cannot read the file: " + std::strerror(errno));
    if (size > MaxFileBytes)
        throw Exception(path + ": the file is too large to be a picture this tool can load (over 512 MiB)");
    in.seekg(0);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exception(path + ": cannot read the file: " + std::strerror(errno));
    return bytes;
}

} // namespace

TColor ChooseTransparentKey(const std::vector<TColor>& hidden, const std::vector<TColor>& visible)
{
    // One flag per 24-bit colour; the masks below keep each index inside the table.
    std::vector<bool> used(std::size_t{1} << 24);
    for (TColor c : visible)
        used[c & 0xFFFFFF] = true;

    bool oneCarried = !hidden.empty();
    for (TColor c : hidden)
        oneCarried = oneCarried && c == hidden.front();
    // Hidden pixels all 0x000000 keep black if no visible pixel is black; otherwise the choice
    // falls to magenta.
    if (oneCarried && !used[hidden.front() & 0xFFFFFF])
        return hidden.front() & 0xFFFFFF;

    if (!used[0xFF00FF])
        return 0xFF00FF;
    // Some colour is free unless the visible pixels use all 16 Mi of them.
    for (TColor c = 0; c <= 0xFFFFFF; ++c)
        if (!used[c])
            return c;
    throw Exception("every colour is in use: no key colour is left for the transparent pixels");
}

namespace {

bool StartsLikePng(const std::string& path)
{
    std::uint8_t head[8] = {};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than eight bytes fails the read and so counts as not PNG.
    return in.read(reinterpret_cast<char*>(head), sizeof head) && LooksLikePng(head, sizeof head);
}

} // namespace

PictureInfo LoadPictureFile(TBitmap& bitmap, const std::string& path)
{
    // Everything that is not a PNG, unreadable files included, goes to the
    // BMP reader, which says what is wrong with it.
    if (!StartsLikePng(path)) {
        bitmap.LoadFromFile(path);
        return {};
    }
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);

    const RgbaImage png = DecodePng(bytes, path);
    bytes = {};
    std::vector<TColor> hidden;
    std::vector<TColor> visible;
    visible.reserve(png.pixels.size());
    // Only alpha 0 is hidden; alpha 1 to 254 counts as visible and is drawn with its full colour.
    for (const Rgba& p : png.pixels)
        (p.a == 0 ? hidden : visible).push_back(RGBColor(p.r, p.g, p.b));

    PictureInfo info;
    info.isPng = true;
    TColor key = 0;
    if (!hidden.empty()) {
        key = ChooseTransparentKey(hidden, visible);
        info.transparentKey = key;
    }

    // Drawing into a separate bitmap leaves the caller's untouched if a step before the final
    // Assign throws.
    TBitmap decoded;
    decoded.Create(png.width, png.height, PixelFormat{});
    TCanvas& canvas = decoded.Canvas();
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const Rgba& p = png.at(x, y);
            canvas.Pixels(x, y, p.a == 0 ? key : RGBColor(p.r, p.g, p.b));
        }
    bitmap.Assign(decoded);
    return info;
}
