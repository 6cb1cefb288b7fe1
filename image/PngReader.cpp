#include "image/PngReader.h"

#include "platform/Exception.h"

#include <png.h>

#include <cstring>

namespace {

constexpr std::uint32_t MaxSide = 32768;
constexpr std::uint64_t MaxPixels = std::uint64_t{64} << 20;

// Frees the simplified-API state on every path out.
struct PngImage {
    png_image image{};
    PngImage()
    {
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

} // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

RgbaImage DecodePng(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        throw Exception(name + ": not a readable PNG picture (" + png.image.message + ")");
    if (png.image.width == 0 || png.image.height == 0)
        throw Exception(name + ": the PNG picture is empty");
    if (png.image.width > MaxSide || png.image.height > MaxSide ||
        std::uint64_t{png.image.width} * png.image.height > MaxPixels)
        throw Exception(name + ": the PNG picture is too large (" + std::to_string(png.image.width) + " x " +
                        std::to_string(png.image.height) + "; at most 32768 a side and 64 Mi pixels)");

    png.image.format = PNG_FORMAT_RGBA;
    // 16-bit channels are sRGB like 8-bit ones: scaled down, not treated as
    // linear light. (A file that says its gamma differs is converted to sRGB.)
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    RgbaImage out;
    out.width = static_cast<int>(png.image.width);
    out.height = static_cast<int>(png.image.height);
    out.pixels.resize(std::size_t{png.image.width} * png.image.height);
    static_assert(sizeof(Rgba) == 4);
    if (!png_image_finish_read(&png.image, nullptr, out.pixels.data(), 0, nullptr))
        throw Exception(name + ": the PNG picture is damaged (" + png.image.message + ")");
    return out;
}
