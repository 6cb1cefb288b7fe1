#pragma once

// The decoder caps of the fuzz targets: far below the default ones, so that
// no input, however few its bytes and however many pixels it claims, keeps a
// target busy for long in this instrumented build (a picture of the default
// 64 Mi pixels takes tens of seconds here). The targets write and read again
// what they load, so this also bounds their memory.

#include "platform/DecoderCaps.h"

inline constexpr DecoderCaps FuzzCaps{.maxPixels = std::uint64_t{4} << 20};
