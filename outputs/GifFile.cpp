#include "outputs/GifFile.h"

#include "platform/Exception.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Index 0 of every palette is the transparent one.
constexpr GifByteType Transparent = 0;
constexpr std::size_t MaxColours = 255;

std::uint32_t Key(const Rgba& p) { return std::uint32_t{p.r} | std::uint32_t{p.g} << 8 | std::uint32_t{p.b} << 16; }

// The opaque colours of the frames, in order of first appearance.
std::vector<std::uint32_t> ColoursOf(const std::vector<const RgbaImage*>& frames, std::size_t limit)
{
    std::vector<std::uint32_t> colours;
    std::unordered_map<std::uint32_t, bool> seen;
    for (const RgbaImage* f : frames)
        for (const Rgba& p : f->pixels)
            if (p.a != 0 && seen.emplace(Key(p), true).second) {
                colours.push_back(Key(p));
                if (colours.size() > limit)
                    return colours;
            }
    return colours;
}

struct Palette {
    std::vector<GifColorType> entries;  // entry 0 is the transparent one
    std::unordered_map<std::uint32_t, GifByteType> index;
};

Palette ExactPalette(const std::vector<std::uint32_t>& colours)
{
    Palette pal;
    pal.entries.push_back({0, 0, 0});
    for (std::uint32_t c : colours) {
        pal.index.emplace(c, static_cast<GifByteType>(pal.entries.size()));
        pal.entries.push_back({static_cast<GifByteType>(c), static_cast<GifByteType>(c >> 8),
                               static_cast<GifByteType>(c >> 16)});
    }
    return pal;
}

std::vector<GifByteType> IndexedExact(const RgbaImage& frame, const Palette& pal)
{
    std::vector<GifByteType> out(frame.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = frame.pixels[i].a == 0 ? Transparent : pal.index.at(Key(frame.pixels[i]));
    return out;
}

// Too many colours in one frame: median cut over its opaque pixels into 255
// entries, then each opaque pixel takes the nearest entry.
std::vector<GifByteType> IndexedQuantised(const RgbaImage& frame, Palette& pal)
{
    std::vector<GifByteType> r, g, b;
    for (const Rgba& p : frame.pixels)
        if (p.a != 0) {
            r.push_back(p.r);
            g.push_back(p.g);
            b.push_back(p.b);
        }
    int size = 256;
    std::vector<GifColorType> map(256);
    std::vector<GifByteType> quantised(r.size());
    // The quantiser's colour count must be a power of two; 256 entries are
    // made and the last one gives way to the transparent index.
    if (GifQuantizeBuffer(static_cast<unsigned>(r.size()), 1, &size, r.data(), g.data(), b.data(), quantised.data(),
                          map.data()) != GIF_OK)
        throw Exception("cannot reduce the colours of a GIF frame");
    pal.entries.assign(1, GifColorType{0, 0, 0});
    const int kept = std::min(size, static_cast<int>(MaxColours));
    pal.entries.insert(pal.entries.end(), map.begin(), map.begin() + kept);

    std::vector<GifByteType> out(frame.pixels.size(), Transparent);
    std::size_t k = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (frame.pixels[i].a == 0)
            continue;
        int q = quantised[k++];
        if (q >= kept) {
            // Only the dropped last entry: take the nearest kept one.
            const Rgba& p = frame.pixels[i];
            long best = -1;
            for (int e = 0; e < kept; ++e) {
                const long dr = long{map[static_cast<std::size_t>(e)].Red} - p.r;
                const long dg = long{map[static_cast<std::size_t>(e)].Green} - p.g;
                const long db = long{map[static_cast<std::size_t>(e)].Blue} - p.b;
                const long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) {
                    best = d;
                    q = e;
                }
            }
        }
        out[i] = static_cast<GifByteType>(q + 1);
    }
    return out;
}

struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

ColorMap MakeMap(const Palette& pal)
{
    // A GIF colour table holds a power of two entries.
    int size = 2;
    while (size < static_cast<int>(pal.entries.size()))
        size *= 2;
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

} // namespace

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<RgbaImage>& frames, int delayCs)
{
    if (frames.empty())
        throw Exception("an animated GIF needs at least one frame");
    const int width = frames.front().width;
    const int height = frames.front().height;

    std::vector<const RgbaImage*> all;
    for (const RgbaImage& f : frames)
        all.push_back(&f);
    const std::vector<std::uint32_t> allColours = ColoursOf(all, MaxColours);
    const bool global = allColours.size() <= MaxColours;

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
    const Palette globalPalette = global ? ExactPalette(allColours) : Palette{};
    ColorMap globalMap = global ? MakeMap(globalPalette) : nullptr;
    Check(EGifPutScreenDesc(gif, width, height, 8, 0, globalMap.get()), gif, "screen");

    // Loop forever: the NETSCAPE2.0 application extension with count 0.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "loop");
    Check(EGifPutExtensionBlock(gif, sizeof netscape, netscape), gif, "loop");
    Check(EGifPutExtensionBlock(gif, sizeof loop, loop), gif, "loop");
    Check(EGifPutExtensionTrailer(gif), gif, "loop");

    for (const RgbaImage& frame : frames) {
        if (frame.width != width || frame.height != height)
            throw Exception("the frames of a GIF must all have one size");
        // Each frame is whole; the canvas is cleared to transparent before
        // the next one, so nothing of the previous frame shows through.
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_BACKGROUND;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delayCs;
        gcb.TransparentColor = Transparent;
        GifByteType ext[4];
        const std::size_t extLength = EGifGCBToExtension(&gcb, ext);
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), ext), gif, "frame");

        std::vector<GifByteType> indices;
        ColorMap localMap;
        if (global) {
            indices = IndexedExact(frame, globalPalette);
        } else {
            const std::vector<std::uint32_t> colours = ColoursOf({&frame}, MaxColours);
            Palette local;
            if (colours.size() <= MaxColours) {
                local = ExactPalette(colours);
                indices = IndexedExact(frame, local);
            } else {
                indices = IndexedQuantised(frame, local);
            }
            localMap = MakeMap(local);
        }
        Check(EGifPutImageDesc(gif, 0, 0, width, height, false, localMap.get()), gif, "frame");
        for (int y = 0; y < height; ++y)
            Check(EGifPutLine(gif, indices.data() + static_cast<std::ptrdiff_t>(y) * width, width), gif, "frame");
    }

    int closeError = 0;
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &closeError) != GIF_OK)
        throw Exception(std::string("cannot write the GIF: ") + GifErrorString(closeError));
    return bytes;
}
