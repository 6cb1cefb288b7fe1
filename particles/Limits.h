#pragma once

#include <cstdint>

// The limits of the tool, each named once; help texts and messages are made
// from these.

// The largest width and height of a picture that may run: the side of the
// picture control.
inline constexpr std::int32_t MaxImageSide = 192;

// The particle pool's slots. A picture may run with at most this many
// foreground pixels: one particle each.
inline constexpr int PoolSize = 4096;
inline constexpr std::int32_t MaxForegroundPixels = PoolSize;

// A run makes at most this many steps, and so writes at most this many
// frames; frame file numbers run from 0 to it.
inline constexpr int MaxSteps = 256;

// The sampling slider: 1 shows every fourth drawn step, 4 every one; a run
// starts at 4.
inline constexpr int MinSamplingRate = 1;
inline constexpr int MaxSamplingRate = 4;
inline constexpr int DefaultSamplingRate = MaxSamplingRate;

// The window shows at most one frame per this many milliseconds; the
// animated outputs give each frame this time unless told otherwise.
inline constexpr int FramePaceMs = 100;
