#include "outputs/FrameOutputs.h"

#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "outputs/WebpFile.h"
#include "particles/Fixed.h"
#include "platform/AtomicFile.h"
#include "platform/PathParts.h"

#include <algorithm>
#include <stdexcept>

namespace {

Rgba Opaque(TColor c, std::uint8_t alpha)
{
    return {RedOf(c), GreenOf(c), BlueOf(c), alpha};
}

}  // namespace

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

FrameOutputs::FrameOutputs(OutputSet set, std::string basePath, AnimationOptions animation, FrameOrder order,
                           SheetSettings sheet)
    : set_(set),
      basePath_(std::move(basePath)),
      animation_(animation),
      order_(order),
      sheet_(std::move(sheet))
{
}

void FrameOutputs::WriteFrame(const Engine& engine)
{
    const int frame = frameCount_++;
    if (set_.bmp) {
        const std::string bmpName = FrameFileName(basePath_, frame, order_);
        engine.workBitmap.SaveToFile(bmpName);
        written_.push_back({RowOf(OutputKind::Bmp).word, bmpName});
    }
    if (!set_.png && !set_.gif && !set_.webp && !set_.sheet)
        return;
    RgbaImage transparent = RenderTransparentFrame(engine);
    if (set_.png) {
        const std::string pngName = PngFrameFileName(basePath_, frame, order_);
        const int scale = animation_.scale;
        WriteFileAtomically(pngName, EncodePng(
                                         transparent.width * scale, transparent.height * scale,
                                         [&](int y, Rgba* row) { ScaledRow(transparent, scale, y, row); }, scale));
        written_.push_back({RowOf(OutputKind::Png).word, pngName});
    }
    if (set_.gif || set_.webp || set_.sheet)
        frames_.Add(transparent);
}

void FrameOutputs::Finish()
{
    if (!frames_.Empty()) {
        // A sheet too large for engines is refused before anything else is written.
        SheetPlan plan;
        if (set_.sheet) {
            try {
                plan = PlanSheet(frames_.Count(), frames_.Width(), frames_.Height(), animation_.scale, sheet_);
            } catch (const Exception& e) {
                throw Exception(WholeRunFileNames(OutputKind::Sheet, basePath_).front() + ": " + e.what());
            }
        }
        if (set_.gif) {
            const std::string name = WholeRunFileNames(OutputKind::Gif, basePath_).front();
            WriteFileAtomically(name, EncodeAnimatedGif(frames_, animation_));
            written_.push_back({RowOf(OutputKind::Gif).word, name});
        }
        if (set_.webp) {
            const std::string name = WholeRunFileNames(OutputKind::Webp, basePath_).front();
            WriteFileAtomically(name, EncodeAnimatedWebp(frames_, animation_));
            written_.push_back({RowOf(OutputKind::Webp).word, name});
        }
        if (set_.sheet) {
            const std::vector<std::string> names = WholeRunFileNames(OutputKind::Sheet, basePath_);
            const std::string& png = names[0];
            const std::string& json = names[1];
            WriteFileAtomically(png, EncodePng(plan.width, plan.height, [&](int y, Rgba* row) {
                                    SheetRow(frames_, plan, animation_.scale, y, row);
                                }));
            written_.push_back({RowOf(OutputKind::Sheet).word, png});
            const std::string text = SheetJson(sheet_, frames_.Count(), frames_.Width() * animation_.scale,
                                               frames_.Height() * animation_.scale, FileNameOf(png), animation_.delayMs,
                                               animation_.holdLastMs, animation_.scale);
            WriteFileAtomically(json, std::vector<std::uint8_t>(text.begin(), text.end()));
            written_.push_back({RowOf(OutputKind::Sheet).word, json});
        }
    }
    frames_ = {};
}
