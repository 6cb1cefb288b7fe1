#pragma once

#include <cstdint>

// 16.16 fixed point. Positions, velocities, life and radius are 32-bit signed
// values with 16 fraction bits.
//
// Sums and products of these values wrap around at 32 bits, as the hardware
// does; we do the arithmetic in unsigned form so that the wrap is defined.

inline constexpr std::int32_t FixedOne = 0x10000;

// The integer part: the upper 16 bits read as a signed 16-bit value, which is
// the floor of the value (-0.5 gives -1).
constexpr std::int32_t IntPart(std::int32_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) >> 16));
}

// Replaces the integer part and keeps the fraction.
constexpr std::int32_t WithIntPart(std::int32_t value, std::int32_t intPart)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(intPart) << 16) |
                                     (static_cast<std::uint32_t>(value) & 0xFFFFu));
}

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
