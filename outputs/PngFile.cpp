#include "outputs/PngFile.h"

#include "image/PngImage.h"
#include "platform/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

std::vector<std::uint8_t> EncodePng(const RgbaImage& image)
{
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_RGBA;
    // One pass into a stream that grows as libpng writes.
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        throw Exception("cannot encode a PNG picture: out of memory");
    const bool written = png_image_write_to_stdio(&png.image, stream, 0, image.pixels.data(), 0, nullptr) != 0;
    const bool closed = std::fclose(stream) == 0;
    const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (!written)
        throw Exception(std::string("cannot encode a PNG picture: ") + png.image.message);
    if (!closed)
        throw Exception("cannot encode a PNG picture: out of memory");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    return bytes;
}
