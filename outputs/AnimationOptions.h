#pragma once

#include "image/Rgba.h"
#include "particles/Limits.h"

#include <vector>

// How a GIF shows the fading opacity of the transparent frames, whose pixels
// a GIF can only show fully opaque or fully transparent.
enum class GifAlpha {
    Dither,     // ordered 4 x 4 dither of the opacity: a fading particle thins out
    Threshold,  // opaque where the opacity is at least 128
    Matte,      // no transparency: every pixel over one solid colour
};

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

// The time of each of `frames` frames in milliseconds: delayMs, the last one
// holdLastMs longer.
std::vector<int> FrameDurationsMs(const AnimationOptions& options, int frames);

// `image` with each pixel made a factor x factor block.
RgbaImage ScaledUp(const RgbaImage& image, int factor);

// Row `y` of ScaledUp(image, factor), `image.width * factor` pixels, made
// into `row` without the whole scaled picture.
void ScaledRow(const RgbaImage& image, int factor, int y, Rgba* row);
