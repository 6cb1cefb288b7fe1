/*
 * Turns a loaded picture into a decision on whether it may run, and into the words that explain a
 * refusal. A background pixel is chosen first, its colour decides which pixels count as
 * foreground, and that count and the picture's size give the verdict. The message functions read
 * the stored verdict and count instead of counting again, so an analysis must be paired with the
 * picture it came from. Nothing here changes the picture or keeps state between calls.
 */
#include "image/Analysis.h"

#include "platform/HexText.h"

#include <algorithm>
#include <cstddef>

std::int32_t CountForeground(const Bitmap& picture, std::int32_t width, std::int32_t height, TColor background)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The part of the area inside the bitmap, row by row from its pixels; a
    // pixel outside reads as clInvalid.
    const std::int32_t insideWidth = std::min(width, picture.Width());
    const std::int32_t insideHeight = std::min(height, picture.Height());
    const TColor* const pixels = picture.Pixels().data();
    // Rows are the full picture width apart, even when the counted area is narrower.
    const auto stride = static_cast<std::size_t>(picture.Width());
    // Counts only the inside part at first. With 3 differing pixels in a 4x4 bitmap and a 10x10
    // area, the result is 3 + 100 - 16 = 87.
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < insideHeight; ++y) {
        const TColor* const row = pixels + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < insideWidth; ++x)
            count += row[x] != background ? 1 : 0;
    }
    // Counted in 64 bits: the area beyond may hold more pixels than 32 bits
    // count where the total, less the background inside, still fits.
    if (background != clInvalid)
        return static_cast<std::int32_t>(count + std::int64_t{width} * height -
                                         std::int64_t{insideWidth} * insideHeight);
    // Here the background is clInvalid itself, which pixels outside the bitmap equal, so they add
    // nothing.
    return count;
}

RunVerdict JudgeRun(std::int32_t width, std::int32_t height, std::int32_t count)
{
    RunVerdict v;
    v.widthTooLarge = width > MaxImageSide;
    v.heightTooLarge = height > MaxImageSide;
    // Exactly MaxForegroundPixels still passes.
    v.countOutOfRange = count == 0 || count > MaxForegroundPixels;
    v.runEnabled = !v.widthTooLarge && !v.heightTooLarge && !v.countOutOfRange;
    return v;
}

PixelPoint DefaultBackgroundPixel(const Bitmap& picture, const PictureInfo& info)
{
    if (info.transparentKey) {
        const std::vector<TColor>& pixels = picture.Pixels();
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] == *info.transparentKey) {
                const auto width = static_cast<std::size_t>(picture.Width());
                // Pixels lie row by row: index 7 in a picture 5 wide is x 2, y 1.
                return {static_cast<std::int32_t>(i % width), static_cast<std::int32_t>(i / width)};
            }
    }
    return {picture.Width() - 1, picture.Height() - 1};
}

PictureAnalysis AnalysePicture(const Bitmap& picture, PixelPoint chosen)
{
    PictureAnalysis analysis;
    analysis.bgColor = picture.Canvas().Pixels(chosen.x, chosen.y);
    // The area is the whole picture, so no outside pixels enter this count.
    analysis.count = CountForeground(picture, picture.Width(), picture.Height(), analysis.bgColor);
    analysis.verdict = JudgeRun(picture.Width(), picture.Height(), analysis.count);
    return analysis;
}

std::string SizeReason(std::int32_t width, std::int32_t height)
{
    if (width <= MaxImageSide && height <= MaxImageSide)
        return {};
    return LargerThan(width, height, MaxImageSide);
}

std::string MayNotRunReason(const Bitmap& picture, const PictureAnalysis& analysis)
{
    const RunVerdict& v = analysis.verdict;
    std::string why;
    if (v.widthTooLarge || v.heightTooLarge)
        why = SizeReason(picture.Width(), picture.Height());
    // Both reasons can hold at once; the size then comes first and ", and " joins them.
    if (v.countOutOfRange)
        why += std::string(why.empty() ? "" : ", and ") + "it has " + std::to_string(analysis.count) +
               " foreground pixels against the background " + ColorText(analysis.bgColor) + ", and a run needs 1 to " +
               std::to_string(MaxForegroundPixels);
    return why;
}

std::string ColorText(TColor color)
{
    std::string text(1, '#');
    // Red is a TColor's lowest byte, so the channels are written one by one: 0x0000FF becomes
    // #FF0000.
    for (const std::uint8_t channel : {RedOf(color), GreenOf(color), BlueOf(color)})
        text += HexText(channel, 2);
    return text;
}
