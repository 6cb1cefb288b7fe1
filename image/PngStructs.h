#pragma once

// libpng's state for one read or one write, its png and info structs,
// freed on every path out: the one clean-up guard of the PNG reader and the
// PNG writer. libpng reports errors and warnings to the functions given,
// with `context` as their error pointer.

#include <png.h>

enum class PngWay { Read, Write };

template <PngWay Way>
struct PngStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngStructs(void* context, png_error_ptr onError, png_error_ptr onWarning)
    {
        png = Way == PngWay::Read ? png_create_read_struct(PNG_LIBPNG_VER_STRING, context, onError, onWarning)
                                  : png_create_write_struct(PNG_LIBPNG_VER_STRING, context, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngStructs()
    {
        if constexpr (Way == PngWay::Read)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        else
            png_destroy_write_struct(&png, &info);
    }
    PngStructs(const PngStructs&) = delete;
    PngStructs& operator=(const PngStructs&) = delete;

    // Both structs were made: false only when memory ran out.
    bool Made() const { return info != nullptr; }
};
