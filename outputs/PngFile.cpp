#include "outputs/PngFile.h"
#include "image/PngStructs.h"

#include "platform/Exception.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <unordered_map>

namespace {

constexpr std::size_t MaxPaletteEntries = 256;
constexpr std::size_t MaxTriedPixels = std::size_t{1} << 20;
// The zlib level at which the packings are compared.
constexpr int TrialLevel = 3;

// Where libpng writes the file, and why it gave up if it did.
struct PngSink {
    std::vector<std::uint8_t> bytes;
    std::string error = "libpng failed";
};

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto& bytes = static_cast<PngSink*>(png_get_io_ptr(png))->bytes;
    bytes.insert(bytes.end(), data, data + length);
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message)
{
    static_cast<PngSink*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

// A libpng write into `sink`.
struct PngWrite : PngStructs<PngWay::Write> {
    explicit PngWrite(PngSink& sink) : PngStructs(&sink, Fail, Warn)
    {
        if (!Made())
            throw Exception("cannot encode a PNG picture: out of memory");
        png_set_write_fn(png, &sink, Append, Flush);
    }
};

// The picture's form in the file.
struct PngLayout {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> opacities;  // tRNS: the palette's first entries, the others opaque
};

// Writes the header, every row (each packed by `packRow` into `row`) and
// the end. libpng leaves by longjmp on a fault, so nothing in here owns
// anything; false then, with the reason in the sink.
// How the rows are filtered and deflated.
struct Packing {
    int filters = PNG_ALL_FILTERS;
    int strategy = Z_DEFAULT_STRATEGY;
    int level = 9;
};

bool WriteAll(png_structp png, png_infop info, const PngLayout& layout, Packing packing,
              const std::function<void(int)>& packRow, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        if (!layout.opacities.empty())
            png_set_tRNS(png, info, layout.opacities.data(), static_cast<int>(layout.opacities.size()), nullptr);
    }
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, packing.filters);
    png_set_compression_level(png, packing.level);
    png_set_compression_strategy(png, packing.strategy);
    png_write_info(png, info);
    for (int y = 0; y < layout.height; ++y) {
        packRow(y);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

std::uint32_t Key(const Rgba& p)
{
    return static_cast<std::uint32_t>(p.r) | static_cast<std::uint32_t>(p.g) << 8 |
           static_cast<std::uint32_t>(p.b) << 16 | static_cast<std::uint32_t>(p.a) << 24;
}

// The picture's pixel values in order of first appearance, or nothing when
// there are more than a palette holds.
std::vector<Rgba> PaletteOf(int width, int height, const PngRowSource& rows, std::vector<Rgba>& line)
{
    std::vector<Rgba> values;
    std::unordered_map<std::uint32_t, bool> seen;
    for (int y = 0; y < height; ++y) {
        rows(y, line.data());
        std::uint32_t last = 0;
        bool any = false;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t key = Key(line[static_cast<std::size_t>(x)]);
            if (any && key == last)
                continue;
            any = true;
            last = key;
            if (seen.emplace(key, true).second) {
                if (values.size() == MaxPaletteEntries)
                    return {};
                values.push_back(line[static_cast<std::size_t>(x)]);
            }
        }
    }
    return values;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const PngRowSource& rows)
{
    if (width <= 0 || height <= 0)
        throw Exception("cannot encode a PNG picture without pixels");
    std::vector<Rgba> line(static_cast<std::size_t>(width));
    PngLayout layout;
    layout.width = width;
    layout.height = height;

    // The entries that are not opaque come first, so that tRNS stops at the
    // last of them.
    std::vector<Rgba> values = PaletteOf(width, height, rows, line);
    std::stable_partition(values.begin(), values.end(), [](const Rgba& p) { return p.a != 255; });
    std::unordered_map<std::uint32_t, png_byte> index;
    if (!values.empty()) {
        layout.colourType = PNG_COLOR_TYPE_PALETTE;
        layout.bitDepth = values.size() <= 2 ? 1 : values.size() <= 4 ? 2 : values.size() <= 16 ? 4 : 8;
        for (const Rgba& p : values) {
            index.emplace(Key(p), static_cast<png_byte>(layout.palette.size()));
            layout.palette.push_back({p.r, p.g, p.b});
            if (p.a != 255)
                layout.opacities.push_back(p.a);
        }
    }

    const std::size_t rowBytes =
        layout.colourType == PNG_COLOR_TYPE_PALETTE
            ? (static_cast<std::size_t>(width) * static_cast<std::size_t>(layout.bitDepth) + 7) / 8
            : static_cast<std::size_t>(width) * 4;
    std::vector<png_byte> row(rowBytes);
    const auto packRow = [&](int y) {
        rows(y, line.data());
        if (layout.colourType != PNG_COLOR_TYPE_PALETTE) {
            std::copy_n(reinterpret_cast<const png_byte*>(line.data()), rowBytes, row.begin());
            return;
        }
        std::fill(row.begin(), row.end(), png_byte{0});
        const int perByte = 8 / layout.bitDepth;
        std::uint32_t lastKey = Key(line[0]);
        png_byte lastIndex = index.at(lastKey);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t key = Key(line[static_cast<std::size_t>(x)]);
            if (key != lastKey) {
                lastKey = key;
                lastIndex = index.at(key);
            }
            const int shift = 8 - layout.bitDepth * (x % perByte + 1);
            row[static_cast<std::size_t>(x / perByte)] |= static_cast<png_byte>(lastIndex << shift);
        }
    };

    // The packings that win on pixel art are tried quickly on a band of at
    // most a million pixels from the middle of the picture; the whole
    // picture is then packed at zlib's strongest level the way that packed
    // the band smallest.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int bandRows = pixels <= MaxTriedPixels
                             ? height
                             : std::max(1, static_cast<int>(MaxTriedPixels / static_cast<std::size_t>(width)));
    const int bandTop = (height - bandRows) / 2;
    PngLayout band = layout;
    band.height = bandRows;
    const int wideStrategy = layout.colourType == PNG_COLOR_TYPE_PALETTE ? Z_RLE : Z_FILTERED;
    std::size_t smallestTrial = 0;
    Packing best;
    for (const int filters : {PNG_ALL_FILTERS, PNG_FILTER_NONE})
        for (const int strategy : {Z_DEFAULT_STRATEGY, wideStrategy}) {
            PngSink sink;
            PngWrite write(sink);
            if (!WriteAll(
                    write.png, write.info, band, {filters, strategy, TrialLevel}, [&](int y) { packRow(bandTop + y); },
                    row.data()))
                throw Exception("cannot encode a PNG picture: " + sink.error);
            if (smallestTrial == 0 || sink.bytes.size() < smallestTrial) {
                smallestTrial = sink.bytes.size();
                best = {filters, strategy, 9};
            }
        }
    PngSink sink;
    PngWrite write(sink);
    if (!WriteAll(write.png, write.info, layout, best, packRow, row.data()))
        throw Exception("cannot encode a PNG picture: " + sink.error);
    std::vector<std::uint8_t> smallest = std::move(sink.bytes);
    return smallest;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image)
{
    return EncodePng(image.width, image.height,
                     [&](int y, Rgba* row) { std::copy_n(&image.at(0, y), image.width, row); });
}
