/*
 * Supplies palettes, a table of named pixel formats and a painter for test pictures. Formats()
 * builds its palette rows with GrayRamp, and Paint creates a bitmap in a given format, then sets
 * every pixel through its canvas.
 */
#pragma once

// Pictures in every format the writer produces, shared by the round-trip and
// the peer-decoder tests.

#include "platform/Bitmap.h"

#include <vector>

inline std::vector<TColor> GrayRamp(std::size_t count)
{
    std::vector<TColor> palette;
    for (std::size_t i = 0; i < count; ++i) {
        // Spreads red evenly over 0 to 255; a count of 1 divides by 1 instead of 0. With 4
        // entries, entry 1 has v = 85 and the colour (85, 170, 42).
        const auto v = static_cast<std::uint8_t>(i * 255 / (count > 1 ? count - 1 : 1));
        palette.push_back(RGBColor(v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)));
    }
    return palette;
}

struct FormatCase {
    const char* name;
    PixelFormat format;
};

inline std::vector<FormatCase> Formats()
{
    // The masks after the palette go red, green, blue, alpha: 0x30, 0x0E, 0x01 give 2, 3 and 1
    // bits.
    return {
        {"pal1", {1, GrayRamp(2)}},
        {"pal1_one_colour", {1, {RGBColor(10, 20, 30)}}},
        {"pal2", {2, GrayRamp(4)}},
        {"pal4_short_table", {4, GrayRamp(12)}},
        {"pal8", {8, GrayRamp(256)}},
        {"pal8_short_table", {8, GrayRamp(252)}},
        {"rgb16_555", {16, {}}},
        {"rgb16_565", {16, {}, 0xF800, 0x07E0, 0x001F}},
        {"rgb16_231", {16, {}, 0x30, 0x0E, 0x01}},
        {"rgba16_4444", {16, {}, 0x0F00, 0x00F0, 0x000F, 0xF000}},
        {"rgb24", {24, {}}},
        {"rgb32", {32, {}}},
        {"rgb32_bgr_order", {32, {}, 0xFF000000, 0x00000FF0, 0x00FF0000}},
        {"rgb32_111110", {32, {}, 0xFFE00000, 0x001FFC00, 0x000003FF}},
        {"rgba32", {32, {}, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
        {"rgba32_1010102", {32, {}, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    };
}

// A picture of odd width, so that every row needs padding, with many colours.
inline void Paint(Bitmap& bitmap, const PixelFormat& format, int width = 13, int height = 7)
{
    bitmap.Create(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto red = static_cast<std::uint8_t>(x * 19 + y * 3);
            const auto green = static_cast<std::uint8_t>(y * 37 + 5);
            // The cast wraps modulo 256: x = 12, y = 6 gives 792, stored as 24.
            const auto blue = static_cast<std::uint8_t>(x * y * 11);
            bitmap.Canvas().Pixels(x, y, RGBColor(red, green, blue));
        }
    }
}
