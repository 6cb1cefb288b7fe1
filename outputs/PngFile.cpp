#include "outputs/PngFile.h"
#include "image/PngStructs.h"
#include "outputs/Deflate.h"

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
// The scale from which an enlarged picture is written with the encoder's
// own deflate stream even where its repeats are in deflate's reach.
constexpr int OwnStreamScale = 8;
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

// How the rows are filtered and deflated.
struct Packing {
    int filters = PNG_ALL_FILTERS;
    int strategy = Z_DEFAULT_STRATEGY;
    int level = 9;
};

// The bytes of `row` (`bpp` bytes a pixel, at least 1) as `filter` makes them
// against the row above, `above`, into `out`.
void FilterRow(int filter, const png_byte* row, const png_byte* above, std::size_t size, std::size_t bpp, png_byte* out)
{
    const auto take = [&](auto predict) {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = static_cast<png_byte>(
                row[i] - predict(i >= bpp ? row[i - bpp] : 0, above[i], i >= bpp ? above[i - bpp] : 0));
    };
    switch (filter) {
    case PNG_FILTER_VALUE_SUB:
        take([](int a, int, int) { return a; });
        break;
    case PNG_FILTER_VALUE_UP:
        take([](int, int b, int) { return b; });
        break;
    case PNG_FILTER_VALUE_AVG:
        take([](int a, int b, int) { return (a + b) / 2; });
        break;
    case PNG_FILTER_VALUE_PAETH:
        take([](int a, int b, int c) {
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        });
        break;
    default:
        std::copy_n(row, size, out);
        break;
    }
}

// The filter after which `row` falls into the fewest runs of equal bytes,
// with the filtered bytes left in `out` (`scratch` is room for another
// try). On enlarged pixel art it is mostly Sub or Paeth, which turn a pixel
// repeated across its block into one value and zeros, for a match one byte
// back.
int FilterForRuns(const png_byte* row, const png_byte* above, std::size_t size, std::size_t bpp,
                  std::vector<png_byte>& out, std::vector<png_byte>& scratch)
{
    out.resize(size);
    scratch.resize(size);
    int best = PNG_FILTER_VALUE_NONE;
    std::size_t fewest = 0;
    for (int filter = PNG_FILTER_VALUE_NONE; filter <= PNG_FILTER_VALUE_PAETH; ++filter) {
        FilterRow(filter, row, above, size, bpp, scratch.data());
        std::size_t runs = 1;
        for (std::size_t i = 1; i < size; ++i)
            runs += scratch[i] != scratch[i - 1] ? 1u : 0u;
        if (filter == PNG_FILTER_VALUE_NONE || runs < fewest) {
            fewest = runs;
            best = filter;
            out.swap(scratch);
        }
    }
    return best;
}

// Writes the header, every row (each packed by `packRow` into `row`) and
// the end. `repeats(y)` says that row y of the picture equals row y - 1; only
// the rows that do not are packed. libpng leaves by longjmp on a fault, so
// nothing in here owns anything (the caller owns the rows); false then, with
// the reason in the sink.
bool WriteAll(png_structp png, png_infop info, const PngLayout& layout, Packing packing,
              const std::function<void(int)>& packRow, const std::function<bool(int)>& repeats, png_bytep row,
              std::size_t rowBytes)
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
    bool zeroRow = false;
    for (int y = 0; y < layout.height; ++y) {
        if (y > 0 && repeats(y)) {
            // A row equal to the one above is all zeros after Up, which is
            // what libpng's own search would pick too: None only when the
            // row is zeros already, for None comes first.
            if (packing.filters == PNG_ALL_FILTERS)
                png_set_filter(png, PNG_FILTER_TYPE_BASE, zeroRow ? PNG_FILTER_NONE : PNG_FILTER_UP);
        } else {
            packRow(y);
            zeroRow = std::all_of(row, row + rowBytes, [](png_byte b) { return b == 0; });
            if (packing.filters == PNG_ALL_FILTERS) {
                png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
            }
        }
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
std::vector<Rgba> PaletteOf(int width, int height, int repeat, const PngRowSource& rows, std::vector<Rgba>& line)
{
    std::vector<Rgba> values;
    std::unordered_map<std::uint32_t, bool> seen;
    for (int y = 0; y < height; y += repeat) {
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

void BigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends a chunk of `type` holding `data` to `file`.
void Chunk(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& data)
{
    BigEndian(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    BigEndian(file, static_cast<std::uint32_t>(
                        crc32(crc32(0, nullptr, 0), file.data() + start, static_cast<uInt>(file.size() - start))));
}

// The file of a picture whose rows come in runs of `repeat` equal rows,
// written with the encoder's own deflate stream instead of libpng and zlib:
// each distinct row is made once by `packRow` into `row`, filtered for the
// fewest runs and packed with what deflate reaches before it; the rows that
// repeat it are all zeros after Up (None when the row is zeros already) and
// go into the stream as the matches they are, a row back and a byte back,
// without a byte of them being looked at. The time is then the distinct
// rows', a `repeat`th of the picture.
std::vector<std::uint8_t> EncodeRepeats(const PngLayout& layout, std::size_t rowBytes, int repeat,
                                        const std::function<void(int)>& packRow, const png_byte* row)
{
    const std::size_t bpp = layout.colourType == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
    DeflateStream stream;
    std::vector<png_byte> above(rowBytes, 0);
    std::vector<png_byte> filtered(rowBytes + 1);
    std::vector<png_byte> best;
    std::vector<png_byte> scratch;
    for (int y = 0; y < layout.height; y += repeat) {
        packRow(y);
        filtered[0] = static_cast<png_byte>(FilterForRuns(row, above.data(), rowBytes, bpp, best, scratch));
        std::copy(best.begin(), best.end(), filtered.begin() + 1);
        // A distinct row that is zeros after its filter (the row above
        // again, or nothing) joins its repeats.
        const bool flat = std::all_of(filtered.begin() + 1, filtered.end(), [](png_byte b) { return b == 0; });
        const auto again = static_cast<std::uint8_t>(std::all_of(row, row + rowBytes, [](png_byte b) { return b == 0; })
                                                         ? PNG_FILTER_VALUE_NONE
                                                         : PNG_FILTER_VALUE_UP);
        const auto times = static_cast<std::size_t>(std::min(repeat, layout.height - y));
        if (flat && filtered[0] == again) {
            stream.Rows(again, rowBytes, times);
        } else {
            if (flat)
                stream.Rows(filtered[0], rowBytes, 1);
            else
                stream.Pack(filtered.data(), filtered.size());
            stream.Rows(again, rowBytes, times - 1);
        }
        std::copy_n(row, rowBytes, above.begin());
    }

    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    BigEndian(header, static_cast<std::uint32_t>(layout.width));
    BigEndian(header, static_cast<std::uint32_t>(layout.height));
    header.insert(header.end(),
                  {static_cast<std::uint8_t>(layout.bitDepth), static_cast<std::uint8_t>(layout.colourType), 0, 0, 0});
    Chunk(file, "IHDR", header);
    Chunk(file, "sRGB", {PNG_sRGB_INTENT_PERCEPTUAL});
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<std::uint8_t> palette;
        for (const png_color& c : layout.palette)
            palette.insert(palette.end(), {c.red, c.green, c.blue});
        Chunk(file, "PLTE", palette);
        if (!layout.opacities.empty())
            Chunk(file, "tRNS", layout.opacities);
    }
    // One IDAT chunk as long as a chunk may be.
    const std::vector<std::uint8_t> packed = stream.Finish();
    constexpr std::size_t LongestChunk = 0x7FFFFFFF;
    for (std::size_t at = 0; at < packed.size(); at += LongestChunk)
        Chunk(file, "IDAT",
              std::vector<std::uint8_t>(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                        packed.begin() +
                                            static_cast<std::ptrdiff_t>(std::min(packed.size(), at + LongestChunk))));
    Chunk(file, "IEND", {});
    return file;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const PngRowSource& rows, int repeat)
{
    if (width <= 0 || height <= 0)
        throw Exception("cannot encode a PNG picture without pixels");
    if (repeat < 1)
        throw Exception("cannot encode a PNG picture whose rows repeat fewer than once");
    std::vector<Rgba> line(static_cast<std::size_t>(width));
    PngLayout layout;
    layout.width = width;
    layout.height = height;

    // The entries that are not opaque come first, so that tRNS stops at the
    // last of them.
    std::vector<Rgba> values = PaletteOf(width, height, repeat, rows, line);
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
    const auto repeats = [repeat](int y) { return y % repeat != 0; };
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

    // `rowCount` rows, row y of them the picture's row `rowOf(y)`, packed the
    // way `packing` says.
    const auto encode = [&](int rowCount, const std::function<int(int)>& rowOf, const Packing& packing) {
        PngLayout part = layout;
        part.height = rowCount;
        PngSink sink;
        PngWrite write(sink);
        if (!WriteAll(
                write.png, write.info, part, packing, [&](int y) { packRow(rowOf(y)); },
                [&](int y) { return repeats(rowOf(y)) && rowOf(y - 1) == rowOf(y) - 1; }, row.data(), rowBytes))
            throw Exception("cannot encode a PNG picture: " + sink.error);
        return std::move(sink.bytes);
    };
    const auto whole = [](int y) { return y; };

    // Beyond deflate's reach zlib would spend most of its time on the
    // repeats for nothing; enlarged 8 times or more, seven rows in eight are
    // repeats, and zlib spends most of its time on them even in reach, where
    // the encoder's own stream matches each distinct row with the one
    // before. At smaller scales the distinct rows weigh more, and zlib's
    // longer search with the trials below packs them up to a tenth smaller
    // (measured on the benchmark's pictures): those are left to it.
    if (repeat >= OwnStreamScale || (repeat > 1 && static_cast<std::size_t>(repeat) * (rowBytes + 1) > DeflateWindow))
        return EncodeRepeats(layout, rowBytes, repeat, packRow, row.data());

    // The packings that win on pixel art are tried quickly on a band of at
    // most a million pixels from the middle of the picture; the whole
    // picture is then packed at zlib's strongest level the way that packed
    // the band smallest.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int bandRows = pixels <= MaxTriedPixels
                             ? height
                             : std::max(1, static_cast<int>(MaxTriedPixels / static_cast<std::size_t>(width)));
    const int bandTop = (height - bandRows) / 2;
    const int wideStrategy = layout.colourType == PNG_COLOR_TYPE_PALETTE ? Z_RLE : Z_FILTERED;
    std::size_t smallestTrial = 0;
    Packing best;
    for (const int filters : {PNG_ALL_FILTERS, PNG_FILTER_NONE})
        for (const int strategy : {Z_DEFAULT_STRATEGY, wideStrategy}) {
            const std::size_t size =
                encode(bandRows, [&](int y) { return bandTop + y; }, {filters, strategy, TrialLevel}).size();
            if (smallestTrial == 0 || size < smallestTrial) {
                smallestTrial = size;
                best = {filters, strategy, 9};
            }
        }
    return encode(height, whole, best);
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image)
{
    return EncodePng(
        image.width, image.height, [&](int y, Rgba* row) { std::copy_n(&image.at(0, y), image.width, row); }, 1);
}
