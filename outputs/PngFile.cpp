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
// How far back deflate finds a repeat.
constexpr std::size_t DeflateWindow = 32768;
// The sample on which the packing for runs is compared with zlib's search:
// bands of adjacent runs of repeated rows, spread evenly over the picture.
constexpr int SampleBands = 4;
constexpr int SampleBandRuns = 4;
// The packing for runs is taken when it packs the sample at most this many
// percent of the search's size. The sample favours the search, which starts
// each band better, and the packing for runs makes the repeats (most of the
// picture) smaller: measured on enlarged frames, 102 keeps every series of
// the benchmark pictures no larger than the search alone makes it.
constexpr std::size_t RunsTolerancePercent = 102;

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
    // Each distinct row gets the filter after which it has the fewest runs
    // (see FilterForRuns), for Z_RLE; `filters` then plays no part.
    bool runFilters = false;
};

// The bytes of `row` (`bpp` bytes a pixel, at least 1) as `filter` makes them
// against the row above, `above`, into `out`.
void FilterRow(int filter, const png_byte* row, const png_byte* above, std::size_t size, std::size_t bpp, png_byte* out)
{
    for (std::size_t i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = above[i];
        const int c = i >= bpp ? above[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
        case PNG_FILTER_VALUE_SUB:
            predicted = a;
            break;
        case PNG_FILTER_VALUE_UP:
            predicted = b;
            break;
        case PNG_FILTER_VALUE_AVG:
            predicted = (a + b) / 2;
            break;
        case PNG_FILTER_VALUE_PAETH: {
            const int p = a + b - c;
            const int pa = std::abs(p - a);
            const int pb = std::abs(p - b);
            const int pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        default:
            break;
        }
        out[i] = static_cast<png_byte>(row[i] - predicted);
    }
}

// The filter (as a png_set_filter mask) after which `row` falls into the
// fewest runs of equal bytes: what Z_RLE, which finds repeats of the byte
// before only, encodes best. On enlarged pixel art it is mostly Sub or Paeth,
// which turn a pixel repeated across its block into one value and zeros.
int FilterForRuns(const png_byte* row, const png_byte* above, std::size_t size, std::size_t bpp,
                  std::vector<png_byte>& scratch)
{
    static constexpr int Masks[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    scratch.resize(size);
    int best = PNG_FILTER_NONE;
    std::size_t fewest = 0;
    for (int filter = PNG_FILTER_VALUE_NONE; filter <= PNG_FILTER_VALUE_PAETH; ++filter) {
        FilterRow(filter, row, above, size, bpp, scratch.data());
        std::size_t runs = 1;
        for (std::size_t i = 1; i < size; ++i)
            runs += scratch[i] != scratch[i - 1] ? 1u : 0u;
        if (filter == PNG_FILTER_VALUE_NONE || runs < fewest) {
            fewest = runs;
            best = Masks[filter];
        }
    }
    return best;
}

// Writes the header, every row (each packed by `packRow` into `row`) and
// the end. `repeats(y)` says that row y of the picture equals row y - 1; only
// the rows that do not are packed. `above` and `scratch` are rowBytes each:
// the row packed before, and room to filter a row in. libpng leaves by
// longjmp on a fault, so nothing in here owns anything (the caller owns the
// rows); false then, with the reason in the sink.
bool WriteAll(png_structp png, png_infop info, const PngLayout& layout, Packing packing,
              const std::function<void(int)>& packRow, const std::function<bool(int)>& repeats, png_bytep row,
              std::size_t rowBytes, std::vector<png_byte>& above, std::vector<png_byte>& scratch)
{
    const std::size_t bpp = layout.colourType == PNG_COLOR_TYPE_PALETTE ? 1 : 4;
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
    // Every filter is allowed at the start, so that libpng keeps the row
    // above for those chosen row by row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, packing.runFilters ? PNG_ALL_FILTERS : packing.filters);
    png_set_compression_level(png, packing.level);
    png_set_compression_strategy(png, packing.strategy);
    // Z_RLE's blocks end when its symbol buffer fills: the largest one keeps
    // the block headers few.
    if (packing.runFilters)
        png_set_compression_mem_level(png, 9);
    png_write_info(png, info);
    bool zeroRow = false;
    for (int y = 0; y < layout.height; ++y) {
        if (y > 0 && repeats(y)) {
            // A row equal to the one above is all zeros after Up, which is
            // what libpng's own search would pick too: None only when the
            // row is zeros already, for None comes first.
            if (packing.runFilters || packing.filters == PNG_ALL_FILTERS)
                png_set_filter(png, PNG_FILTER_TYPE_BASE, zeroRow ? PNG_FILTER_NONE : PNG_FILTER_UP);
        } else {
            packRow(y);
            zeroRow = std::all_of(row, row + rowBytes, [](png_byte b) { return b == 0; });
            if (packing.runFilters) {
                // libpng keeps the row above only when the first row may use
                // it, so that one is left to libpng's own search.
                if (y > 0)
                    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterForRuns(row, above.data(), rowBytes, bpp, scratch));
                std::copy_n(row, rowBytes, above.begin());
            } else if (packing.filters == PNG_ALL_FILTERS) {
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
        std::vector<png_byte> above(rowBytes, 0);
        std::vector<png_byte> scratch(rowBytes);
        if (!WriteAll(
                write.png, write.info, part, packing, [&](int y) { packRow(rowOf(y)); },
                [&](int y) { return repeats(rowOf(y)) && rowOf(y - 1) == rowOf(y) - 1; }, row.data(), rowBytes, above,
                scratch))
            throw Exception("cannot encode a PNG picture: " + sink.error);
        return std::move(sink.bytes);
    };
    const auto whole = [](int y) { return y; };

    // Rows that repeat further apart than deflate looks back (32 KiB) share
    // nothing with the row before them but what Z_RLE finds when each
    // distinct row is filtered for runs and its repeats are all zeros: on
    // pixel art with areas of one colour that is as small as zlib's strongest
    // search makes it, at a fraction of its time. Where colours recur along
    // a row (scattered pixels) the search wins by far, so the two are
    // compared first on a sample of the picture. An RGBA picture is then
    // searched without the trials below: with its repeats out of reach, all
    // filters and zlib's default strategy packed every benchmark frame
    // smallest. Palette indices keep their trials, where Z_RLE may win.
    const int runCount = (height + repeat - 1) / repeat;
    if (repeat > 1 && static_cast<std::size_t>(repeat) * (rowBytes + 1) > DeflateWindow &&
        runCount >= SampleBands * SampleBandRuns) {
        Packing runs;
        runs.strategy = Z_RLE;
        runs.runFilters = true;
        const int apart = runCount / SampleBands;
        const auto sampled = [&](int y) {
            const int run = y / repeat;
            const int picked = (run / SampleBandRuns) * apart + (apart - SampleBandRuns) / 2 + run % SampleBandRuns;
            return std::min(picked * repeat + y % repeat, height - 1);
        };
        const int sampleRows = SampleBands * SampleBandRuns * repeat;
        if (encode(sampleRows, sampled, runs).size() * 100 <=
            encode(sampleRows, sampled, Packing{}).size() * RunsTolerancePercent)
            return encode(height, whole, runs);
        if (layout.colourType != PNG_COLOR_TYPE_PALETTE)
            return encode(height, whole, Packing{});
    }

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
                encode(bandRows, [&](int y) { return bandTop + y; }, {filters, strategy, TrialLevel, false}).size();
            if (smallestTrial == 0 || size < smallestTrial) {
                smallestTrial = size;
                best = {filters, strategy, 9, false};
            }
        }
    return encode(height, whole, best);
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image)
{
    return EncodePng(
        image.width, image.height, [&](int y, Rgba* row) { std::copy_n(&image.at(0, y), image.width, row); }, 1);
}
