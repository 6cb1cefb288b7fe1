#pragma once

#include "platform/Color.h"
#include "platform/Exception.h"

#include <cstdint>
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
    // The colour that this format keeps when `color` is written into it.
    TColor Representable(TColor color) const;

    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

class TBitmap;

// The drawing surface of a bitmap.
class TCanvas {
public:
    struct TBrush {
        TColor Color = clWhite;
    };

    explicit TCanvas(TBitmap& owner) : bitmap_(owner) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The colour value of pixel (x, y); clInvalid outside the bitmap.
    TColor Pixels(int x, int y) const;
    // Sets pixel (x, y) to the colour that the bitmap's format keeps for
    // `color`; a position outside the bitmap is ignored.
    void Pixels(int x, int y, TColor color);
    // Fills the rectangle (clipped to the bitmap) with Brush.Color.
    void FillRect(const TRect& rect);

    TBrush Brush;

private:
    TBitmap& bitmap_;
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }

    const PixelFormat& Format() const { return format_; }
    // Makes an empty (all zero) picture of the given size and format.
    void Create(int width, int height, const PixelFormat& format = {});
    // Takes the picture, size and format of another bitmap.
    void Assign(const TBitmap& source);

    // Reads a BMP file, replacing picture, size and format; throws Exception
    // naming the file and the fault when it cannot.
    void LoadFromFile(const std::string& path);
    // Reads a BMP held in memory; `name` stands for the file in messages.
    void LoadFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name);
    // Writes the picture as a BMP file in its own format, atomically.
    void SaveToFile(const std::string& path) const;
    // The bytes that SaveToFile writes.
    std::vector<std::uint8_t> SaveToMemory() const;

    // Row-major, top row first; every value is one the format can hold.
    const std::vector<TColor>& Pixels() const { return pixels_; }

private:
    friend class TCanvas;

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_;
    std::vector<TColor> pixels_;
    TCanvas canvas_{*this};
};
