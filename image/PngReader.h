#pragma once

#include "platform/DecoderCaps.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True when the bytes start with the PNG signature.
bool LooksLikePng(const std::uint8_t* data, std::size_t size);

// The bytes from the signature to the end of the IHDR chunk: what
// ReadPngSize needs.
inline constexpr std::size_t PngHeadBytes = 33;

struct PngSize {
    int width = 0;
    int height = 0;
};

// The size that the IHDR chunk of a PNG gives, with every field of the chunk
// and its CRC checked; a size over the decoder caps is given as it is.
// Throws Exception naming `name` and the fault.
PngSize ReadPngSize(const std::uint8_t* data, std::size_t size, const std::string& name);

// A decoded PNG, row-major, top row first. Each value is a colour value
// (0x00BBGGRR) with the pixel's alpha in its top byte.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Called with each row of a decoded PNG (its `width` values) once the row is
// complete, top row first; it may change the values.
using PngRowVisitor = std::function<void(std::uint32_t* row, std::size_t width)>;

// Decodes any PNG (palette, grey, RGB, with or without alpha, 1 to 16 bits).
// Throws Exception naming `name` and the fault. Nothing is allocated for the
// pixels before the header has been checked against `caps` and the
// compressed data has been found large enough to hold them. The picture is
// its rows: compressed data that goes on past them is not inflated, beyond
// the few kilobytes that libpng has read ahead. `eachRow`, when given, sees
// every row before DecodePng returns.
PngPixels DecodePng(const std::uint8_t* data, std::size_t size, const std::string& name, const DecoderCaps& caps = {},
                    const PngRowVisitor& eachRow = {});
