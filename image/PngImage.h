#pragma once

// The state of libpng's simplified API, set up for its version and freed on
// every path out: the one clean-up guard of the PNG reader and writer.

#include <png.h>

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};
