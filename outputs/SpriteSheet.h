#pragma once

#include "image/Rgba.h"
#include "outputs/FrameStore.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest side of a sheet: the texture limit common to GPUs and engines.
inline constexpr int MaxSheetSide = 8192;
inline constexpr int MaxSheetPadding = 64;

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
    int padding = 0;               // transparent pixels between the frames and around the sheet
    bool extrude = false;          // each frame's edge pixels repeated once around it, against bleeding
};

// Where the frames lie on the sheet: in rows, left to right, top down, in
// cells of the frame (and its extruded edge) with `padding` between them and
// around them, as many columns as make the sheet nearest to square.
struct SheetPlan {
    int frameCount = 0;
    int frameWidth = 0;  // as written, scaled
    int frameHeight = 0;
    int padding = 0;
    int extrude = 0;  // 1 when the edges are repeated
    int columns = 1;
    int rows = 1;
    int width = 0;  // the sheet's size
    int height = 0;

    // The top left corner of frame `i` itself, inside its extruded edge.
    int FrameX(int i) const { return padding + (i % columns) * (frameWidth + 2 * extrude + padding) + extrude; }
    int FrameY(int i) const { return padding + (i / columns) * (frameHeight + 2 * extrude + padding) + extrude; }
};

// The plan for `frameCount` frames of `frameWidth` x `frameHeight` picture
// pixels each made `scale` x `scale`, never wider or higher than
// MaxSheetSide. Throws Exception when they cannot fit, naming the largest
// scale at which they would.
SheetPlan PlanSheet(int frameCount, int frameWidth, int frameHeight, int scale, const SheetSettings& settings);

// Fills `row` with row `y` of the sheet of `frames` (unscaled) laid out by
// `plan` at `scale`: padding transparent, an extruded edge the frame's
// nearest pixel.
void SheetRow(const FrameStore& frames, const SheetPlan& plan, int scale, int y, Rgba* row);

// The whole sheet of `frames` as `settings` lay them out, unscaled.
RgbaImage ComposeSheet(const std::vector<RgbaImage>& frames, const SheetSettings& settings = {});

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
// `frameWidth` x `frameHeight` (as written, scaled) lie as PlanSheet lays them
// at scale 1 with the settings' padding and extrusion; `imageName` is
// the sheet's file name. Every frame lasts `durationMs`, the last one
// `holdLastMs` longer; `scale` is what meta.scale says.
std::string SheetJson(const SheetSettings& settings, int frameCount, int frameWidth, int frameHeight,
                      const std::string& imageName, int durationMs, int holdLastMs = 0, int scale = 1);
