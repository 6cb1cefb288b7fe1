#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <vector>

// Encodes frames of equal size as an animated GIF that loops forever, each
// frame shown for `delayCs` hundredths of a second. Pixels with alpha 0 are
// transparent; the others are taken opaque. The colours are kept exactly when
// all frames together use at most 255 (one global palette) or each frame
// does (a local palette per frame); only otherwise are they reduced by
// giflib's median-cut quantiser. Throws Exception when there is no frame.
std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<RgbaImage>& frames, int delayCs);
