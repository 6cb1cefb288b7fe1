#include "outputs/FrameOutputs.h"

#include "platform/AtomicFile.h"
#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "particles/Fixed.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int FrameMs = 100;

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Rgba Opaque(TColor c, std::uint8_t alpha) { return {RedOf(c), GreenOf(c), BlueOf(c), alpha}; }

} // namespace

RgbaImage RenderTransparentFrame(const Engine& engine)
{
    const std::int32_t imageWidth = engine.imageWidth;
    const std::int32_t imageHeight = engine.imageHeight;
    RgbaImage frame;
    frame.width = imageWidth;
    frame.height = imageHeight;
    frame.pixels.assign(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight), Rgba{});
    for (const Particle& p : engine.ParticlePool) {
        if (p.active == 0 || p.drawKind != 1)
            continue;
        const std::int32_t x = IntPart(p.x);
        const std::int32_t y = IntPart(p.y);
        if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight)
            continue;
        const std::int32_t L = IntPart(p.life);
        const auto alpha = static_cast<std::uint8_t>(std::clamp(32 * L, 0, 255));
        frame.at(x, y) = Opaque(p.baseColor, alpha);
    }
    return frame;
}

RgbaImage BitmapWithoutBackground(const Engine& engine)
{
    RgbaImage frame;
    frame.width = engine.imageWidth;
    frame.height = engine.imageHeight;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    const TCanvas& canvas = engine.workBitmap.Canvas();
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const TColor c = canvas.Pixels(x, y);
            frame.at(x, y) = c == engine.bgColor ? Rgba{} : Opaque(c, 255);
        }
    return frame;
}

FrameOutputs::FrameOutputs(OutputSet set, std::string basePath, FrameOrder order, SheetSettings sheet)
    : set_(set), basePath_(std::move(basePath)), order_(order), sheet_(std::move(sheet))
{
}

void FrameOutputs::WriteFrame(const Engine& engine, const std::string& bmpName)
{
    const int frame = frames_++;
    if (set_.bmp) {
        engine.workBitmap.SaveToFile(bmpName);
        written_.push_back({"bmp", bmpName});
    }
    if (set_.png || set_.sheet) {
        RgbaImage transparent = RenderTransparentFrame(engine);
        if (set_.png) {
            const std::string pngName = PngFrameFileName(basePath_, frame, order_);
            WriteFileAtomically(pngName, EncodePng(transparent));
            written_.push_back({"png", pngName});
        }
        if (set_.sheet)
            sheetFrames_.push_back(std::move(transparent));
    }
    if (set_.gif)
        gifFrames_.push_back(BitmapWithoutBackground(engine));
}

void FrameOutputs::Finish()
{
    if (set_.gif && !gifFrames_.empty()) {
        const std::string name = basePath_ + ".gif";
        WriteFileAtomically(name, EncodeAnimatedGif(gifFrames_, FrameMs / 10));
        written_.push_back({"gif", name});
    }
    if (set_.sheet && !sheetFrames_.empty()) {
        const std::string png = basePath_ + "_sheet.png";
        const std::string json = basePath_ + "_sheet.json";
        WriteFileAtomically(png, EncodePng(ComposeSheet(sheetFrames_)));
        const std::string text = SheetJson(sheet_, static_cast<int>(sheetFrames_.size()), sheetFrames_.front().width,
                                           sheetFrames_.front().height, FileNameOf(png), FrameMs);
        WriteFileAtomically(json, std::vector<std::uint8_t>(text.begin(), text.end()));
        written_.push_back({"sheet", png});
        written_.push_back({"sheet", json});
    }
    gifFrames_.clear();
    sheetFrames_.clear();
}
