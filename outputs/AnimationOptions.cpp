#include "outputs/AnimationOptions.h"

#include <algorithm>

std::vector<int> FrameDurationsMs(const AnimationOptions& options, int frames)
{
    std::vector<int> durations(static_cast<std::size_t>(std::max(frames, 0)), options.delayMs);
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
        for (int copy = 1; copy < factor; ++copy)
            std::copy_n(first, out.width, &out.at(0, y * factor + copy));
    }
    return out;
}

void ScaledRow(const RgbaImage& image, int factor, int y, Rgba* row)
{
    const Rgba* from = &image.at(0, y / factor);
    for (int x = 0; x < image.width; ++x)
        std::fill_n(row + static_cast<std::ptrdiff_t>(x) * factor, factor, from[x]);
}
