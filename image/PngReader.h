#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <string>
#include <vector>

// True when the bytes start with the PNG signature.
bool LooksLikePng(const std::uint8_t* data, std::size_t size);

// Decodes any PNG (palette, grey, RGB, with or without alpha, 1 to 16 bits)
// to 8-bit RGBA. Throws Exception naming `name` and the fault. Pictures over
// 32768 pixels a side or 64 Mi pixels in all are refused before allocating.
RgbaImage DecodePng(const std::vector<std::uint8_t>& bytes, const std::string& name);
