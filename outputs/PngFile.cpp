#include "outputs/PngFile.h"

#include "platform/Exception.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Frees the simplified-API state on every path out.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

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
