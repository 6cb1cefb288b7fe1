#pragma once

#include "image/Rgba.h"
#include "particles/Limits.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

// How a GIF shows the fading opacity of the transparent frames, whose pixels
// a GIF can only show fully opaque or fully transparent.
enum class GifAlpha {
    Dither,     // ordered 4 x 4 dither of the opacity: a fading particle thins out
    Threshold,  // opaque where the opacity is at least 128
    Matte,      // no transparency: every pixel over one solid colour
};

// Each GIF alpha rule by the word that the renderer and the page name it, in
// the order of GifAlpha. The renderer writes a matte as "matte:RRGGBB" (its
// colour in six hexadecimal digits); the page's matte is over black.
struct GifAlphaRow {
    GifAlpha alpha;
    const char* word;      // "dither"
    const char* argument;  // what follows the word on the command line: ":RRGGBB" for the matte's colour
    const char* help;      // what it does, in a few words
};
inline constexpr GifAlphaRow GifAlphaRows[] = {
    {GifAlpha::Dither, "dither", "", "an ordered 4x4 dither of the opacity"},
    {GifAlpha::Threshold, "threshold", "", "opaque from opacity 128 up"},
    {GifAlpha::Matte, "matte", ":RRGGBB", "no transparency: over that colour"},
};
static_assert(std::size(GifAlphaRows) == 3 && GifAlphaRows[0].alpha == GifAlpha::Dither &&
                  GifAlphaRows[1].alpha == GifAlpha::Threshold && GifAlphaRows[2].alpha == GifAlpha::Matte,
              "one row per GifAlpha, in its order");

// The row of `alpha`.
constexpr const GifAlphaRow& RowOf(GifAlpha alpha)
{
    return GifAlphaRows[static_cast<std::size_t>(alpha)];
}

// The rule whose word is `word` ("matte" alone, without a colour); nothing
// for any other text.
std::optional<GifAlpha> GifAlphaOfWord(std::string_view word);

// How the shared animations (PNG frames, GIF, WebP, sprite sheet) are made
// from the run's transparent frames. The BMP series never reads it.
struct AnimationOptions {
    static constexpr int MinScale = 1;
    static constexpr int MaxScale = 16;
    static constexpr int MinDelayMs = 10;
    static constexpr int MaxDelayMs = 60000;
    static constexpr int MaxHoldLastMs = 60000;
    static constexpr int MaxLoop = 65535;

    int scale = 1;              // each picture pixel becomes scale x scale pixels
    int delayMs = FramePaceMs;  // the time of every frame, as the window paces them
    int holdLastMs = 0;         // the last frame stays this much longer
    int loop = 0;               // times the animation plays; 0 forever
    GifAlpha gifAlpha = GifAlpha::Dither;
    Rgba matte{0, 0, 0, 255};  // the colour under a Matte GIF

    friend bool operator==(const AnimationOptions&, const AnimationOptions&) = default;
};

// `options` with the GIF alpha rule that `text` names on the command line:
// "dither", "threshold" or "matte:RRGGBB" (six hexadecimal digits in either
// case, the matte's colour). Nothing for any other text.
std::optional<AnimationOptions> ParseGifAlpha(std::string_view text, AnimationOptions options);

// The time of each of `frames` frames in milliseconds: delayMs, the last one
// holdLastMs longer.
std::vector<int> FrameDurationsMs(const AnimationOptions& options, int frames);

// `image` with each pixel made a factor x factor block.
RgbaImage ScaledUp(const RgbaImage& image, int factor);

// Row `y` of ScaledUp(image, factor), `image.width * factor` pixels, made
// into `row` without the whole scaled picture.
void ScaledRow(const RgbaImage& image, int factor, int y, Rgba* row);
