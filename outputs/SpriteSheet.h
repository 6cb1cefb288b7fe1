#pragma once

#include "image/Rgba.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SheetColumns = 16;

// Lays frames of equal size left to right in rows of at most 16, unscaled.
RgbaImage ComposeSheet(const std::vector<RgbaImage>& frames);

// How the sheet's data file lists its frames.
enum class SheetLayout {
    Hash,   // "frames" is an object keyed by the frame names (Aseprite's default)
    Array,  // "frames" is a list, each entry naming itself in "filename"
};

// What the sheet's data file says beyond the frames' places.
struct SheetSettings {
    // The frame names: "{title}", "{frame}" and "{extension}" are replaced.
    // "{frame}" alone, the default, is what Phaser's Aseprite import looks
    // the frames up by.
    std::string frameName = "{frame}";
    SheetLayout layout = SheetLayout::Hash;
    std::string tag = "ponyaran";  // the one frame tag and animation, named after the effect
    std::string title;             // the picture's file name less its extension
    std::string extension;         // the picture's extension, without the dot
};

// Empty when `format` makes a unique name for every frame: it holds
// "{frame}" and no other brace than those of "{title}", "{frame}" and
// "{extension}"; else what is wrong with it.
std::string FrameNameProblem(const std::string& format);

// The name of frame `frame` (0, 1, ... in sheet order) under `settings`.
std::string SheetFrameName(const SheetSettings& settings, int frame);

// The sheet's data file in the JSON layout that Aseprite exports: "frames"
// with each frame's rectangle and "duration"; "meta" with "image", "size",
// "scale", one frame tag over every frame named `settings.tag`, and empty
// "layers" and "slices"; and a top-level "animations" object mapping the tag
// to the frame names in order, as PixiJS reads it. `frameCount` frames of
// `frameWidth` x `frameHeight` lie as ComposeSheet lays them; `imageName` is
// the sheet's file name. Every frame lasts `durationMs`, the last one
// `holdLastMs` longer; `scale` is what meta.scale says.
std::string SheetJson(const SheetSettings& settings, int frameCount, int frameWidth, int frameHeight,
                      const std::string& imageName, int durationMs, int holdLastMs = 0, int scale = 1);
