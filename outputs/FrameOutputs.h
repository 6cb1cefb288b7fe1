#pragma once

#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"
#include "outputs/SpriteSheet.h"
#include "particles/Engine.h"
#include "runloop/RunLoop.h"

#include <string>
#include <vector>

// The forms in which a run's frames are written.
struct OutputSet {
    bool bmp = true;     // the numbered BMP series
    bool png = false;    // a numbered transparent PNG series, BASE_000.png ... in decimal
    bool gif = false;    // one animated GIF, BASE.gif
    bool sheet = false;  // one sprite sheet, BASE_sheet.png and BASE_sheet.json
    bool webp = false;   // one animated WebP, BASE.webp

    bool Any() const { return bmp || png || gif || sheet || webp; }
    friend bool operator==(const OutputSet&, const OutputSet&) = default;
};

// The frame as the transparent outputs show it: background pixels fully
// transparent, each drawn particle in its picture colour with opacity
// min(255, 32 x L), L the integer part of its life, the highest slot winning
// a shared pixel as in the BMP frame.
RgbaImage RenderTransparentFrame(const Engine& engine);

// A file that a run wrote, and which output it belongs to: "bmp" and "png"
// for the numbered series, "gif", "webp", "sheet" for the sheet's picture and data.
struct WrittenFile {
    std::string kind;
    std::string path;
    friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
};

// Writes the frames of one run in the chosen forms: the series file by file
// as each frame is shown, the GIF, the WebP and the sheet at the end, all
// but the BMP series made from the transparent frames as `animation` says.
// Every file is written atomically.
class FrameOutputs {
public:
    // `animation` scales and times the PNG frames, GIF, WebP and sheet;
    // `order` numbers the PNG series as the run loop numbers the BMP series;
    // `sheet` says what the sheet's data file names and tags.
    FrameOutputs(OutputSet set, std::string basePath, AnimationOptions animation = {},
                 FrameOrder order = FrameOrder::Ascending, SheetSettings sheet = {});

    // Writes the frame drawn just now (the engine's workBitmap and pool as
    // drawn); `bmpName` is the frame's BMP file name. Frames come in the
    // order the run writes them.
    void WriteFrame(const Engine& engine, const std::string& bmpName);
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
    std::vector<RgbaImage> frames_;  // the transparent frames, unscaled, for the GIF, WebP and sheet
    std::vector<WrittenFile> written_;
};
