#pragma once

#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"
#include "outputs/FrameNames.h"
#include "outputs/FrameStore.h"
#include "outputs/OutputKinds.h"
#include "outputs/SpriteSheet.h"
#include "particles/Engine.h"
#include "platform/Exception.h"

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
    BmpBuffer& bmp;  // the BMP frames' bytes, kept from frame to frame
    // The frame as the transparent outputs show it, made on first use.
    const RgbaImage& Transparent() const;
    mutable std::optional<RgbaImage> transparent;
};

// What the whole-run files of a run are made of, known before the frames
// are: as the checks of OutputKinds take it.
struct RunShape {
    int frames = 0;  // at least 1
    int width = 0;   // each frame's size in picture pixels, unscaled
    int height = 0;
    const AnimationOptions& animation;
    const SheetSettings& sheet;
};

// The kept frames of a run, as the whole-run writers of OutputKinds take them.
struct RunToWrite {
    const FrameStore& frames;  // the transparent frames, unscaled; never empty
    const AnimationOptions& animation;
    const SheetSettings& sheet;
    RunShape Shape() const { return {frames.Count(), frames.Width(), frames.Height(), animation, sheet}; }
};

// One output that could not be made: its word in OutputKinds, and why,
// starting with the file that could not be written ("face_sheet.png: the
// sheet of ...").
struct OutputFailure {
    std::string kind;
    std::string error;
    friend bool operator==(const OutputFailure&, const OutputFailure&) = default;
};

// The errors of `failures`, one after another, parted by "; ".
std::string ErrorsOf(const std::vector<OutputFailure>& failures);

// The outputs that could not be made, each on its own; what() is their
// errors (ErrorsOf), then `after` when given ("nothing was written").
class OutputsFailed : public Exception {
public:
    explicit OutputsFailed(std::vector<OutputFailure> failures, const std::string& after = {});
    const std::vector<OutputFailure>& Failures() const { return failures_; }

private:
    std::vector<OutputFailure> failures_;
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

    // The whole-run outputs that a run of `frames` frames of `width` x
    // `height` picture pixels could not make, whatever the frames hold;
    // empty when it shows no frame or every one fits.
    std::vector<OutputFailure> Check(int frames, int width, int height) const;
    // True when a chosen whole-run output has a check, which needs the
    // number of frames.
    bool NeedsFrameCount() const;

    // Writes the frame drawn just now (the engine's workBitmap and pool as
    // drawn) as the next frame: 0, 1, ... in the order the run shows them.
    // A fault throws OutputsFailed naming the series.
    void WriteFrame(const Engine& engine);
    // Writes the GIF, the WebP and the sheet of the frames so far, in that
    // order, each on its own: one that fails is named and the others are
    // still written; then throws OutputsFailed when any failed. Nothing when
    // the run showed no frame.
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
    BmpBuffer bmp_;
    std::vector<WrittenFile> written_;
};
