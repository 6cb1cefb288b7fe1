#include "image/PictureFile.h"

#include "image/PngReader.h"
#include "platform/InputFile.h"

#include <new>
#include <optional>
#include <utility>

TransparentKey::TransparentKey() : used_(std::size_t{1} << 18) {}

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
    if (carried_ && oneCarried_ && !Used(*carried_))
        return *carried_;
    if (!Used(0xFF00FF))
        return 0xFF00FF;
    // Some colour is free unless the visible pixels use all 16 Mi of them.
    for (TColor c = 0; c <= 0xFFFFFF; ++c)
        if (!Used(c))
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

[[noreturn]] void OutOfMemory(const std::string& name)
{
    throw Exception(name + ": not enough memory to load the picture");
}

PictureInfo AdoptPng(Bitmap& bitmap, std::vector<std::uint8_t>& bytes, const std::string& name, const DecoderCaps& caps)
{
    // Each row, while it is at hand, tells the key its colours and takes its
    // colour values; the fully transparent pixels get a mark that no colour
    // value has, which becomes the key once every colour is known.
    constexpr std::uint32_t HiddenMark = 0xFF000000;
    TransparentKey keys;
    const auto take = [&keys](std::uint32_t* row, std::size_t width) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // Neighbours mostly repeat a value, which tells the key nothing new.
            if (x == 0 || p != row[x - 1])
                (p >> 24) == 0 ? keys.Hidden(p) : keys.Visible(p);
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            row[x] = (p >> 24) == 0 ? HiddenMark : p & 0xFFFFFF;
        }
    };
    PngPixels png = DecodePng(bytes.data(), bytes.size(), name, caps, take);
    std::vector<std::uint8_t>().swap(bytes);

    PictureInfo info;
    info.isPng = true;
    if (keys.AnyHidden()) {
        const TColor key = keys.Choose();
        info.transparentKey = key;
        for (std::uint32_t& p : png.pixels)
            p = p == HiddenMark ? key : p;
    }
    bitmap.Adopt(png.width, png.height, PixelFormat{}, std::move(png.pixels));
    return info;
}

// Refuses a picture whose header gives a size over `caps`.
void CheckCaps(const PictureHeader& header, const DecoderCaps& caps, const std::string& name)
{
    if (const std::string refusal = caps.Refusal(header.width, header.height); !refusal.empty())
        throw PictureTooLarge(name + ": " + refusal, header.width, header.height);
}

}  // namespace

std::string LargerThan(std::int64_t width, std::int64_t height, std::int64_t maxSide)
{
    return "it is " + std::to_string(width) + "x" + std::to_string(height) + " pixels, larger than " +
           std::to_string(maxSide) + "x" + std::to_string(maxSide);
}

PictureHeader ReadPictureHeader(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    if (LooksLikePng(data, size)) {
        const PngSize png = ReadPngSize(data, size, name);
        return {true, png.width, png.height};
    }
    // Anything else is for the BMP reader to judge, which says what is wrong.
    const BmpSize bmp = ReadBmpSize(data, size, name);
    return {false, bmp.width, bmp.height};
}

PictureInfo DecodePicture(Bitmap& bitmap, std::vector<std::uint8_t> bytes, const std::string& name,
                          const DecoderCaps& caps)
{
    try {
        CheckCaps(ReadPictureHeader(bytes.data(), bytes.size(), name), caps, name);
        if (LooksLikePng(bytes.data(), bytes.size()))
            return AdoptPng(bitmap, bytes, name, caps);
        bitmap.LoadFromMemory(bytes.data(), bytes.size(), name, caps);
        return {};
    } catch (const std::bad_alloc&) {
        OutOfMemory(name);
    }
}

PictureInfo LoadPictureFile(Bitmap& bitmap, const std::string& path, const LoadBounds& bounds)
{
    std::vector<std::uint8_t> bytes;
    try {
        InputFile file(path);
        file.ReadUpTo(bytes, PictureHeadBytes);
        const PictureHeader header = ReadPictureHeader(bytes.data(), bytes.size(), path);
        std::string limitFor = "that can be loaded";
        if (bounds.maxSide) {
            const int side = *bounds.maxSide;
            if (header.width > side || header.height > side)
                throw PictureTooLarge(path + ": " + LargerThan(header.width, header.height, side), header.width,
                                      header.height);
            limitFor =
                "that a picture of at most " + std::to_string(side) + "x" + std::to_string(side) + " pixels may take";
        }
        CheckCaps(header, bounds.caps, path);
        file.ReadRest(bytes, bounds.maxFileBytes, limitFor);
    } catch (const std::bad_alloc&) {
        OutOfMemory(path);
    }
    return DecodePicture(bitmap, std::move(bytes), path, bounds.caps);
}

PictureInfo LoadPicturePair(Bitmap& work, Bitmap& pristine, const std::string& path, const LoadBounds& bounds)
{
    Bitmap loaded;
    const PictureInfo info = LoadPictureFile(loaded, path, bounds);
    Bitmap copy;
    try {
        copy.Assign(loaded);
    } catch (const std::bad_alloc&) {
        OutOfMemory(path);
    }
    // Both are complete: now the two pictures change together, and the old
    // ones go when `loaded` and `copy` do.
    work.Swap(loaded);
    pristine.Swap(copy);
    return info;
}
