/*
 * Checks a picture's sides first, then its pixel count, and words the first cap exceeded as a
 * message fragment.
 */
#include "platform/DecoderCaps.h"

#include "platform/InputFile.h"

std::string DecoderCaps::Refusal(std::int64_t width, std::int64_t height) const
{
    const std::string size = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > maxSide || height > maxSide)
        return size + ", over the " + std::to_string(maxSide) + " pixels a side that can be loaded";
    // Both sides are at most maxSide here, so the product cannot overflow.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels)
        return size + ", over the " + ByteCountText(maxPixels * 4) + " of pixels that can be loaded";
    // A picture exactly at a cap passes: 32768 x 2048 is 67108864 pixels, the default maxPixels.
    return {};
}
