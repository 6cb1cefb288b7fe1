#pragma once

#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"
#include "particles/Engine.h"

#include <string>
#include <vector>

// The forms in which a run's frames are written.
struct OutputSet {
    bool bmp = true;     // the numbered BMP series
    bool png = false;    // a numbered transparent PNG series with the same numbers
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

// Writes the frames of one run in the chosen forms: the series file by file
// as each frame is shown, the GIF, the WebP and the sheet at the end, all
// but the BMP series made from the transparent frames as `animation` says.
// Every file is written atomically.
class FrameOutputs {
public:
    FrameOutputs(OutputSet set, std::string basePath, AnimationOptions animation = {});

    // Writes the frame drawn just now (the engine's workBitmap and pool as
    // drawn); `bmpName` is the frame's BMP file name.
    void WriteFrame(const Engine& engine, const std::string& bmpName);
    // Writes the GIF, the WebP and the sheet of the frames so far; nothing
    // when the run showed no frame.
    void Finish();

    // Every file written so far, in order.
    const std::vector<std::string>& Written() const { return written_; }

private:
    OutputSet set_;
    std::string basePath_;
    AnimationOptions animation_;
    std::vector<RgbaImage> frames_;  // the transparent frames, unscaled, for the GIF, WebP and sheet
    std::vector<std::string> frameNames_;
    std::vector<std::string> written_;
};

// The name of a frame file in another form: `bmpName` with ".bmp" replaced.
std::string WithExtension(const std::string& bmpName, const std::string& extension);
