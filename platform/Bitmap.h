#pragma once

#include "platform/Color.h"
#include "platform/DecoderCaps.h"
#include "platform/Exception.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// How a bitmap keeps its pixels in a file, and with that which colours it can
// hold. A bitmap always holds colour values; the format decides what a write
// stores (see Representable) and how SaveToFile lays the pixels out.
//
// Formats that cannot hold every colour keep the following, decided once for
// drawing, filling and decoding alike:
// - palettised: the palette entry nearest to the colour (smallest sum of
//   squared red, green and blue differences; the lowest index on a tie);
// - 16 and 32 bits: a channel narrower than 8 bits (every channel of a
//   16-bit picture) is cut to the width of its mask by dropping its low bits,
//   and reading a channel of n bits back gives the nearest 8-bit value,
//   v * 255 / (2^n - 1) rounded (so 5-bit 31 reads 255). Channels of 8 bits
//   or more keep every value.
struct PixelFormat {
    int bitCount = 24;            // 1, 2, 4, 8, 16, 24 or 32 bits per pixel
    std::vector<TColor> palette;  // the colour table of a palettised picture (bitCount <= 8)
    // Channel masks of a 16- or 32-bit picture; all zero means the default
    // layout of that depth (5-5-5 for 16 bits, 8-8-8 for 32 bits).
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;

    bool IsPalettised() const { return bitCount <= 8; }
    // The colour that this format keeps when `color` is written into it
    // (byte 3 of `color` is ignored).
    TColor Representable(TColor color) const;
    // Why this format cannot describe a bitmap (an unknown depth, a colour
    // table that is empty or too long, masks that are zero, overlap or are
    // not one run of bits); empty when it can.
    std::string Problem() const;

    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// What kind of fault stopped a BMP file from loading.
enum class BmpFault {
    Invalid,      // the bytes break the format's rules
    Unsupported,  // a valid variant that this codec does not decode
    Truncated,    // the file ends before the picture does
    Unreadable,   // the file itself could not be opened or read
};

// The Exception that LoadFromFile and LoadFromMemory throw; its message names
// the file and the fault.
class BmpError : public Exception {
public:
    BmpError(BmpFault fault, const std::string& message) : Exception(message), fault_(fault) {}
    BmpFault Fault() const { return fault_; }

private:
    BmpFault fault_;
};

// The size that the headers of a BMP file give, read from its first bytes
// (kBmpHeadBytes hold every header) with all the checks of the headers that
// LoadFromMemory makes, and none of the colour table or pixels; a size over
// the decoder caps is given as it is. Throws BmpError naming `name` as
// LoadFromMemory does.
struct BmpSize {
    int width = 0;
    int height = 0;
};
inline constexpr std::size_t kBmpHeadBytes = 256;
BmpSize ReadBmpSize(const std::uint8_t* data, std::size_t size, const std::string& name);

// The palette index that PixelFormat::Representable picks for each colour
// written into a palettised picture (the nearest entry, the lowest index on a
// tie), remembered so that the colour table is searched once per colour. It
// grows to hold every colour of a run, up to about half a million colours,
// when it starts afresh. Its owner resets it whenever the palette changes.
class PaletteIndexCache {
public:
    PaletteIndexCache() { Reset({}); }
    void Reset(const std::vector<TColor>& palette);
    // `color` without byte 3.
    std::uint8_t IndexOf(TColor color)
    {
        for (std::size_t slot = SlotOf(color);; slot = (slot + 1) & mask_) {
            if (colors_[slot] == color)
                return indices_[slot];
            if (colors_[slot] == clInvalid)
                return Add(slot, color);
        }
    }

private:
    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr std::size_t kMostSlots = std::size_t{1} << 20;

    std::size_t SlotOf(TColor color) const
    {
        // Fibonacci hashing spreads neighbouring colours over the slots.
        return static_cast<std::size_t>((color * 2654435761u) >> (32 - bits_));
    }
    std::uint8_t Add(std::size_t slot, TColor color);
    // The index of the entry nearest to `color`, the lowest among equals.
    std::size_t Nearest(TColor color) const;
    void Resize(std::size_t slots);

    std::vector<TColor> palette_;  // without byte 3
    // The palette's red and green, and its blue and a zero, as pairs of
    // 16-bit values, padded to a multiple of four entries with entries too
    // far away to be nearest: the search takes four entries at a time.
    std::vector<std::int16_t> redGreen_;
    std::vector<std::int16_t> blueZero_;
    std::vector<TColor> colors_;  // clInvalid marks an empty slot
    std::vector<std::uint8_t> indices_;
    std::size_t mask_ = 0;
    unsigned bits_ = 0;
    std::size_t used_ = 0;
};

class Bitmap;

// A BMP file's bytes kept from one write of a bitmap to the next (the frames
// of a series): the buffer is not made afresh, and a row that the picture
// holds in one fill value, as the previous write stored it, is not written
// again.
class BmpBuffer {
public:
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    friend class Bitmap;
    std::vector<std::uint8_t> bytes_;
    // For each row, the fill value (or palette index) that its bytes were
    // made from; NoFill for a row made from its pixels.
    static constexpr std::uint32_t NoFill = 0xFFFFFFFF;
    std::vector<std::uint32_t> rowFills_;
};

// The drawing surface of a bitmap.
class BitmapCanvas {
public:
    struct TBrush {
        TColor Color = clWhite;
    };

    explicit BitmapCanvas(Bitmap& owner) : bitmap_(owner) {}
    BitmapCanvas(const BitmapCanvas&) = delete;
    BitmapCanvas& operator=(const BitmapCanvas&) = delete;

    // The colour value of pixel (x, y); clInvalid outside the bitmap.
    inline TColor Pixels(int x, int y) const;
    // Sets pixel (x, y) to the colour that the bitmap's format keeps for
    // `color`; a position outside the bitmap is ignored.
    inline void Pixels(int x, int y, TColor color);
    // Sets many pixels as Pixels(x, y, color) does, one after another:
    // `each(put)` calls put(x, y, color) for every one. The bitmap's size and
    // format are looked up once for all of them.
    template <class Each>
    void PixelsEach(Each each);
    // Fills the rectangle (clipped to the bitmap) with Brush.Color.
    void FillRect(const TRect& rect);

    TBrush Brush;

private:
    Bitmap& bitmap_;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    BitmapCanvas& Canvas() { return canvas_; }
    const BitmapCanvas& Canvas() const { return canvas_; }

    const PixelFormat& Format() const { return format_; }
    // Makes a picture of the given size and format, every pixel the colour
    // that the format keeps for black. Throws Exception for a negative size or
    // a format that cannot describe a bitmap (see PixelFormat::Problem).
    void Create(int width, int height, const PixelFormat& format = {});
    // Takes the picture, size and format of another bitmap.
    void Assign(const Bitmap& source);
    // Takes `pixels` (row-major, top row first, width x height values that
    // the format can hold) as the picture, without copying them. Throws
    // Exception, leaving the bitmap as it was, for a count that does not fit
    // the size or a format that cannot describe a bitmap.
    void Adopt(int width, int height, const PixelFormat& format, std::vector<TColor>&& pixels);
    // Exchanges picture, size and format with another bitmap; never throws.
    void Swap(Bitmap& other) noexcept;

    // Reads a BMP file, replacing picture, size and format; throws BmpError
    // naming the file and the fault when it cannot, and then leaves the bitmap
    // as it was. Anything but a regular file is refused unread, and a file
    // that does not start with "BM" is read no further. Pictures over the
    // default decoder caps and files over MaxDecodedFileBytes are refused as
    // unsupported.
    void LoadFromFile(const std::string& path);
    // Reads a BMP held in memory; `name` stands for the file in messages.
    // Pictures over `caps` are refused as unsupported from their headers.
    void LoadFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name,
                        const DecoderCaps& caps = {});
    // Writes the picture as a BMP file in its own format. The bytes go to a
    // temporary file in the same folder, which replaces `path` only once it is
    // complete; on failure it is removed and Exception names the file and the
    // system's reason.
    void SaveToFile(const std::string& path) const;
    // The same, the bytes made in `buffer`, which keeps them for the next call.
    void SaveToFile(const std::string& path, BmpBuffer& buffer) const;
    // The bytes that SaveToFile writes: uncompressed, rows bottom-up.
    std::vector<std::uint8_t> SaveToMemory() const;

    // Row-major, top row first; every value is one the format can hold.
    const std::vector<TColor>& Pixels() const { return pixels_; }

private:
    friend class BitmapCanvas;

    // How a write stores a colour, decided once for the format.
    enum class Store {
        Exact,    // every colour as it is (24 bits, channels of 8 bits or more)
        Palette,  // the nearest palette entry, its index kept beside it
        Masked,   // narrowed to the channel masks
    };

    // Stores what the format keeps of `color` as pixel `at`.
    void Put(std::size_t at, TColor color)
    {
        color &= 0x00FFFFFF;
        if (store_ == Store::Exact) {
            pixels_[at] = color;
        } else if (store_ == Store::Palette) {
            const std::uint8_t index = paletteIndex_.IndexOf(color);
            pixels_[at] = paletteColors_[index];
            indices_[at] = index;
        } else {
            pixels_[at] = format_.Representable(color);
        }
    }
    // Takes `format` and `pixels`, which hold only colours the format keeps,
    // unchecked.
    void Take(int width, int height, PixelFormat format, std::vector<TColor> pixels);
    // The bytes of the BMP file, made in `buffer`.
    void Encode(BmpBuffer& buffer) const;

    // Forgets that row `y` holds the fill value throughout, as a write into it does.
    void Touch(std::size_t y) { filledRows_[y] = 0; }

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_;
    std::vector<TColor> pixels_;
    // 1 for each row that holds filledWith_ (and a palettised picture's
    // filledIndex_) in every pixel, as FillRect left it: a fill of whole rows
    // skips those rows, and the writer stores them without looking at their
    // pixels. Every other write clears its row's mark.
    std::vector<std::uint8_t> filledRows_;
    TColor filledWith_ = 0;
    std::uint8_t filledIndex_ = 0;
    Store store_ = Store::Exact;
    // A palettised picture's palette without byte 3, and the palette index of
    // each pixel, which the writer stores as it is.
    std::vector<TColor> paletteColors_;
    std::vector<std::uint8_t> indices_;
    PaletteIndexCache paletteIndex_;
    BitmapCanvas canvas_{*this};
};

inline TColor BitmapCanvas::Pixels(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return clInvalid;
    return bitmap_
        .pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) + static_cast<std::size_t>(x)];
}

inline void BitmapCanvas::Pixels(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= bitmap_.width_ || y >= bitmap_.height_)
        return;
    bitmap_.Touch(static_cast<std::size_t>(y));
    bitmap_.Put(static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap_.width_) + static_cast<std::size_t>(x),
                color);
}

template <class Each>
void BitmapCanvas::PixelsEach(Each each)
{
    Bitmap& b = bitmap_;
    const auto width = static_cast<unsigned>(b.width_);
    const auto height = static_cast<unsigned>(b.height_);
    // The place of pixel (x, y), or SIZE_MAX outside the bitmap (a negative
    // coordinate turns into a large one).
    const auto at = [width, height](int x, int y) {
        const auto column = static_cast<unsigned>(x);
        const auto row = static_cast<unsigned>(y);
        return column < width && row < height ? std::size_t{row} * width + column : SIZE_MAX;
    };
    TColor* const pixels = b.pixels_.data();
    std::uint8_t* const filledRows = b.filledRows_.data();
    if (b.store_ == Bitmap::Store::Exact) {
        each([=](int x, int y, TColor color) {
            if (const std::size_t i = at(x, y); i != SIZE_MAX) {
                pixels[i] = color & 0x00FFFFFF;
                filledRows[y] = 0;
            }
        });
    } else if (b.store_ == Bitmap::Store::Palette) {
        std::uint8_t* const indices = b.indices_.data();
        const TColor* const colors = b.paletteColors_.data();
        PaletteIndexCache& cache = b.paletteIndex_;
        each([=, &cache](int x, int y, TColor color) {
            if (const std::size_t i = at(x, y); i != SIZE_MAX) {
                const std::uint8_t index = cache.IndexOf(color & 0x00FFFFFF);
                pixels[i] = colors[index];
                indices[i] = index;
                filledRows[y] = 0;
            }
        });
    } else {
        each([this](int x, int y, TColor color) { Pixels(x, y, color); });
    }
}
