#pragma once

#include "image/PictureFile.h"
#include "particles/Limits.h"
#include "platform/Bitmap.h"

#include <cstdint>
#include <string>

// Pixels in the width x height area whose colour value differs from
// `background`, row by row; always the exact count, never cut off at the limit.
std::int32_t CountForeground(const Bitmap& picture, std::int32_t width, std::int32_t height, TColor background);

// What the analysis decides and shows.
struct RunVerdict {
    bool widthTooLarge = false;    // Label_x red
    bool heightTooLarge = false;   // Label_y red
    bool countOutOfRange = false;  // Label_Pixcnt red: 0 or over the limit
    bool runEnabled = false;

    friend bool operator==(const RunVerdict&, const RunVerdict&) = default;
};

// The Run rule. Load and a press on the picture apply the same rule: a picture
// over the size limit never runs, whatever the count.
RunVerdict JudgeRun(std::int32_t width, std::int32_t height, std::int32_t count);

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where a freshly loaded picture's background is taken from: the first fully
// transparent pixel of a PNG (they all carry its key colour), else the
// bottom-right pixel.
PixelPoint DefaultBackgroundPixel(const Bitmap& picture, const PictureInfo& info);

// What Load, a press on the picture and the renderer all learn of a picture
// once its background pixel is chosen.
struct PictureAnalysis {
    TColor bgColor = 0;
    std::int32_t count = 0;  // foreground pixels
    RunVerdict verdict;
};

// The background colour is the colour of pixel `chosen` (which must lie in the
// picture); the count and the verdict follow from it.
PictureAnalysis AnalysePicture(const Bitmap& picture, PixelPoint chosen);

// Why a picture of this size may not run ("it is 200x100 pixels, larger
// than 192x192"); empty when its size allows a run.
std::string SizeReason(std::int32_t width, std::int32_t height);

// Why a picture may not run, in words ("it is 200x100 pixels, larger than
// 192x192"); empty when it may.
std::string MayNotRunReason(const Bitmap& picture, const PictureAnalysis& analysis);

// "#RRGGBB", as colours are written for people.
std::string ColorText(TColor color);
