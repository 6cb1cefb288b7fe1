/*
 * Parses a GIF alpha choice, gives each frame its duration and enlarges pictures by whole factors
 * without blending. Enlarging yields the same pixels in two forms: a whole new picture, or one
 * output row in the caller's buffer.
 */
#include "outputs/AnimationOptions.h"

#include "platform/HexText.h"

#include <algorithm>
#include <cstdint>

std::optional<GifAlpha> GifAlphaOfWord(std::string_view word)
{
    for (const GifAlphaRow& row : GifAlphaRows)
        if (word == row.word)
            return row.alpha;
    return std::nullopt;
}

std::optional<AnimationOptions> ParseGifAlpha(std::string_view text, AnimationOptions options)
{
    const std::string_view word = text.substr(0, text.find(':'));
    const std::optional<GifAlpha> alpha = GifAlphaOfWord(word);
    // The rest of the text, colon included, must be exactly as long as the row's argument, so a
    // missing or surplus argument is refused.
    if (!alpha || text.size() - word.size() != std::string_view(RowOf(*alpha).argument).size())
        return std::nullopt;
    options.gifAlpha = *alpha;
    if (*alpha != GifAlpha::Matte)
        return options;
    // ":" and six digits, red, green, blue.
    const std::optional<std::uint32_t> rgb = HexValue(text.substr(word.size() + 1));
    if (!rgb)
        return std::nullopt;
    // For 0xFF8000 the shifts 16, 8 and 0 give 255, 128 and 0.
    const auto channel = [&](int shift) { return static_cast<std::uint8_t>(*rgb >> shift & 0xFF); };
    options.matte = Rgba{channel(16), channel(8), channel(0), 255};
    return options;
}

std::vector<int> FrameDurationsMs(const AnimationOptions& options, int frames)
{
    std::vector<int> durations(static_cast<std::size_t>(std::max(frames, 0)), options.delayMs);
    // No frames, or a negative count, gives an empty list, which has no last element to lengthen.
    if (!durations.empty())
        durations.back() += options.holdLastMs;
    return durations;
}

RgbaImage ScaledUp(const RgbaImage& image, int factor)
{
    if (factor <= 1)
        return image;
    RgbaImage out;
    out.width = image.width * factor;
    out.height = image.height * factor;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < image.height; ++y) {
        Rgba* first = &out.at(0, y * factor);
        const Rgba* from = &image.at(0, y);
        for (int x = 0; x < image.width; ++x)
            std::fill_n(first + static_cast<std::ptrdiff_t>(x) * factor, factor, from[x]);
        // The first output row is already widened, so the other factor - 1 rows are plain copies
        // of it.
        for (int copy = 1; copy < factor; ++copy)
            std::copy_n(first, out.width, &out.at(0, y * factor + copy));
    }
    return out;
}

// `y` counts enlarged rows: with factor 3, row 7 comes from source row 2. `factor` must be at
// least 1, and `row` must have room for width * factor pixels.
void ScaledRow(const RgbaImage& image, int factor, int y, Rgba* row)
{
    const Rgba* from = &image.at(0, y / factor);
    for (int x = 0; x < image.width; ++x)
        std::fill_n(row + static_cast<std::ptrdiff_t>(x) * factor, factor, from[x]);
}
