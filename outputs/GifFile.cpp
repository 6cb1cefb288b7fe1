#include "outputs/GifFile.h"

#include "platform/Exception.h"

#include <gif_lib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Index 0 of the palette is the transparent one.
constexpr GifByteType Transparent = 0;
constexpr std::size_t MaxColours = 255;

// A pixel as the GIF shows it: an RGB colour, or NoColour for transparent.
using GifPixel = std::uint32_t;
constexpr GifPixel NoColour = 1u << 24;

GifPixel Key(int r, int g, int b)
{
    return static_cast<GifPixel>(r) | static_cast<GifPixel>(g) << 8 | static_cast<GifPixel>(b) << 16;
}
int RedOf(GifPixel c) { return static_cast<int>(c & 0xFF); }
int GreenOf(GifPixel c) { return static_cast<int>((c >> 8) & 0xFF); }
int BlueOf(GifPixel c) { return static_cast<int>((c >> 16) & 0xFF); }

// The 4 x 4 Bayer matrix: with the threshold 16 M + 8 at each position, a
// patch of opacity a shows about a / 256 of its pixels, spread evenly.
constexpr int Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

std::vector<GifPixel> GifPixelsOf(const RgbaImage& frame, const AnimationOptions& options)
{
    std::vector<GifPixel> out(frame.pixels.size());
    const Rgba matte = options.matte;
    for (int y = 0; y < frame.height; ++y) {
        const Rgba* row = &frame.at(0, y);
        GifPixel* to = out.data() + static_cast<std::ptrdiff_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            const Rgba p = row[x];
            switch (options.gifAlpha) {
            case GifAlpha::Dither:
                to[x] = p.a > 16 * Bayer4[y & 3][x & 3] + 8 ? Key(p.r, p.g, p.b) : NoColour;
                break;
            case GifAlpha::Threshold:
                to[x] = p.a >= 128 ? Key(p.r, p.g, p.b) : NoColour;
                break;
            case GifAlpha::Matte: {
                const auto over = [&](int c, int m) { return (c * p.a + m * (255 - p.a) + 127) / 255; };
                to[x] = Key(over(p.r, matte.r), over(p.g, matte.g), over(p.b, matte.b));
                break;
            }
            }
        }
    }
    return out;
}

long Distance(GifPixel a, GifPixel b)
{
    const long dr = RedOf(a) - RedOf(b);
    const long dg = GreenOf(a) - GreenOf(b);
    const long db = BlueOf(a) - BlueOf(b);
    return dr * dr + dg * dg + db * db;
}

struct Palette {
    std::vector<GifColorType> entries;                // entry 0 is the transparent one
    std::unordered_map<GifPixel, GifByteType> index;  // every colour of the run
};

// The run's colours in order of first appearance, with how often each shows.
struct RunColours {
    std::vector<GifPixel> order;
    std::unordered_map<GifPixel, std::uint64_t> count;
};

RunColours ColoursOf(const std::vector<std::vector<GifPixel>>& frames)
{
    RunColours colours;
    for (const auto& frame : frames) {
        GifPixel last = NoColour;
        std::uint64_t* lastCount = nullptr;
        for (GifPixel c : frame) {
            if (c == NoColour)
                continue;
            if (c != last) {
                const auto [at, fresh] = colours.count.emplace(c, 0);
                if (fresh)
                    colours.order.push_back(c);
                last = c;
                lastCount = &at->second;
            }
            ++*lastCount;
        }
    }
    return colours;
}

void AddEntry(Palette& pal, GifPixel c)
{
    pal.entries.push_back(
        {static_cast<GifByteType>(RedOf(c)), static_cast<GifByteType>(GreenOf(c)), static_cast<GifByteType>(BlueOf(c))});
}

// Too many colours for one palette: giflib's median cut over every shown
// pixel of the run (each colour given its share of a bounded sample), each
// entry then moved to the nearest colour of the run, and every colour mapped
// to its nearest entry.
Palette QuantisedPalette(const RunColours& colours)
{
    std::uint64_t total = 0;
    for (const auto& [c, n] : colours.count)
        total += n;
    constexpr std::uint64_t Sample = 1u << 20;
    std::vector<GifByteType> r, g, b;
    for (GifPixel c : colours.order) {
        const std::uint64_t n = std::max<std::uint64_t>(1, colours.count.at(c) * Sample / total);
        r.insert(r.end(), n, static_cast<GifByteType>(RedOf(c)));
        g.insert(g.end(), n, static_cast<GifByteType>(GreenOf(c)));
        b.insert(b.end(), n, static_cast<GifByteType>(BlueOf(c)));
    }
    int size = 256;
    std::vector<GifColorType> map(256);
    std::vector<GifByteType> unused(r.size());
    if (GifQuantizeBuffer(static_cast<unsigned>(r.size()), 1, &size, r.data(), g.data(), b.data(), unused.data(),
                          map.data()) != GIF_OK)
        throw Exception("cannot reduce the colours of the GIF");

    std::vector<GifPixel> chosen;
    for (int e = 0; e < size && chosen.size() < MaxColours; ++e) {
        const GifPixel centre = Key(map[static_cast<std::size_t>(e)].Red, map[static_cast<std::size_t>(e)].Green,
                                    map[static_cast<std::size_t>(e)].Blue);
        GifPixel nearest = colours.order.front();
        for (GifPixel c : colours.order)
            if (Distance(c, centre) < Distance(nearest, centre))
                nearest = c;
        if (std::find(chosen.begin(), chosen.end(), nearest) == chosen.end())
            chosen.push_back(nearest);
    }

    Palette pal;
    pal.entries.push_back({0, 0, 0});
    for (GifPixel c : chosen)
        AddEntry(pal, c);
    for (GifPixel c : colours.order) {
        std::size_t best = 0;
        for (std::size_t e = 1; e < chosen.size(); ++e)
            if (Distance(c, chosen[e]) < Distance(c, chosen[best]))
                best = e;
        pal.index.emplace(c, static_cast<GifByteType>(best + 1));
    }
    return pal;
}

Palette PaletteOf(const RunColours& colours)
{
    if (colours.order.size() > MaxColours)
        return QuantisedPalette(colours);
    Palette pal;
    pal.entries.push_back({0, 0, 0});
    for (GifPixel c : colours.order) {
        pal.index.emplace(c, static_cast<GifByteType>(pal.entries.size()));
        AddEntry(pal, c);
    }
    return pal;
}

using Indices = std::vector<GifByteType>;

Indices IndicesOf(const std::vector<GifPixel>& frame, const Palette& pal)
{
    Indices out(frame.size());
    GifPixel last = NoColour;
    GifByteType lastIndex = Transparent;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const GifPixel c = frame[i];
        if (c != last) {
            last = c;
            lastIndex = c == NoColour ? Transparent : pal.index.at(c);
        }
        out[i] = lastIndex;
    }
    return out;
}

// The number of bits of a colour index: a GIF colour table holds a power of
// two entries, at least two.
int BitsFor(std::size_t entries)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < entries)
        ++bits;
    return bits;
}

// How many bytes `pixels` take as the LZW data of an image, as a GIF encoder
// writes them (a clear code first and whenever the code table fills): what a
// way of storing a frame costs, found without writing it.
class LzwMeter {
public:
    explicit LzwMeter(int colourBits) : minCodeSize_(std::max(2, colourBits)) {}

    std::size_t Bytes(const Indices& pixels)
    {
        if (pixels.empty())
            return 0;
        const int clear = 1 << minCodeSize_;
        int next = clear + 2;
        int bits = minCodeSize_ + 1;
        std::size_t total = static_cast<std::size_t>(bits);  // the clear code
        Reset();
        std::uint32_t prefix = pixels[0];
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const std::uint32_t key = prefix << 8 | pixels[i];
            std::size_t slot = Hash(key);
            while (keys_[slot] != 0 && keys_[slot] != key + 1)
                slot = (slot + 1) & (TableSize - 1);
            if (keys_[slot] != 0) {
                prefix = codes_[slot];
                continue;
            }
            total += static_cast<std::size_t>(bits);
            if (next == MaxCodes) {
                total += static_cast<std::size_t>(bits);  // a clear code: the table starts again
                Reset();
                next = clear + 2;
                bits = minCodeSize_ + 1;
            } else {
                keys_[slot] = key + 1;
                codes_[slot] = static_cast<std::uint16_t>(next);
                if (next == (1 << bits) && bits < 12)
                    ++bits;
                ++next;
            }
            prefix = pixels[i];
        }
        total += 2 * static_cast<std::size_t>(bits);  // the last code and the end code
        const std::size_t bytes = (total + 7) / 8;
        return bytes + (bytes + 254) / 255;  // each sub-block of 255 bytes has a length byte
    }

private:
    static constexpr int MaxCodes = 4096;
    static constexpr std::size_t TableSize = 8192;

    static std::size_t Hash(std::uint32_t key) { return (key * 2654435761u >> 19) & (TableSize - 1); }
    void Reset() { std::fill(keys_.begin(), keys_.end(), 0u); }

    int minCodeSize_;
    std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(TableSize);  // key + 1; 0 is a free slot
    std::vector<std::uint16_t> codes_ = std::vector<std::uint16_t>(TableSize);
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Union(const Rect& a, const Rect& b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The smallest rectangle holding every pixel i for which differs(i).
template <class Differs>
Rect BoundsWhere(int width, int height, Differs differs)
{
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            if (differs(row + static_cast<std::size_t>(x))) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    if (x1 < 0)
        return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// One stored frame: its rectangle, its pixels there (unscaled) and how the
// decoder disposes of it before the next frame.
struct StoredFrame {
    Rect rect;
    Indices pixels;
    std::size_t bytes = 0;
    int disposal = DISPOSE_DO_NOT;
};

// The cheapest way to draw `want` over the canvas `base` inside `rect`: the
// changed pixels in their colours, and the unchanged ones either all kept in
// their colours or made transparent wherever that does not break a run of
// one index. The caller has checked that no pixel must become transparent.
StoredFrame Draw(const Indices& want, const Indices& base, int width, Rect rect, LzwMeter& meter)
{
    if (rect.Empty())
        rect = {0, 0, 1, 1};  // nothing changed: one transparent pixel
    StoredFrame best;
    best.rect = rect;
    for (const bool keepUnchanged : {false, true}) {
        Indices pixels;
        pixels.reserve(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h));
        GifByteType last = Transparent;
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            for (int x = rect.x; x < rect.x + rect.w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x);
                const GifByteType w = want[i];
                last = w != base[i] || keepUnchanged || w == last ? w : Transparent;
                pixels.push_back(last);
            }
        const std::size_t bytes = meter.Bytes(pixels);
        if (best.pixels.empty() || bytes < best.bytes) {
            best.pixels = std::move(pixels);
            best.bytes = bytes;
        }
    }
    return best;
}

// The frames as stored: the first over a transparent canvas, each later one
// over what the disposal of the one before leaves, trying both disposals
// that keep the canvas right:
// - leave the frame in place, when no pixel turns transparent;
// - clear its rectangle to transparent, the rectangle grown where needed to
//   take in every pixel that turns transparent next.
std::vector<StoredFrame> StoredFrames(const std::vector<Indices>& frames, int width, int height, LzwMeter& meter)
{
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<StoredFrame> stored;
    Indices before(size, Transparent);  // the canvas the previous frame was drawn on
    stored.push_back(Draw(frames[0], before, width,
                          BoundsWhere(width, height, [&](std::size_t i) { return frames[0][i] != Transparent; }),
                          meter));
    for (std::size_t k = 1; k < frames.size(); ++k) {
        const Indices& shown = frames[k - 1];
        const Indices& want = frames[k];
        StoredFrame& previous = stored.back();

        const Rect erased = BoundsWhere(width, height, [&](std::size_t i) {
            return want[i] == Transparent && shown[i] != Transparent;
        });
        std::size_t bestCost = std::numeric_limits<std::size_t>::max();
        StoredFrame next;
        Indices nextBase;
        if (erased.Empty()) {
            next = Draw(want, shown, width,
                        BoundsWhere(width, height, [&](std::size_t i) { return want[i] != shown[i]; }), meter);
            bestCost = next.bytes;
            nextBase = shown;
        }

        const Rect cleared = Union(previous.rect, erased);
        Indices base = shown;
        for (int y = cleared.y; y < cleared.y + cleared.h; ++y)
            std::fill_n(base.begin() + static_cast<std::ptrdiff_t>(y) * width + cleared.x, cleared.w, Transparent);
        StoredFrame grown;
        std::size_t extra = 0;
        if (cleared != previous.rect) {
            grown = Draw(shown, before, width, cleared, meter);
            extra = grown.bytes > previous.bytes ? grown.bytes - previous.bytes : 0;
        }
        StoredFrame over = Draw(want, base, width,
                                BoundsWhere(width, height, [&](std::size_t i) { return want[i] != base[i]; }), meter);
        if (over.bytes + extra < bestCost) {
            if (cleared != previous.rect)
                previous = std::move(grown);
            previous.disposal = DISPOSE_BACKGROUND;
            next = std::move(over);
            nextBase = std::move(base);
        }
        before = std::move(nextBase);
        stored.push_back(std::move(next));
    }
    return stored;
}

struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

ColorMap MakeMap(const Palette& pal)
{
    const int size = 1 << BitsFor(pal.entries.size());
    std::vector<GifColorType> padded(pal.entries);
    padded.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    ColorMap map(GifMakeMapObject(size, padded.data()));
    if (!map)
        throw Exception("out of memory while writing a GIF");
    return map;
}

int Append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

void Check(int status, GifFileType* gif, const char* what)
{
    if (status != GIF_OK)
        throw Exception(std::string("cannot write the GIF (") + what + "): " + GifErrorString(gif->Error));
}

// The NETSCAPE2.0 block counts the plays after the first (0: forever); with
// none, a GIF plays once.
void PutLoop(GifFileType* gif, int plays)
{
    if (plays == 1)
        return;
    const int repeats = plays == 0 ? 0 : plays - 1;
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, static_cast<GifByteType>(repeats & 0xFF), static_cast<GifByteType>(repeats >> 8)};
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "loop");
    Check(EGifPutExtensionBlock(gif, sizeof netscape, netscape), gif, "loop");
    Check(EGifPutExtensionBlock(gif, sizeof loop, loop), gif, "loop");
    Check(EGifPutExtensionTrailer(gif), gif, "loop");
}

} // namespace

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<RgbaImage>& frames, const AnimationOptions& options)
{
    if (frames.empty())
        throw Exception("an animated GIF needs at least one frame");
    const int width = frames.front().width;
    const int height = frames.front().height;
    const int scale = options.scale;

    std::vector<std::vector<GifPixel>> shown;
    for (const RgbaImage& frame : frames) {
        if (frame.width != width || frame.height != height)
            throw Exception("the frames of a GIF must all have one size");
        shown.push_back(GifPixelsOf(frame, options));
    }
    const Palette palette = PaletteOf(ColoursOf(shown));
    std::vector<Indices> indices;
    for (auto& frame : shown) {
        indices.push_back(IndicesOf(frame, palette));
        frame = {};
    }
    LzwMeter meter(BitsFor(palette.entries.size()));
    const std::vector<StoredFrame> stored = StoredFrames(indices, width, height, meter);
    indices.clear();

    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, Append, &error);
    if (gif == nullptr)
        throw Exception(std::string("cannot write the GIF: ") + GifErrorString(error));
    struct Closer {
        GifFileType* gif;
        ~Closer()
        {
            if (gif != nullptr)
                EGifCloseFile(gif, nullptr);
        }
    } closer{gif};

    EGifSetGifVersion(gif, true);
    const ColorMap map = MakeMap(palette);
    Check(EGifPutScreenDesc(gif, width * scale, height * scale, 8, Transparent, map.get()), gif, "screen");
    PutLoop(gif, options.loop);

    const std::vector<int> durations = FrameDurationsMs(options, static_cast<int>(stored.size()));
    std::vector<GifByteType> line;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        const StoredFrame& frame = stored[k];
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = frame.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = (durations[k] + 5) / 10;  // hundredths of a second, rounded
        gcb.TransparentColor = Transparent;
        GifByteType ext[4];
        const std::size_t extLength = EGifGCBToExtension(&gcb, ext);
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), ext), gif, "frame");

        const Rect r = frame.rect;
        Check(EGifPutImageDesc(gif, r.x * scale, r.y * scale, r.w * scale, r.h * scale, false, nullptr), gif,
              "frame");
        line.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(scale));
        for (int y = 0; y < r.h; ++y) {
            const GifByteType* from = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * r.w;
            for (int x = 0; x < r.w; ++x)
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x) * scale, scale, from[x]);
            for (int copy = 0; copy < scale; ++copy)
                Check(EGifPutLine(gif, line.data(), static_cast<int>(line.size())), gif, "frame");
        }
    }

    int closeError = 0;
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &closeError) != GIF_OK)
        throw Exception(std::string("cannot write the GIF: ") + GifErrorString(closeError));
    return bytes;
}
