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
//
// `repeat` says that the rows come in runs of that many equal rows from the
// top (a picture enlarged `repeat` times): a row that repeats the one above
// is asked for only where the encoder starts on it, and costs the encoder
// next to nothing.
std::vector<std::uint8_t> EncodePng(int width, int height, const PngRowSource& rows, int repeat = 1);
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);
