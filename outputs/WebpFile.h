#pragma once

#include "outputs/AnimationOptions.h"
#include "outputs/FrameStore.h"

#include <cstdint>
#include <vector>

// Encodes the transparent frames of a run as a lossless animated WebP, one
// frame made whole at a time, scaled by options.scale, timed and looped as `options` say.
// Every pixel keeps its opacity, and every pixel that is not fully
// transparent its colour, exactly. Throws Exception when
// there is no frame or the encoder fails.
std::vector<std::uint8_t> EncodeAnimatedWebp(const FrameStore& frames, const AnimationOptions& options);
