#include "outputs/PngFile.h"

#include "platform/Exception.h"

#include <png.h>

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
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        throw Exception(std::string("cannot encode a PNG picture: ") + png.image.message);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr))
        throw Exception(std::string("cannot encode a PNG picture: ") + png.image.message);
    bytes.resize(size);
    return bytes;
}
