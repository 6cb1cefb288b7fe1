#pragma once

#include <cstdint>

// A colour value in the layout 0x00BBGGRR: byte 0 red, byte 1 green, byte 2
// blue, byte 3 zero for a pixel colour. Pixels are compared as whole values.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;

// What a read outside a bitmap gives: byte 3 set, so it never equals a pixel.
inline constexpr TColor clInvalid = 0xFFFFFFFF;

constexpr std::uint8_t RedOf(TColor c)
{
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GreenOf(TColor c)
{
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t BlueOf(TColor c)
{
    return static_cast<std::uint8_t>(c >> 16);
}
constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
