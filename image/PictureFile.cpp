#include "image/PictureFile.h"

#include "image/PngReader.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace {

// Larger than any picture within the size caps of the readers.
constexpr std::streamoff MaxFileBytes = std::streamoff{512} << 20;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw Exception(path + ": cannot open the file: " + SystemReason(errno));
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw Exception(path + ": cannot read the file: " + SystemReason(errno));
    if (size > MaxFileBytes)
        throw Exception(path + ": the file is too large to be a picture this tool can load (over 512 MiB)");
    in.seekg(0);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exception(path + ": cannot read the file: " + SystemReason(errno));
    return bytes;
}

} // namespace

TransparentKey::TransparentKey() : used_(std::size_t{1} << 24) {}

void TransparentKey::Visible(TColor color)
{
    used_[color & 0xFFFFFF] = true;
}

void TransparentKey::Hidden(TColor color)
{
    color &= 0xFFFFFF;
    if (!carried_)
        carried_ = color;
    else if (*carried_ != color)
        oneCarried_ = false;
}

TColor TransparentKey::Choose() const
{
    if (carried_ && oneCarried_ && !used_[*carried_])
        return *carried_;
    if (!used_[0xFF00FF])
        return 0xFF00FF;
    // Some colour is free unless the visible pixels use all 16 Mi of them.
    for (TColor c = 0; c <= 0xFFFFFF; ++c)
        if (!used_[c])
            return c;
    throw Exception("every colour is in use: no key colour is left for the transparent pixels");
}

TColor ChooseTransparentKey(const std::vector<TColor>& hidden, const std::vector<TColor>& visible)
{
    TransparentKey key;
    for (TColor c : visible)
        key.Visible(c);
    for (TColor c : hidden)
        key.Hidden(c);
    return key.Choose();
}

namespace {

bool StartsLikePng(const std::string& path)
{
    std::uint8_t head[8] = {};
    std::ifstream in(path, std::ios::binary);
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
    try {
        std::vector<std::uint8_t> bytes = ReadWholeFile(path);
        const RgbaImage png = DecodePng(bytes, path);
        bytes = {};

        TransparentKey keys;
        for (const Rgba& p : png.pixels)
            p.a == 0 ? keys.Hidden(RGBColor(p.r, p.g, p.b)) : keys.Visible(RGBColor(p.r, p.g, p.b));
        PictureInfo info;
        info.isPng = true;
        if (keys.AnyHidden())
            info.transparentKey = keys.Choose();

        TBitmap decoded;
        decoded.Create(png.width, png.height, PixelFormat{});
        TCanvas& canvas = decoded.Canvas();
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const Rgba& p = png.at(x, y);
                canvas.Pixels(x, y, p.a == 0 ? *info.transparentKey : RGBColor(p.r, p.g, p.b));
            }
        bitmap.Assign(decoded);
        return info;
    } catch (const std::bad_alloc&) {
        throw Exception(path + ": not enough memory to load the picture");
    }
}

PictureInfo LoadPicturePair(TBitmap& work, TBitmap& pristine, const std::string& path)
{
    TBitmap first;
    const PictureInfo info = LoadPictureFile(first, path);
    TBitmap second;
    const PictureInfo again = LoadPictureFile(second, path);
    if (first.Width() != second.Width() || first.Height() != second.Height() || !(first.Format() == second.Format()) ||
        first.Pixels() != second.Pixels() || info.transparentKey != again.transparentKey)
        throw Exception(path + ": the file changed while it was being read; load it again");
    work.Assign(first);
    pristine.Assign(second);
    return info;
}
