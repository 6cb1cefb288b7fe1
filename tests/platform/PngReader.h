#pragma once

// Reads a PNG reference picture for the BMP tests, with libpng.

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows top-down
};

// Every PNG layout comes out as 8-bit RGBA; no gamma or colour conversion is
// applied. Throws std::runtime_error when the file cannot be read.
PngPicture ReadPng(const std::string& path);
