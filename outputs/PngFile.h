#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <functional>
#include <vector>

// Fills `row` with the `width` pixels of row `y` (0 at the top) of a picture.
// It may be asked for each row more than once.
using PngRowSource = std::function<void(int y, Rgba* row)>;

// Encodes 8-bit RGBA as a PNG, losslessly: palettised (with the opacities
// in tRNS, and as few bits an index as the palette needs) when the picture
// has at most 256 different pixel values, else RGBA. The rows are made one
// at a time, so a large picture never needs to be held whole. Throws
// Exception when libpng fails.
std::vector<std::uint8_t> EncodePng(int width, int height, const PngRowSource& rows);
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
