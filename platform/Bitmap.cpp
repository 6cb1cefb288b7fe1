/*
 * Keeps a bitmap as one TColor per pixel and, for a palettised format, a parallel array of palette
 * indices. Create and Adopt check the size and the format, then both go through Take, which
 * decides how colours are reduced (not at all, to the channel widths, or to the palette) and
 * builds the indices with PaletteIndexCache. The cache is an open-addressed table from colour to
 * nearest palette entry, and must be Reset with a palette before it is asked.
 * BitmapCanvas::FillRect writes straight into the bitmap's arrays and keeps its filledRows_ marks,
 * so that repeating a full-width fill costs little.
 */
#include "platform/Bitmap.h"

#include "platform/ColorMasks.h"
#include "platform/HexText.h"
#include "platform/HugePages.h"
#include "platform/NearestColour.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The entry of `palette` nearest to `color`.
std::size_t NearestEntry(const std::vector<TColor>& palette, TColor color)
{
    return NearestPaletteEntry(palette, {RedOf(color), GreenOf(color), BlueOf(color)}, [](TColor entry) {
        return RgbLevels{RedOf(entry), GreenOf(entry), BlueOf(entry)};
    });
}

}  // namespace

// A palettised format answers with its nearest entry; 16 and 32 bits narrow each channel to the
// width of its mask and expand it again, which shows what a round trip through the format leaves.
// The top byte of the result is clear in the palette and 24-bit cases.
TColor PixelFormat::Representable(TColor color) const
{
    color &= 0x00FFFFFF;
    if (IsPalettised()) {
        // With no entries there is no index to read below, so the answer is 0.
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

// Returns the first rule the format breaks, or an empty string when it can be used; Create and
// Adopt put the text into their exception. Palettised depths are settled inside the switch, while
// 16, 24 and 32 bits go on to the checks after it.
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
        // Four bits allow 16 entries, so 17 are refused; a shorter table is accepted. At 8 bits
        // the limit is 256, which keeps every index within a byte.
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
    // Leaving all four masks zero is allowed at 16 and 32 bits: Representable and Take get their
    // masks from EffectiveMasks, not from these fields. Once one mask is set, red, green and blue
    // are all required.
    if (bitCount == 24 || (redMask == 0 && greenMask == 0 && blueMask == 0 && alphaMask == 0))
        return {};

    const struct {
        const char* name;
        std::uint32_t mask;
    } masks[] = {{"red", redMask}, {"green", greenMask}, {"blue", blueMask}, {"alpha", alphaMask}};
    // 32 bits are a case of their own because shifting a 32-bit value by 32 is undefined. For 16
    // bits this gives 0xFFFF.
    const std::uint32_t pixelBits = bitCount == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bitCount) - 1;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& m = masks[i];
        if (m.mask == 0 && i < 3)
            return std::string("the ") + m.name + " mask is zero";
        if ((m.mask & ~pixelBits) != 0)
            return std::string("the ") + m.name + " mask 0x" + HexText(m.mask, 1) + " reaches past the " +
                   std::to_string(bitCount) + " bits of a pixel";
        if (!IsContiguous(m.mask))
            return std::string("the ") + m.name + " mask 0x" + HexText(m.mask, 1) + " is not one run of bits";
        // Comparing with the earlier masks alone meets each pair once. Red 0xF800 and green 0x0FE0
        // share bit 0x0800 and are refused.
        for (std::size_t j = 0; j < i; ++j)
            if ((masks[j].mask & m.mask) != 0)
                return std::string("the ") + masks[j].name + " and " + m.name + " masks overlap";
    }
    return {};
}

// Lays the palette out for the four-at-a-time search, as 16-bit pairs of red with green and blue
// with zero, and forgets every colour looked up so far.
void PaletteIndexCache::Reset(const std::vector<TColor>& palette)
{
    palette_.clear();
    redGreen_.clear();
    blueZero_.clear();
    for (const TColor entry : palette)
        palette_.push_back(entry & 0x00FFFFFF);
    // The padding lies 1000 from any colour in each channel: its distance,
    // 3 000 000, is beyond the largest real one, 3 x 255 x 255, and still far
    // from overflowing 32 bits.
    constexpr std::int16_t kFar = 1000;
    // Rounded up to whole groups of four, so that the search can load full registers: 5 entries
    // give 8 places, three of them padding.
    for (std::size_t i = 0; i < (palette_.size() + 3) / 4 * 4; ++i) {
        const bool real = i < palette_.size();
        redGreen_.push_back(real ? static_cast<std::int16_t>(RedOf(palette_[i])) : kFar);
        redGreen_.push_back(real ? static_cast<std::int16_t>(GreenOf(palette_[i])) : kFar);
        blueZero_.push_back(real ? static_cast<std::int16_t>(BlueOf(palette_[i])) : kFar);
        // The zero partner makes the multiply-add yield the square of the blue difference alone.
        blueZero_.push_back(0);
    }
    // Emptied before Resize, which would otherwise carry over answers that belong to the previous
    // palette.
    colors_.clear();
    Resize(kFirstSlots);
}

#if defined(__SSE2__)
// Finds the least sum of squared channel differences: differences of 10, 0 and 5 give 100 + 25 =
// 125. Each lane keeps its own best distance and index, and the four are compared at the end. The
// lowest index wins a tie.
std::size_t PaletteIndexCache::Nearest(TColor color) const
{
    // Four entries at a time, each in a 32-bit lane: the differences as
    // 16-bit pairs, squared and summed pairwise by one multiply-add.
    const __m128i queryRedGreen = _mm_set1_epi32(static_cast<int>(RedOf(color) | GreenOf(color) << 16));
    const __m128i queryBlue = _mm_set1_epi32(static_cast<int>(BlueOf(color)));
    __m128i best = _mm_set1_epi32(std::numeric_limits<int>::max());
    __m128i bestIndex = _mm_setzero_si128();
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    // The counter runs over 16-bit values, eight for four entries, while the index lanes advance
    // by four: 0 to 3, then 4 to 7.
    for (std::size_t i = 0; i < redGreen_.size(); i += 8, index = _mm_add_epi32(index, four)) {
        const __m128i rg =
            _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&redGreen_[i])), queryRedGreen);
        const __m128i b = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&blueZero_[i])), queryBlue);
        const __m128i distance = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b, b));
        // Strictly nearer: within a lane the earlier entry keeps a tie.
        const __m128i nearer = _mm_cmplt_epi32(distance, best);
        // SSE2 has no blend instruction, so the comparison mask selects: lanes that are nearer
        // take the new value, the others keep the old.
        best = _mm_or_si128(_mm_and_si128(nearer, distance), _mm_andnot_si128(nearer, best));
        bestIndex = _mm_or_si128(_mm_and_si128(nearer, index), _mm_andnot_si128(nearer, bestIndex));
    }
    alignas(16) std::int32_t distances[4];
    alignas(16) std::int32_t indices[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(distances), best);
    _mm_store_si128(reinterpret_cast<__m128i*>(indices), bestIndex);
    std::size_t lane = 0;
    // Lanes do not follow palette order, so a tie between them needs the index: entry 5 in lane 1
    // loses to an equally near entry 2 in lane 2.
    for (std::size_t k = 1; k < 4; ++k)
        if (distances[k] < distances[lane] || (distances[k] == distances[lane] && indices[k] < indices[lane]))
            lane = k;
    return static_cast<std::size_t>(indices[lane]);
}
#else
std::size_t PaletteIndexCache::Nearest(TColor color) const
{
    return NearestEntry(palette_, color);
}
#endif

// The slot count must be a power of two, since the mask and the bit count are derived from it: 256
// slots give mask 255 and 8 bits. A slot holding clInvalid is free, and its index means nothing.
void PaletteIndexCache::Resize(std::size_t slots)
{
    std::vector<TColor> colors(slots, clInvalid);
    std::vector<std::uint8_t> indices(slots);
    // After the swaps the local vectors hold the old table, from which the entries are placed
    // again below.
    colors_.swap(colors);
    indices_.swap(indices);
    mask_ = slots - 1;
    bits_ = static_cast<unsigned>(std::countr_zero(slots));
    used_ = 0;
    // Growing keeps what is known; a full table at its largest starts afresh.
    if (slots == colors.size())
        return;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i] == clInvalid)
            continue;
        // A colour's slot depends on the table's size, so each one is searched for anew, stepping
        // past occupied slots and wrapping at the end.
        std::size_t slot = SlotOf(colors[i]);
        while (colors_[slot] != clInvalid)
            slot = (slot + 1) & mask_;
        colors_[slot] = colors[i];
        indices_[slot] = indices[i];
        ++used_;
    }
}

// Looks up a colour not yet in the table and remembers the answer. The slot must be the free one
// where the search for this colour ended, as it is written without a check.
std::uint8_t PaletteIndexCache::Add(std::size_t slot, TColor color)
{
    // At most half full, so that a search ends soon.
    if (2 * (used_ + 1) > colors_.size()) {
        // In a table of 256 slots the 129th colour triggers this, since 2 x 129 is more than 256.
        // Resizing moves or drops the entries, so the slot passed in no longer applies and is
        // found again.
        Resize(std::min(2 * colors_.size(), kMostSlots));
        slot = SlotOf(color);
        while (colors_[slot] != clInvalid)
            slot = (slot + 1) & mask_;
    }
    const auto index = static_cast<std::uint8_t>(palette_.empty() ? 0 : Nearest(color));
    colors_[slot] = color;
    indices_[slot] = index;
    ++used_;
    return index;
}

// A set mark in filledRows_ promises that the whole row holds filledWith_, and filledIndex_ where
// there are indices. Only full-width fills set marks here.
void BitmapCanvas::FillRect(const TRect& rect)
{
    // Right and bottom are exclusive. Clipping comes before the full-width test, so a rectangle
    // from -5 to 10 on a bitmap 8 wide counts as whole rows. An empty result must return before
    // the first pixel is touched, which might not exist.
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, bitmap_.width_);
    const int bottom = std::min(rect.Bottom, bitmap_.height_);
    if (left >= right || top >= bottom)
        return;
    Bitmap& b = bitmap_;
    const auto width = static_cast<std::size_t>(b.width_);
    const auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x); };
    const auto row = [](int y) { return static_cast<std::size_t>(y); };
    // What the format keeps of the colour, found by storing it in the first pixel.
    const bool indexed = b.store_ == Bitmap::Store::Palette;
    b.Put(at(left, top), Brush.Color);
    const TColor stored = b.pixels_[at(left, top)];
    const std::uint8_t index = indexed ? b.indices_[at(left, top)] : 0;
    const bool wholeRows = left == 0 && right == b.width_;
    if (!wholeRows) {
        for (int y = top; y < bottom; ++y) {
            std::fill_n(b.pixels_.data() + at(left, y), right - left, stored);
            if (indexed)
                std::fill_n(b.indices_.data() + at(left, y), right - left, index);
            // A row overwritten in part may no longer hold one value throughout.
            b.Touch(row(y));
        }
        return;
    }
    // Whole rows: those that hold this value throughout already are left as
    // they are (the first pixel's store above changed nothing in such a row).
    if (stored != b.filledWith_ || index != b.filledIndex_) {
        // The marks of all rows refer to one shared value, so a new value voids them outside the
        // rectangle too.
        std::fill(b.filledRows_.begin(), b.filledRows_.end(), std::uint8_t{0});
        b.filledWith_ = stored;
        b.filledIndex_ = index;
    }
    for (int y = top; y < bottom;) {
        if (b.filledRows_[row(y)] != 0) {
            ++y;
            continue;
        }
        // A run of rows to fill, as one run of pixels.
        int end = y + 1;
        while (end < bottom && b.filledRows_[row(end)] == 0)
            ++end;
        // Whole rows lie end to end in memory, so three rows of 640 are one run of 1920 pixels.
        const std::size_t run = static_cast<std::size_t>(end - y) * width;
        std::fill_n(b.pixels_.data() + at(0, y), run, stored);
        if (indexed)
            std::fill_n(b.indices_.data() + at(0, y), run, index);
        std::fill(b.filledRows_.begin() + y, b.filledRows_.begin() + end, std::uint8_t{1});
        y = end;
    }
}

// Both checks throw before anything is changed, so a refused call leaves the old contents. A width
// or height of zero is accepted.
void Bitmap::Create(int width, int height, const PixelFormat& format)
{
    if (width < 0 || height < 0)
        throw Exception("a bitmap cannot have a negative size");
    if (const std::string problem = format.Problem(); !problem.empty())
        throw Exception("cannot make a bitmap in this format: " + problem);
    std::vector<TColor> pixels;
    // Widened before multiplying: 50000 x 50000 would overflow a 32-bit int.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    ReserveLarge(pixels, count);
    // A palette need not contain black, so the pixels start as the nearest colour the format has.
    pixels.assign(count, format.Representable(clBlack));
    Take(width, height, format, std::move(pixels));
}

// Relies on its callers for a format without a Problem and for width x height pixels. It stores
// the pixel values as handed over and derives the rest from them.
void Bitmap::Take(int width, int height, PixelFormat format, std::vector<TColor> pixels)
{
    Store store = Store::Exact;
    if (format.IsPalettised()) {
        store = Store::Palette;
    } else if (format.bitCount != 24) {
        using namespace colormasks;
        // Channels of 8 bits or more keep every value.
        const Masks masks = EffectiveMasks(format);
        // One narrow channel is enough: a 5-bit red makes the whole bitmap Masked.
        if (ChannelOf(masks.red).width < 8 || ChannelOf(masks.green).width < 8 || ChannelOf(masks.blue).width < 8)
            store = Store::Masked;
    }
    width_ = width;
    height_ = height;
    format_ = std::move(format);
    pixels_ = std::move(pixels);
    // With no row marked, whatever filledWith_ still holds from before has no effect.
    filledRows_.assign(static_cast<std::size_t>(height), 0);
    store_ = store;
    paletteColors_.clear();
    indices_.clear();
    // Reads format_, because the parameter has been moved from by now, and must come before the
    // IndexOf calls below.
    paletteIndex_.Reset(format_.palette);
    if (store_ != Store::Palette)
        return;
    for (const TColor entry : format_.palette)
        paletteColors_.push_back(entry & 0x00FFFFFF);
    ReserveLarge(indices_, pixels_.size());
    indices_.resize(pixels_.size());
    // Neighbours mostly repeat a colour, whose index is known then.
    TColor last = 0;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        // The test for the first pixel forces a lookup even when that pixel equals the starting
        // value of last.
        if (i == 0 || pixels_[i] != last) {
            last = pixels_[i];
            lastIndex = paletteIndex_.IndexOf(last);
        }
        indices_[i] = lastIndex;
    }
}

void Bitmap::Assign(const Bitmap& source)
{
    if (&source == this)
        return;
    width_ = source.width_;
    height_ = source.height_;
    format_ = source.format_;
    CopyLarge(pixels_, source.pixels_);
    // The marks are copied along with the value they refer to; either without the other would make
    // FillRect skip rows wrongly.
    filledRows_ = source.filledRows_;
    filledWith_ = source.filledWith_;
    filledIndex_ = source.filledIndex_;
    store_ = source.store_;
    paletteColors_ = source.paletteColors_;
    CopyLarge(indices_, source.indices_);
    // The cache is rebuilt from the palette instead of copied. Only remembered lookups are lost,
    // and they are found again when needed.
    paletteIndex_.Reset(format_.palette);
}

// Takes over the caller's pixels without copying them. Either check below throws before the vector
// is moved, so after such a refusal the caller still has it.
void Bitmap::Adopt(int width, int height, const PixelFormat& format, std::vector<TColor>&& pixels)
{
    if (width < 0 || height < 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw Exception("a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels cannot take " + std::to_string(pixels.size()) + " pixels");
    if (const std::string problem = format.Problem(); !problem.empty())
        throw Exception("cannot make a bitmap in this format: " + problem);
    // Built aside, so that a failure (out of memory for the palette indices)
    // leaves this bitmap as it was.
    Bitmap taken;
    taken.Take(width, height, format, std::move(pixels));
    // Cannot throw, so the change happens completely or not at all; the old contents go away with
    // the temporary.
    Swap(taken);
}

// Adopt relies on this to hand over the finished bitmap, so a field left out here would keep its
// old value beside the new pixels.
void Bitmap::Swap(Bitmap& other) noexcept
{
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(format_, other.format_);
    std::swap(pixels_, other.pixels_);
    std::swap(filledRows_, other.filledRows_);
    std::swap(filledWith_, other.filledWith_);
    std::swap(filledIndex_, other.filledIndex_);
    std::swap(store_, other.store_);
    std::swap(paletteColors_, other.paletteColors_);
    std::swap(indices_, other.indices_);
    std::swap(paletteIndex_, other.paletteIndex_);
}
