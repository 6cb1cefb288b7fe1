#include "outputs/FrameOutputs.h"

#include "image/ImageState.h"
#include "platform/AtomicFile.h"
#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "particles/Fixed.h"
#include "particles/Particle.h"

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

OutputSet ParseOutputSet(const std::string& list)
{
    OutputSet set{false, false, false, false};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item == "bmp")
            set.bmp = true;
        else if (item == "png")
            set.png = true;
        else if (item == "gif")
            set.gif = true;
        else if (item == "sheet")
            set.sheet = true;
        else if (item.empty())
            throw std::invalid_argument("an empty entry in '" + list + "' (bmp, png, gif, sheet)");
        else
            throw std::invalid_argument("unknown output format '" + item + "' (bmp, png, gif, sheet)");
        if (comma == std::string::npos)
            return set;
        start = comma + 1;
    }
}

RgbaImage RenderTransparentFrame()
{
    RgbaImage frame;
    frame.width = imageWidth;
    frame.height = imageHeight;
    frame.pixels.assign(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight), Rgba{});
    for (const Particle& p : ParticlePool) {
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

RgbaImage BitmapWithoutBackground()
{
    RgbaImage frame;
    frame.width = imageWidth;
    frame.height = imageHeight;
    frame.pixels.resize(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight));
    const TCanvas& canvas = workBitmap->Canvas();
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            frame.at(x, y) = c == bgColor ? Rgba{} : Opaque(c, 255);
        }
    return frame;
}

std::string WithExtension(const std::string& bmpName, const std::string& extension)
{
    const std::string suffix = ".bmp";
    if (bmpName.size() >= suffix.size() && bmpName.compare(bmpName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return bmpName.substr(0, bmpName.size() - suffix.size()) + extension;
    return bmpName + extension;
}

FrameOutputs::FrameOutputs(OutputSet set, std::string basePath) : set_(set), basePath_(std::move(basePath)) {}

void FrameOutputs::WriteFrame(const std::string& bmpName)
{
    if (set_.bmp) {
        workBitmap->SaveToFile(bmpName);
        written_.push_back(bmpName);
    }
    if (set_.png || set_.sheet) {
        RgbaImage transparent = RenderTransparentFrame();
        const std::string pngName = WithExtension(bmpName, ".png");
        if (set_.png) {
            WriteFileAtomically(pngName, EncodePng(transparent));
            written_.push_back(pngName);
        }
        if (set_.sheet) {
            frameNames_.push_back(FileNameOf(pngName));
            sheetFrames_.push_back(std::move(transparent));
        }
    }
    if (set_.gif)
        gifFrames_.push_back(BitmapWithoutBackground());
}

void FrameOutputs::Finish()
{
    if (set_.gif && !gifFrames_.empty()) {
        const std::string name = basePath_ + ".gif";
        WriteFileAtomically(name, EncodeAnimatedGif(gifFrames_, FrameMs / 10));
        written_.push_back(name);
    }
    if (set_.sheet && !sheetFrames_.empty()) {
        const std::string png = basePath_ + "_sheet.png";
        const std::string json = basePath_ + "_sheet.json";
        WriteFileAtomically(png, EncodePng(ComposeSheet(sheetFrames_)));
        const std::string text =
            SheetJson(frameNames_, sheetFrames_.front().width, sheetFrames_.front().height, FileNameOf(png), FrameMs);
        WriteFileAtomically(json, std::vector<std::uint8_t>(text.begin(), text.end()));
        written_.push_back(png);
        written_.push_back(json);
    }
    gifFrames_.clear();
    sheetFrames_.clear();
    frameNames_.clear();
}
