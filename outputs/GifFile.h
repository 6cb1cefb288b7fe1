#pragma once

#include "outputs/AnimationOptions.h"
#include "outputs/FrameStore.h"

#include <cstdint>
#include <vector>

// Encodes the transparent frames of a run as an animated GIF, one frame
// made whole at a time, scaled by options.scale, timed and looped as `options` say. The
// opacity becomes opaque-or-transparent by options.gifAlpha; an opaque pixel
// of a Dither or Threshold GIF keeps its colour.
//
// The colours are kept exactly when the whole run uses at most 255 of them
// (one global palette, the 256th entry being the transparent one); else one
// palette for the run is made by ReducedPalette and every pixel shows the
// entry nearest its colour; a Matte GIF's matte colour is always one of
// them, exactly. A frame that shows what the one before shows adds its time
// to it.
// Each frame after the first stores only the rectangle that changed,
// unchanged pixels transparent where that packs smaller, with the disposal
// of the frame before it chosen to make the change smallest.
// Throws Exception when there is no frame.
std::vector<std::uint8_t> EncodeAnimatedGif(const FrameStore& frames, const AnimationOptions& options);
