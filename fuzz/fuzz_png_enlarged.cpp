// libFuzzer target for the writer of enlarged PNG frames: a small picture of
// any pixels, enlarged any number of times from 1 to 40 and written as the
// frames are (the rows in runs of equal rows), decodes to exactly the
// enlarged picture. Above all it drives the encoder's own deflate stream,
// which enlarged frames take from 8 times up and wherever their repeats lie
// beyond zlib's reach.
//
// The bytes: width and height (1-16), scale, the number of distinct pixel
// values (up to 256 a palette, more RGBA), then the values and, two bytes
// each, the pixels' indices among them; bytes past the end read as zeros.
#include "image/PngReader.h"
#include "outputs/PngFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    const int width = 1 + next() % 16;
    const int height = 1 + next() % 16;
    const int scale = 1 + next() % 40;
    const int values = 1 + (next() * 2) % 300;

    std::vector<Rgba> palette(static_cast<std::size_t>(values));
    for (Rgba& p : palette)
        p = Rgba{next(), next(), next(), next()};
    RgbaImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (Rgba& p : picture.pixels)
        p = palette[(static_cast<std::size_t>(next()) << 8 | next()) % palette.size()];

    const int bigWidth = width * scale;
    const int bigHeight = height * scale;
    const std::vector<std::uint8_t> png = EncodePng(
        bigWidth, bigHeight,
        [&](int y, Rgba* row) {
            for (int x = 0; x < bigWidth; ++x)
                row[x] = picture.at(x / scale, y / scale);
        },
        scale);

    const PngPixels decoded = DecodePng(png.data(), png.size(), "enlarged.png");
    if (decoded.width != bigWidth || decoded.height != bigHeight)
        std::abort();
    for (int y = 0; y < bigHeight; ++y)
        for (int x = 0; x < bigWidth; ++x) {
            const Rgba p = picture.at(x / scale, y / scale);
            const std::uint32_t value = static_cast<std::uint32_t>(p.r) | static_cast<std::uint32_t>(p.g) << 8 |
                                        static_cast<std::uint32_t>(p.b) << 16 | static_cast<std::uint32_t>(p.a) << 24;
            if (decoded.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bigWidth) +
                               static_cast<std::size_t>(x)] != value)
                std::abort();
        }
    return 0;
}
