#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SheetColumns = 16;

// Lays frames of equal size left to right in rows of at most 16, unscaled.
RgbaImage ComposeSheet(const std::vector<RgbaImage>& frames);

// The sheet's data file in the JSON layout that Aseprite exports (an array
// of "frames", each with its "frame" rectangle and "duration", and "meta"
// with "image", "size" and "format"), so engines import it as theirs.
// `frameNames` name the frames; `imageName` is the sheet's file name. Every
// frame lasts `durationMs`, the last one `holdLastMs` longer.
std::string SheetJson(const std::vector<std::string>& frameNames, int frameWidth, int frameHeight,
                      const std::string& imageName, int durationMs, int holdLastMs = 0);
