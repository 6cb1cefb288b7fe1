#include "image/PictureFile.h"

#include "image/PngReader.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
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

// ---- Files of other kinds

// A signature: bytes at a place near the start of a file.
struct Mark {
    std::size_t at;
    std::string_view bytes;
};

// What a file is when its first bytes say so: one or two marks, all present.
struct KnownKind {
    Mark first;
    Mark second;  // none when its bytes are empty
    const char* kind;
};

using namespace std::string_view_literals;

// The kinds that users most often take for pictures this program reads,
// with the signatures their formats begin with.
constexpr KnownKind KnownKinds[] = {
    {{0, "\xFF\xD8\xFF"sv}, {}, "a JPEG picture"},
    {{0, "GIF87a"sv}, {}, "a GIF picture"},
    {{0, "GIF89a"sv}, {}, "a GIF picture"},
    {{0, "RIFF"sv}, {8, "WEBP"sv}, "a WebP picture"},
    {{0, "II*\0"sv}, {}, "a TIFF picture"},
    {{0, "MM\0*"sv}, {}, "a TIFF picture"},
    {{0, "qoif"sv}, {}, "a QOI picture"},
    {{0, "\0\0\1\0"sv}, {}, "an ICO icon"},
    {{0, "\0\0\2\0"sv}, {}, "a CUR cursor"},
    {{4, "ftypavi"sv}, {}, "an AVIF picture"},
    {{4, "ftyphei"sv}, {}, "a HEIF picture"},
    {{4, "ftypmif1"sv}, {}, "a HEIF picture"},
    {{0, "\xFF\x0A"sv}, {}, "a JPEG XL picture"},
    {{0, "\0\0\0\x0CJXL \r\n\x87\n"sv}, {}, "a JPEG XL picture"},
    {{0, "\0\0\0\x0CjP  \r\n\x87\n"sv}, {}, "a JPEG 2000 picture"},
    {{0, "8BPS"sv}, {}, "a Photoshop document"},
    {{0, "gimp xcf"sv}, {}, "a GIMP picture"},
    {{0, "v/1\x01"sv}, {}, "an OpenEXR picture"},
    {{0, "%PDF-"sv}, {}, "a PDF document"},
    {{0, "PK\3\4"sv}, {}, "a ZIP archive"},
    {{0, "PK\5\6"sv}, {}, "a ZIP archive"},
    {{0, "\x1F\x8B"sv}, {}, "a gzip archive"},
    {{0, "\x7F"
         "ELF"sv},
     {},
     "a program"},
};

bool HasMark(const std::uint8_t* data, std::size_t size, const Mark& mark)
{
    return size >= mark.at && size - mark.at >= mark.bytes.size() &&
           std::equal(mark.bytes.begin(), mark.bytes.end(), data + mark.at,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// True when the bytes are UTF-8 text: printable characters, tabs, line and
// page breaks. A character cut by the end of the bytes counts as text.
bool IsText(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t c = data[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        // A lead byte and its continuation bytes: C2..DF one, E0..EF two, F0..F4 three.
        const std::size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                                 : c >= 0xE0 && c <= 0xEF ? 2
                                 : c >= 0xF0 && c <= 0xF4 ? 3
                                                          : 0;
        if (more == 0)
            return false;
        for (std::size_t k = 1; k <= more; ++k)
            if (i + k < size && (data[i + k] & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// The signatures the BMP reader takes up: "BM", and the OS/2 ones it names.
bool MayBeginBmp(const std::uint8_t* data, std::size_t size)
{
    for (const std::string_view signature : {"BM"sv, "BA"sv, "CI"sv, "CP"sv, "IC"sv, "PT"sv})
        if (HasMark(data, size, {0, signature.substr(0, std::min(size, signature.size()))}))
            return true;
    return false;
}

// The message for a file that is neither BMP nor PNG, from its first bytes;
// empty when they may begin a BMP, which the BMP reader judges.
std::string ForeignFile(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    if (size == 0)
        return {};
    for (const KnownKind& known : KnownKinds)
        if (HasMark(data, size, known.first) && (known.second.bytes.empty() || HasMark(data, size, known.second)))
            return name + ": " + known.kind + "; ponyaran reads BMP and PNG pictures";
    // Every BMP has zero bytes in its first 18 (its header sizes), so text
    // that long is no BMP, whatever its first letters.
    const std::size_t head = std::min(size, PictureHeadBytes);
    const bool bmpStart = MayBeginBmp(data, size) && (head < 18 || !IsText(data, head));
    if (bmpStart)
        return {};
    if (IsText(data, head)) {
        const std::string_view text(reinterpret_cast<const char*>(data), head);
        if (text.find("<svg") != std::string_view::npos)
            return name + ": an SVG drawing; ponyaran reads BMP and PNG pictures";
        return name + ": a text file, not a BMP or PNG picture";
    }
    return name + ": not a BMP or PNG picture: the file starts with neither the BMP signature \"BM\" nor the PNG one";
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
    if (const std::string foreign = ForeignFile(data, size, name); !foreign.empty())
        throw Exception(foreign);
    // What may begin a BMP is for the BMP reader to judge, which says what is wrong.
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
