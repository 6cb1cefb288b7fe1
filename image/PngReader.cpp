#include "image/PngReader.h"

#include "platform/Exception.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::uint32_t MaxSide = 32768;
constexpr std::uint64_t MaxPixels = std::uint64_t{64} << 20;

// Deflate packs at most 258 bytes into 2 bits: 1032 bytes of data for every
// byte of compressed data.
constexpr std::uint64_t MaxDeflateRatio = 1032;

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

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Bits per pixel of a valid bit depth and colour type; 0 for an invalid pair.
unsigned BitsPerPixel(unsigned depth, unsigned colourType)
{
    const auto depthIn = [&](std::initializer_list<unsigned> depths) {
        for (unsigned d : depths)
            if (d == depth)
                return true;
        return false;
    };
    switch (colourType) {
    case 0: return depthIn({1, 2, 4, 8, 16}) ? depth : 0;      // grey
    case 2: return depthIn({8, 16}) ? 3 * depth : 0;           // RGB
    case 3: return depthIn({1, 2, 4, 8}) ? depth : 0;          // palette
    case 4: return depthIn({8, 16}) ? 2 * depth : 0;           // grey and alpha
    case 6: return depthIn({8, 16}) ? 4 * depth : 0;           // RGBA
    default: return 0;
    }
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bitsPerPixel = 0;
};

Header ReadHeader(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const auto refuse = [&](const std::string& why) {
        return Exception(name + ": not a readable PNG picture (" + why + ")");
    };
    if (!LooksLikePng(data, size))
        throw refuse("it does not start with the PNG signature");
    if (size < PngHeadBytes)
        throw Exception(name + ": the file ends inside the PNG header");
    if (BigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        throw refuse("the first chunk is not a 13-byte IHDR");
    if (Crc32(data + 12, 17) != BigEndian32(data + 29))
        throw refuse("the IHDR chunk's CRC is wrong");
    Header h;
    h.width = BigEndian32(data + 16);
    h.height = BigEndian32(data + 20);
    const unsigned depth = data[24];
    const unsigned colourType = data[25];
    if (h.width == 0 || h.height == 0)
        throw Exception(name + ": the PNG picture is empty");
    if (h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu)
        throw refuse("the size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is out of range");
    h.bitsPerPixel = BitsPerPixel(depth, colourType);
    if (h.bitsPerPixel == 0)
        throw refuse("bit depth " + std::to_string(depth) + " with colour type " + std::to_string(colourType));
    if (data[26] != 0 || data[27] != 0 || data[28] > 1)
        throw refuse("unknown compression, filter or interlace method");
    if (h.width > MaxSide || h.height > MaxSide || std::uint64_t{h.width} * h.height > MaxPixels)
        throw Exception(name + ": the PNG picture is too large (" + std::to_string(h.width) + " x " +
                        std::to_string(h.height) + "; at most 32768 a side and 64 Mi pixels)");
    return h;
}

// The bytes of all IDAT chunks, as far as the file holds them.
std::uint64_t CompressedBytes(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t total = 0;
    std::size_t at = 8;
    while (size - at >= 8) {
        const std::uint64_t length = BigEndian32(data + at);
        const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        const std::uint64_t held = std::min<std::uint64_t>(length, size - at - 8);
        if (idat)
            total += held;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0 || held < length || size - at - 8 - held < 4)
            break;
        at += static_cast<std::size_t>(8 + held + 4);
    }
    return total;
}

} // namespace

bool LooksLikePng(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

PngSize ReadPngSize(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const Header h = ReadHeader(data, size, name);
    return {static_cast<int>(h.width), static_cast<int>(h.height)};
}

PngPixels DecodePng(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const Header h = ReadHeader(data, size, name);
    // The filtered rows hold at least this many bytes; deflate cannot have
    // packed them into fewer compressed bytes than this allows.
    const std::uint64_t rawBytes = (std::uint64_t{h.width} * h.height * h.bitsPerPixel + 7) / 8;
    const std::uint64_t compressed = CompressedBytes(data, size);
    if (compressed * MaxDeflateRatio < rawBytes)
        throw Exception(name + ": the PNG picture is damaged: " + std::to_string(compressed) +
                        " bytes of compressed pixel data cannot hold " + std::to_string(h.width) + " x " +
                        std::to_string(h.height) + " pixels");

    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size))
        throw Exception(name + ": not a readable PNG picture (" + png.image.message + ")");
    // Bytes R, G, B, A in memory read as the value 0xAABBGGRR.
    png.image.format = std::endian::native == std::endian::little ? PNG_FORMAT_RGBA : PNG_FORMAT_ABGR;
    // 16-bit channels are sRGB like 8-bit ones: scaled down, not treated as
    // linear light. (A file that says its gamma differs is converted to sRGB.)
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    PngPixels out;
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    out.pixels.resize(std::size_t{h.width} * h.height);
    if (!png_image_finish_read(&png.image, nullptr, out.pixels.data(), 0, nullptr))
        throw Exception(name + ": the PNG picture is damaged (" + png.image.message + ")");
    return out;
}
