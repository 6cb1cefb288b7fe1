#include "outputs/GifFile.h"

#include "outputs/ColourQuantiser.h"
#include "platform/Exception.h"

#include <gif_lib.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// Index 0 of the palette is the transparent one.
constexpr GifByteType Transparent = 0;
constexpr std::size_t MaxColours = 255;
// The longest time a GIF frame can show, 65535 hundredths of a second.
constexpr int MaxDelayMs = 655350;

// A pixel as the GIF shows it: an RGB colour, or NoColour for transparent.
using GifPixel = std::uint32_t;
constexpr GifPixel NoColour = 1u << 24;

GifPixel Key(int r, int g, int b)
{
    return static_cast<GifPixel>(r) | static_cast<GifPixel>(g) << 8 | static_cast<GifPixel>(b) << 16;
}
int RedOf(GifPixel c)
{
    return static_cast<int>(c & 0xFF);
}
int GreenOf(GifPixel c)
{
    return static_cast<int>((c >> 8) & 0xFF);
}
int BlueOf(GifPixel c)
{
    return static_cast<int>((c >> 16) & 0xFF);
}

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

struct Palette {
    std::vector<GifColorType> entries;                // entry 0 is the transparent one
    std::unordered_map<GifPixel, GifByteType> index;  // every colour of the run
};

// How often a colour shows in the run, and the last frame that shows it.
struct ColourUse {
    std::uint64_t count = 0;
    std::size_t lastFrame = 0;
};

// The run's colours in order of first appearance, and their use.
struct RunColours {
    std::vector<GifPixel> order;
    std::unordered_map<GifPixel, ColourUse> use;
};

// Counts the colours of frame `k` into `colours`.
void CountColours(RunColours& colours, const std::vector<GifPixel>& frame, std::size_t k)
{
    GifPixel last = NoColour;
    ColourUse* lastUse = nullptr;
    for (GifPixel c : frame) {
        if (c == NoColour)
            continue;
        if (c != last) {
            const auto [at, fresh] = colours.use.emplace(c, ColourUse{});
            if (fresh)
                colours.order.push_back(c);
            last = c;
            lastUse = &at->second;
            lastUse->lastFrame = k;
        }
        ++lastUse->count;
    }
}

void AddEntry(Palette& pal, GifPixel c)
{
    pal.entries.push_back({static_cast<GifByteType>(RedOf(c)), static_cast<GifByteType>(GreenOf(c)),
                           static_cast<GifByteType>(BlueOf(c))});
}

// Too many colours for one palette: the reduced palette of every shown
// pixel of the run (ColourQuantiser), `reserved` among its entries exactly,
// every colour mapped to its nearest entry.
Palette QuantisedPalette(const RunColours& colours, const std::vector<PaletteColour>& reserved)
{
    std::vector<WeightedColour> weighted;
    weighted.reserve(colours.order.size());
    for (GifPixel c : colours.order)
        weighted.push_back({{static_cast<std::uint8_t>(RedOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                             static_cast<std::uint8_t>(BlueOf(c))},
                            colours.use.at(c).count});
    const std::vector<PaletteColour> chosen = ReducedPalette(weighted, MaxColours, reserved);

    Palette pal;
    pal.entries.push_back({0, 0, 0});
    for (const PaletteColour& c : chosen)
        pal.entries.push_back({c.r, c.g, c.b});
    for (const WeightedColour& wc : weighted)
        pal.index.emplace(Key(wc.colour.r, wc.colour.g, wc.colour.b),
                          static_cast<GifByteType>(NearestEntry(chosen, wc.colour) + 1));
    return pal;
}

Palette ExactPalette(const RunColours& colours)
{
    Palette pal;
    pal.entries.push_back({0, 0, 0});
    for (GifPixel c : colours.order) {
        pal.index.emplace(c, static_cast<GifByteType>(pal.entries.size()));
        AddEntry(pal, c);
    }
    return pal;
}

// The palette with the entries that last longest in the run first. The
// particles die out, so the late frames then use only low indices, and the
// LZW codes of a frame are only as wide as its largest index needs.
Palette PaletteOf(const RunColours& colours, const std::vector<PaletteColour>& reserved)
{
    Palette pal = colours.order.size() > MaxColours ? QuantisedPalette(colours, reserved) : ExactPalette(colours);
    std::vector<std::size_t> lastFrame(pal.entries.size(), 0);
    for (const auto& [c, index] : pal.index)
        lastFrame[index] = std::max(lastFrame[index], colours.use.at(c).lastFrame);
    std::vector<std::size_t> order(pal.entries.size() - 1);
    for (std::size_t e = 0; e < order.size(); ++e)
        order[e] = e + 1;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lastFrame[a] > lastFrame[b]; });
    std::vector<GifByteType> newIndex(pal.entries.size(), Transparent);
    std::vector<GifColorType> entries(1, GifColorType{0, 0, 0});
    for (std::size_t e : order) {
        newIndex[e] = static_cast<GifByteType>(entries.size());
        entries.push_back(pal.entries[e]);
    }
    pal.entries = std::move(entries);
    for (auto& [c, index] : pal.index)
        index = newIndex[index];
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

// The smallest LZW code size that holds every index of `pixels`; GIF wants
// at least 2.
int CodeSizeFor(const Indices& pixels)
{
    const GifByteType largest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    return std::max(2, BitsFor(std::size_t{largest} + 1));
}

// Counts the bits of the codes, writing nothing.
struct BitCounter {
    std::size_t bits = 0;
    void Put(int, int width) { bits += static_cast<std::size_t>(width); }
};

// Packs codes least significant bit first into bytes.
struct BitPacker {
    std::vector<std::uint8_t> bytes;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    void Put(int code, int width)
    {
        pending |= static_cast<std::uint32_t>(code) << pendingBits;
        pendingBits += width;
        for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            bytes.push_back(static_cast<std::uint8_t>(pending & 0xFF));
    }
    void Flush()
    {
        if (pendingBits > 0)
            bytes.push_back(static_cast<std::uint8_t>(pending & 0xFF));
        pending = 0;
        pendingBits = 0;
    }
};

// The LZW of GIF image data, as giflib's encoder does it: a clear code
// first, and again when the next code would be 4095; codes widen when the
// next code reaches the current width's limit.
//
// A pixel marked free may be its colour or transparent, whichever lets the
// current string go on (on a string's first pixel: whichever continues the
// run before it, else the preferred one). The choices are written back into
// the pixels, so counting a frame's bytes and writing it take the same
// strings.
class Lzw {
public:
    template <class Sink>
    void Run(Indices& pixels, const std::vector<bool>* free, bool preferTransparent, int codeSize, Sink& sink)
    {
        const int clear = 1 << codeSize;
        const int end = clear + 1;
        int next = clear + 2;
        int bits = codeSize + 1;
        const auto put = [&](int code) {
            sink.Put(code, bits);
            if (next >= (1 << bits) && code <= MaxCode)
                ++bits;
        };
        Reset();
        put(clear);
        if (pixels.empty()) {
            put(end);
            return;
        }
        if (free != nullptr && (*free)[0] && preferTransparent)
            pixels[0] = Transparent;
        std::uint32_t prefix = pixels[0];
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const bool choice = free != nullptr && (*free)[i];
            GifByteType first = pixels[i];
            GifByteType second = Transparent;
            if (choice && preferTransparent)
                std::swap(first, second);
            std::size_t slot = Find(prefix << 8 | first);
            if (keys_[slot] == 0 && choice) {
                const std::size_t other = Find(prefix << 8 | second);
                if (keys_[other] != 0) {
                    slot = other;
                    first = second;
                }
            }
            if (keys_[slot] != 0) {
                pixels[i] = first;
                prefix = codes_[slot];
                continue;
            }
            // The string ends here; this pixel starts the next one.
            if (choice && preferTransparent && pixels[i] != pixels[i - 1])
                pixels[i] = Transparent;
            put(static_cast<int>(prefix));
            if (next >= MaxCode) {
                put(clear);
                Reset();
                next = clear + 2;
                bits = codeSize + 1;
            } else {
                const std::uint32_t key = prefix << 8 | pixels[i];
                const std::size_t at = Find(key);
                keys_[at] = key + 1;
                codes_[at] = static_cast<std::uint16_t>(next++);
            }
            prefix = pixels[i];
        }
        put(static_cast<int>(prefix));
        put(end);
    }

    // The bytes of the image data: the code size, the sub-blocks with their
    // length bytes and the block terminator.
    std::size_t Bytes(Indices& pixels, const std::vector<bool>* free, bool preferTransparent)
    {
        BitCounter counter;
        Run(pixels, free, preferTransparent, CodeSizeFor(pixels), counter);
        const std::size_t bytes = (counter.bits + 7) / 8;
        return 2 + bytes + (bytes + 254) / 255;
    }

private:
    static constexpr int MaxCode = 4095;
    static constexpr std::size_t TableSize = 8192;

    // The slot of `key`, or the free slot where it would go.
    std::size_t Find(std::uint32_t key) const
    {
        std::size_t slot = (key * 2654435761u >> 19) & (TableSize - 1);
        while (keys_[slot] != 0 && keys_[slot] != key + 1)
            slot = (slot + 1) & (TableSize - 1);
        return slot;
    }
    void Reset() { std::fill(keys_.begin(), keys_.end(), 0u); }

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
// changed pixels in their colours, the unchanged ones either all kept in
// their colours or each made transparent where that packs smaller. The caller
// has checked that no pixel must become transparent.
StoredFrame Draw(const Indices& want, const Indices& base, int width, Rect rect, Lzw& lzw)
{
    if (rect.Empty())
        rect = {0, 0, 1, 1};  // nothing changed: one transparent pixel
    const std::size_t area = static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h);
    Indices colours;
    std::vector<bool> unchanged;
    colours.reserve(area);
    unchanged.reserve(area);
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = rect.x; x < rect.x + rect.w; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            colours.push_back(want[i]);
            unchanged.push_back(want[i] == base[i] && want[i] != Transparent);
        }
    }
    StoredFrame best;
    best.rect = rect;
    best.pixels = colours;
    best.bytes = lzw.Bytes(best.pixels, nullptr, false);
    for (const bool preferTransparent : {true, false}) {
        Indices pixels = colours;
        const std::size_t bytes = lzw.Bytes(pixels, &unchanged, preferTransparent);
        if (bytes < best.bytes) {
            best.pixels = std::move(pixels);
            best.bytes = bytes;
        }
    }
    return best;
}

// Frame `want` as stored after `previous`, which shows `shown` and was drawn
// over `before`: each later frame is drawn over what the disposal of the
// one before leaves, trying both disposals that keep the canvas right:
// - leave the frame in place, when no pixel turns transparent;
// - clear its rectangle to transparent, the rectangle grown where needed to
//   take in every pixel that turns transparent next.
// `previous` takes the disposal (and rectangle) chosen, and `before` becomes
// the canvas the returned frame is drawn over.
StoredFrame StoredAfter(StoredFrame& previous, const Indices& shown, const Indices& want, Indices& before, int width,
                        int height, Lzw& lzw)
{
    const Rect erased =
        BoundsWhere(width, height, [&](std::size_t i) { return want[i] == Transparent && shown[i] != Transparent; });
    std::size_t bestCost = std::numeric_limits<std::size_t>::max();
    StoredFrame next;
    Indices nextBase;
    if (erased.Empty()) {
        next = Draw(want, shown, width, BoundsWhere(width, height, [&](std::size_t i) { return want[i] != shown[i]; }),
                    lzw);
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
        grown = Draw(shown, before, width, cleared, lzw);
        extra = grown.bytes > previous.bytes ? grown.bytes - previous.bytes : 0;
    }
    StoredFrame over =
        Draw(want, base, width, BoundsWhere(width, height, [&](std::size_t i) { return want[i] != base[i]; }), lzw);
    if (over.bytes + extra < bestCost) {
        if (cleared != previous.rect)
            previous = std::move(grown);
        previous.disposal = DISPOSE_BACKGROUND;
        next = std::move(over);
        nextBase = std::move(base);
    }
    before = std::move(nextBase);
    return next;
}

// The bytes of a GIF file, each field written as the format names it.
struct GifWriter {
    std::vector<std::uint8_t> bytes;

    void Byte(int value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    void Unsigned(int value)  // 16 bits, little-endian
    {
        Byte(value & 0xFF);
        Byte(value >> 8);
    }
    void Text(const char* text)
    {
        for (; *text != '\0'; ++text)
            Byte(*text);
    }
    // Data sub-blocks of at most 255 bytes, then the block terminator.
    void SubBlocks(const std::vector<std::uint8_t>& data)
    {
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, data.size() - at);
            Byte(static_cast<int>(length));
            bytes.insert(bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        Byte(0);
    }
};

// Writes `frame`, shown for `timeMs` and then disposed of by `disposal`,
// made `scale` x `scale`.
void WriteFrame(GifWriter& gif, const StoredFrame& frame, int disposal, int timeMs, int scale, Lzw& lzw)
{
    // Graphic control extension: disposal, delay, transparent index.
    gif.Byte(0x21);
    gif.Byte(0xF9);
    gif.Byte(4);
    gif.Byte(disposal << 2 | 1);      // the transparent colour flag
    gif.Unsigned((timeMs + 5) / 10);  // hundredths of a second, rounded
    gif.Byte(Transparent);
    gif.Byte(0);

    // Image descriptor: the rectangle, no local colour table, not interlaced.
    const Rect r = frame.rect;
    gif.Byte(0x2C);
    gif.Unsigned(r.x * scale);
    gif.Unsigned(r.y * scale);
    gif.Unsigned(r.w * scale);
    gif.Unsigned(r.h * scale);
    gif.Byte(0);

    Indices pixels;
    if (scale == 1) {
        pixels = frame.pixels;
    } else {
        Indices line(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(scale));
        pixels.reserve(frame.pixels.size() * static_cast<std::size_t>(scale * scale));
        for (int y = 0; y < r.h; ++y) {
            const GifByteType* from = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * r.w;
            for (int x = 0; x < r.w; ++x)
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x) * scale, scale, from[x]);
            for (int copy = 0; copy < scale; ++copy)
                pixels.insert(pixels.end(), line.begin(), line.end());
        }
    }
    const int codeSize = CodeSizeFor(pixels);
    BitPacker packed;
    lzw.Run(pixels, nullptr, false, codeSize, packed);
    packed.Flush();
    gif.Byte(codeSize);
    gif.SubBlocks(packed.bytes);
}

}  // namespace

std::vector<std::uint8_t> EncodeAnimatedGif(const FrameStore& frames, const AnimationOptions& options)
{
    if (frames.Empty())
        throw Exception("an animated GIF needs at least one frame");
    const int width = frames.Width();
    const int height = frames.Height();
    const int scale = options.scale;

    // The frames as the GIF shows them are made one at a time, twice: for
    // the run's colours, then for their palette indices as each is stored
    // and written, so that no more than two frames of indices are held.
    RunColours colours;
    for (int k = 0; k < frames.Count(); ++k)
        CountColours(colours, GifPixelsOf(frames.Frame(k), options), static_cast<std::size_t>(k));
    // A matte is a colour the user asked for: it stays exact however few
    // entries the other colours share.
    std::vector<PaletteColour> reserved;
    if (options.gifAlpha == GifAlpha::Matte)
        reserved.push_back({options.matte.r, options.matte.g, options.matte.b});
    const Palette palette = PaletteOf(colours, reserved);
    colours = {};

    GifWriter gif;
    gif.Text("GIF89a");
    // Logical screen descriptor, with the global colour table of 8-bit colours.
    const int tableBits = BitsFor(palette.entries.size());
    gif.Unsigned(width * scale);
    gif.Unsigned(height * scale);
    gif.Byte(0x80 | (8 - 1) << 4 | (tableBits - 1));
    gif.Byte(Transparent);  // background colour index
    gif.Byte(0);            // pixel aspect ratio: not given
    for (int e = 0; e < 1 << tableBits; ++e) {
        const GifColorType c = static_cast<std::size_t>(e) < palette.entries.size()
                                   ? palette.entries[static_cast<std::size_t>(e)]
                                   : GifColorType{0, 0, 0};
        gif.Byte(c.Red);
        gif.Byte(c.Green);
        gif.Byte(c.Blue);
    }

    // The NETSCAPE2.0 block counts the plays after the first (0: forever);
    // without it a GIF plays once.
    if (options.loop != 1) {
        gif.Byte(0x21);  // extension
        gif.Byte(0xFF);  // application
        gif.Byte(11);
        gif.Text("NETSCAPE2.0");
        gif.Byte(3);
        gif.Byte(1);  // the loop sub-block
        gif.Unsigned(options.loop == 0 ? 0 : options.loop - 1);
        gif.Byte(0);
    }

    // A frame that shows what the one before shows adds its time to it, as
    // long as the GIF can count that time. A stored frame is written once
    // the next one is stored, which may still change its disposal; the last
    // one leaves the canvas as it is.
    const std::vector<int> durations = FrameDurationsMs(options, frames.Count());
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Lzw lzw;
    Indices shown;                      // the frame `previous` shows
    Indices before(size, Transparent);  // the canvas `previous` is drawn over
    StoredFrame previous;
    int timeMs = 0;  // how long `previous` shows
    for (int k = 0; k < frames.Count(); ++k) {
        Indices want = IndicesOf(GifPixelsOf(frames.Frame(k), options), palette);
        const int durationMs = durations[static_cast<std::size_t>(k)];
        if (k == 0) {
            // The first frame is drawn over a transparent canvas.
            previous = Draw(want, before, width,
                            BoundsWhere(width, height, [&](std::size_t i) { return want[i] != Transparent; }), lzw);
        } else if (want == shown && timeMs + durationMs <= MaxDelayMs) {
            timeMs += durationMs;
            continue;
        } else {
            StoredFrame next = StoredAfter(previous, shown, want, before, width, height, lzw);
            WriteFrame(gif, previous, previous.disposal, timeMs, scale, lzw);
            previous = std::move(next);
        }
        shown = std::move(want);
        timeMs = durationMs;
    }
    WriteFrame(gif, previous, DISPOSE_DO_NOT, timeMs, scale, lzw);
    gif.Byte(0x3B);  // trailer
    return std::move(gif.bytes);
}
