#pragma once

#include "platform/Bitmap.h"

#include <optional>
#include <string>

// What loading a picture found besides its pixels.
struct PictureInfo {
    bool isPng = false;
    // The colour that every fully transparent pixel of a PNG was given: the
    // picture's background. Empty when the picture has no transparency.
    std::optional<TColor> transparentKey;
};

// Reads a BMP or a PNG picture, told apart by their signatures, into
// `bitmap`. A PNG becomes a 24-bit picture; its fully transparent pixels all
// get one key colour that no other pixel has. Throws Exception naming the
// file and the fault; `bitmap` is unchanged then.
PictureInfo LoadPictureFile(TBitmap& bitmap, const std::string& path);

// The key colour for a picture whose fully transparent pixels carry the
// colours `hidden` and whose other pixels use `visible` (each a set of
// 0x00BBGGRR values): the colour the transparent pixels carry when they all
// carry one and no other pixel has it; else the first colour, magenta
// (0xFF00FF) first and then 0x000000 upward, that no visible pixel has.
TColor ChooseTransparentKey(const std::vector<TColor>& hidden, const std::vector<TColor>& visible);
