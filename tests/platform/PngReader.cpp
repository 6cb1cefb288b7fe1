/*
 * Decodes a PNG file into 8-bit RGBA rows packed without gaps, whatever colour type the file uses.
 * The header step sets up the conversions and must succeed before the size is read and the buffer
 * allocated; the row step then fills that buffer through a table of row pointers. Any failure
 * becomes a runtime_error that starts with the path.
 */
#include "PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// libpng reports errors by longjmp. Each of these two functions calls only
// libpng between its setjmp and its return, so no C++ object is skipped.
bool ReadHeader(png_structp png, png_infop info, FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds opaque alpha only where the picture has none after the tRNS step.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Applies the conversions above to info, so it has to follow them and precede the reading of
    // rows.
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file damaged after its pixels also fails.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

PngPicture ReadPng(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error(path + ": cannot open");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Holds references, so it frees whatever was created on every exit, including when info is
    // null.
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } release{png, info};
    if (info == nullptr)
        throw std::runtime_error(path + ": libpng set-up failed");
    if (!ReadHeader(png, info, file.get()))
        throw std::runtime_error(path + ": not a readable PNG");

    PngPicture picture;
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    // For a 3 by 2 picture the buffer has 24 bytes and row 1 starts at byte 12.
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = picture.rgba.data() + y * static_cast<std::size_t>(picture.width) * 4;
    if (!ReadRows(png, rows.data()))
        throw std::runtime_error(path + ": not a readable PNG");
    return picture;
}
