#pragma once

#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"
#include "outputs/FrameNames.h"
#include "outputs/FrameStore.h"
#include "outputs/OutputKinds.h"
#include "outputs/SpriteSheet.h"
#include "particles/Engine.h"

#include <optional>
#include <string>
#include <vector>

// The frame as the transparent outputs show it: background pixels fully
// transparent, each drawn particle in its picture colour with opacity
// min(255, 32 x L), L the integer part of its life, the highest slot winning
// a shared pixel as in the BMP frame.
RgbaImage RenderTransparentFrame(const Engine& engine);

// A file that a run wrote, and which output it belongs to: the output's word
// in OutputKinds ("bmp", "png", "gif", "webp", "sheet" for the sheet's
// picture and data).
struct WrittenFile {
    std::string kind;
    std::string path;
    friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
};

// The frame drawn just now, as the series writers of OutputKinds take it.
struct FrameToWrite {
    const Engine& engine;  // workBitmap and the pool as drawn
    const AnimationOptions& animation;
    // The frame as the transparent outputs show it, made on first use.
    const RgbaImage& Transparent() const;
    mutable std::optional<RgbaImage> transparent;
};

// The kept frames of a run, as the whole-run writers of OutputKinds take them.
struct RunToWrite {
    const FrameStore& frames;  // the transparent frames, unscaled; never empty
    const AnimationOptions& animation;
    const SheetSettings& sheet;
};

// Writes the frames of one run in the chosen forms: the series file by file
// as each frame is shown, the GIF, the WebP and the sheet at the end, all
// but the BMP series made from the transparent frames as `animation` says.
// Every file is written atomically.
class FrameOutputs {
public:
    // `basePath` names every file (FrameNames); `animation` scales and times
    // the PNG frames, GIF, WebP and sheet; `order` numbers both series;
    // `sheet` says what the sheet's data file names and tags.
    FrameOutputs(OutputSet set, std::string basePath, AnimationOptions animation = {},
                 FrameOrder order = FrameOrder::Ascending, SheetSettings sheet = {});

    // Writes the frame drawn just now (the engine's workBitmap and pool as
    // drawn) as the next frame: 0, 1, ... in the order the run shows them.
    void WriteFrame(const Engine& engine);
    // Writes the GIF, the WebP and the sheet of the frames so far; nothing
    // when the run showed no frame.
    void Finish();

    // Every file written so far, in order.
    const std::vector<WrittenFile>& Written() const { return written_; }

private:
    OutputSet set_;
    std::string basePath_;
    AnimationOptions animation_;
    FrameOrder order_;
    SheetSettings sheet_;
    int frameCount_ = 0;
    FrameStore frames_;  // the transparent frames, unscaled, for the GIF, WebP and sheet
    std::vector<WrittenFile> written_;
};
