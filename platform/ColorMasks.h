#pragma once

// Channel arithmetic shared by the bitmap and its BMP codec: where a colour
// channel lies in a 16- or 32-bit pixel, and how its values map to and from
// the 8 bits of a colour value.

#include "platform/Bitmap.h"

#include <bit>
#include <cstdint>

namespace colormasks {

// One channel of a masked pixel: its lowest bit, its number of bits and its
// largest value. A zero mask gives a channel of width 0.
struct Channel {
    unsigned shift = 0;
    unsigned width = 0;
    std::uint64_t max = 0;
};

// True when the set bits of `mask` form one run (zero counts as one).
constexpr bool IsContiguous(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    const std::uint32_t low = mask >> std::countr_zero(mask);
    return (low & (low + 1)) == 0;
}

constexpr Channel ChannelOf(std::uint32_t mask)
{
    if (mask == 0)
        return {};
    const auto shift = static_cast<unsigned>(std::countr_zero(mask));
    const auto width = static_cast<unsigned>(std::popcount(mask));
    return {shift, width, (std::uint64_t{1} << width) - 1};
}

// The 8-bit value nearest to channel value `v`: v * 255 / max, rounded.
constexpr std::uint8_t Expand(std::uint32_t v, const Channel& c)
{
    if (c.width == 0)
        return 0;
    if (c.width == 8)
        return static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + c.max / 2) / c.max);
}

// The channel value that stores the 8-bit value `v8`. A channel narrower than
// 8 bits drops the low bits; a wider one takes the value that Expand maps
// back to `v8` exactly.
constexpr std::uint32_t Narrow(std::uint8_t v8, const Channel& c)
{
    if (c.width == 0)
        return 0;
    if (c.width <= 8)
        return static_cast<std::uint32_t>(v8 >> (8 - c.width));
    return static_cast<std::uint32_t>((std::uint64_t{v8} * c.max + 127) / 255);
}

// The masks of a 16- or 32-bit format, with the defaults of that depth
// (5-5-5, or 8-8-8) in place of all-zero masks.
struct Masks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
};

inline Masks EffectiveMasks(const PixelFormat& format)
{
    if (format.redMask == 0 && format.greenMask == 0 && format.blueMask == 0 && format.alphaMask == 0) {
        if (format.bitCount == 16)
            return {0x7C00, 0x03E0, 0x001F, 0};
        return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    }
    return {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
}

}  // namespace colormasks
