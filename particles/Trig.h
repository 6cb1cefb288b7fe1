#pragma once

#include <array>
#include <cstdint>

// 8-bit angles: 256 steps per turn. Angle a points along (Cos256(a), Sin256(a))
// in picture coordinates, y growing downward: 0 right, 64 down, 128 left,
// 192 up, so angles grow clockwise on the screen.

// 32767 * sin(i * 2 * 3.14159 / 256) truncated toward zero, for i = 0 .. 319:
// one full turn and a further quarter, so that Cos256 reads 64 entries ahead
// without wrapping. The short value of pi makes the peak 32766.
extern const std::array<std::int16_t, 320> SinTable;

// `angle` must lie in 0 .. 255; no range reduction is done.
inline std::int16_t Sin256(int angle)
{
    return SinTable[static_cast<std::size_t>(angle)];
}
inline std::int16_t Cos256(int angle)
{
    return SinTable[static_cast<std::size_t>(angle + 64)];
}

// The 8-bit angle of the vector (dx, dy): linear in the ratio of the smaller
// to the larger magnitude, 32 steps per eighth of a turn. A zero component
// counts as 1.
int AngleOf(std::int32_t dx, std::int32_t dy);
