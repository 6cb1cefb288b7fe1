#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <vector>

// Encodes 8-bit RGBA as a PNG.
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
