#include "platform/Bitmap.h"

#include "platform/ColorMasks.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Index of the palette entry nearest to `color`: the smallest sum of squared
// channel differences, the lowest index among equals.
std::size_t NearestEntry(const std::vector<TColor>& palette, TColor color)
{
    const int r = RedOf(color);
    const int g = GreenOf(color);
    const int b = BlueOf(color);
    std::size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = RedOf(palette[i]) - r;
        const int dg = GreenOf(palette[i]) - g;
        const int db = BlueOf(palette[i]) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

std::string Hex(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const auto digit = (value >> shift) & 0xF;
        if (digit != 0 || started || shift == 0) {
            text += digits[digit];
            started = true;
        }
    }
    return text;
}

}  // namespace

TColor PixelFormat::Representable(TColor color) const
{
    color &= 0x00FFFFFF;
    if (IsPalettised()) {
        if (palette.empty())
            return 0;
        return palette[NearestEntry(palette, color)] & 0x00FFFFFF;
    }
    if (bitCount != 16 && bitCount != 32)
        return color;
    using namespace colormasks;
    const Masks masks = EffectiveMasks(*this);
    const Channel red = ChannelOf(masks.red);
    const Channel green = ChannelOf(masks.green);
    const Channel blue = ChannelOf(masks.blue);
    return RGBColor(Expand(Narrow(RedOf(color), red), red), Expand(Narrow(GreenOf(color), green), green),
                    Expand(Narrow(BlueOf(color), blue), blue));
}

std::string PixelFormat::Problem() const
{
    using namespace colormasks;
    switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
        if (palette.empty())
            return "a palettised format needs a colour table";
        if (palette.size() > (std::size_t{1} << bitCount))
            return "a colour table of " + std::to_string(palette.size()) + " entries is too long for " +
                   std::to_string(bitCount) + " bits per pixel";
        if (redMask != 0 || greenMask != 0 || blueMask != 0 || alphaMask != 0)
            return "a palettised format has no channel masks";
        return {};
    case 16:
    case 32:
        break;
    case 24:
        if (redMask != 0 || greenMask != 0 || blueMask != 0 || alphaMask != 0)
            return "a 24-bit format has no channel masks";
        break;
    default:
        return "a bitmap cannot have " + std::to_string(bitCount) + " bits per pixel";
    }
    if (!palette.empty())
        return "only a palettised format has a colour table";
    if (bitCount == 24 || (redMask == 0 && greenMask == 0 && blueMask == 0 && alphaMask == 0))
        return {};

    const struct {
        const char* name;
        std::uint32_t mask;
    } masks[] = {{"red", redMask}, {"green", greenMask}, {"blue", blueMask}, {"alpha", alphaMask}};
    const std::uint32_t pixelBits =
        bitCount == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bitCount) - 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& m = masks[i];
        if (m.mask == 0 && i < 3)
            return std::string("the ") + m.name + " mask is zero";
        if ((m.mask & ~pixelBits) != 0)
            return std::string("the ") + m.name + " mask " + Hex(m.mask) + " reaches past the " +
                   std::to_string(bitCount) + " bits of a pixel";
        if (!IsContiguous(m.mask))
            return std::string("the ") + m.name + " mask " + Hex(m.mask) + " is not one run of bits";
        for (std::size_t j = 0; j < i; ++j)
            if ((masks[j].mask & m.mask) != 0)
                return std::string("the ") + masks[j].name + " and " + m.name + " masks overlap";
    }
    return {};
}

void RepresentableCache::Reset()
{
    colors_.fill(clInvalid);
}

TColor RepresentableCache::Lookup(const PixelFormat& format, TColor color)
{
    color &= 0x00FFFFFF;
    // Fibonacci hashing spreads neighbouring colours over the slots.
    const auto slot = static_cast<std::size_t>((color * 2654435761u) >> 22) % kSlots;
    if (colors_[slot] != color) {
        colors_[slot] = color;
        kept_[slot] = format.Representable(color);
    }
    return kept_[slot];
}

TColor TBitmap::Kept(TColor color)
{
    if (format_.IsPalettised())
        return keptCache_.Lookup(format_, color);
    return format_.Representable(color);
}

TColor TCanvas::Pixels(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return clInvalid;
    return bitmap_.pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) +
                           static_cast<std::size_t>(x)];
}

void TCanvas::Pixels(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return;
    bitmap_.pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) +
                    static_cast<std::size_t>(x)] = bitmap_.Kept(color);
}

void TCanvas::FillRect(const TRect& rect)
{
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, bitmap_.width_);
    const int bottom = std::min(rect.Bottom, bitmap_.height_);
    if (left >= right)
        return;
    const TColor stored = bitmap_.Kept(Brush.Color);
    for (int y = top; y < bottom; ++y) {
        auto row = bitmap_.pixels_.begin() + static_cast<std::ptrdiff_t>(y) * bitmap_.width_;
        std::fill(row + left, row + right, stored);
    }
}

void TBitmap::Create(int width, int height, const PixelFormat& format)
{
    if (width < 0 || height < 0)
        throw Exception("a bitmap cannot have a negative size");
    if (const std::string problem = format.Problem(); !problem.empty())
        throw Exception("cannot make a bitmap in this format: " + problem);
    std::vector<TColor> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                               format.Representable(clBlack));
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_ = std::move(pixels);
    keptCache_.Reset();
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this)
        return;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    pixels_ = source.pixels_;
    keptCache_.Reset();
}

void TBitmap::Adopt(int width, int height, const PixelFormat& format, std::vector<TColor>&& pixels)
{
    if (width < 0 || height < 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw Exception("a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels cannot take " + std::to_string(pixels.size()) + " pixels");
    if (const std::string problem = format.Problem(); !problem.empty())
        throw Exception("cannot make a bitmap in this format: " + problem);
    PixelFormat kept = format;
    width_ = width;
    height_ = height;
    format_ = std::move(kept);
    pixels_ = std::move(pixels);
    keptCache_.Reset();
}

void TBitmap::Swap(TBitmap& other) noexcept
{
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(format_, other.format_);
    std::swap(pixels_, other.pixels_);
    std::swap(keptCache_, other.keptCache_);
}
