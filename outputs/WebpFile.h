#pragma once

#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"

#include <cstdint>
#include <vector>

// Encodes the transparent frames of a run (all of one size) as a lossless
// animated WebP, scaled by options.scale, timed and looped as `options` say.
// Every pixel keeps its opacity, and every pixel that is not fully
// transparent its colour, exactly. Throws Exception when
// there is no frame or the encoder fails.
std::vector<std::uint8_t> EncodeAnimatedWebp(const std::vector<RgbaImage>& frames, const AnimationOptions& options);
