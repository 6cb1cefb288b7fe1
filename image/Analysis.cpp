#include "image/Analysis.h"

std::int32_t CountForeground(const TBitmap& picture, std::int32_t width, std::int32_t height, TColor background)
{
    const TCanvas& canvas = picture.Canvas();
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (canvas.Pixels(x, y) != background)
                ++count;
    return count;
}

RunVerdict JudgeRun(std::int32_t width, std::int32_t height, std::int32_t count)
{
    RunVerdict v;
    v.widthTooLarge = width > MaxImageSide;
    v.heightTooLarge = height > MaxImageSide;
    v.countOutOfRange = count == 0 || count > MaxForegroundPixels;
    v.runEnabled = !v.widthTooLarge && !v.heightTooLarge && !v.countOutOfRange;
    return v;
}

std::string FrameBasePathOf(const std::string& fileName)
{
    // Walk back over four characters; continuation bytes (10xxxxxx) belong to
    // the character that starts before them.
    std::size_t end = fileName.size();
    for (int dropped = 0; dropped < 4 && end > 0; ++dropped) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(fileName[end]) & 0xC0) == 0x80)
            --end;
    }
    return fileName.substr(0, end);
}
