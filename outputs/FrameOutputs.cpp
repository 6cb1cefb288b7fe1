/*
 * Turns the engine's drawn frames into the files of the chosen outputs. WriteFrame runs once for
 * each frame, in order: it writes the series files at once and stores the transparent picture when
 * a whole-run file is wanted, and Finish then makes those files from the stored frames. The rows
 * of OutputKinds decide which function writes or checks what. Check and Finish gather failures
 * output by output, whereas WriteFrame stops at the first one.
 */
#include "outputs/FrameOutputs.h"

#include "outputs/GifFile.h"
#include "outputs/PngFile.h"
#include "outputs/SpriteSheet.h"
#include "outputs/WebpFile.h"
#include "particles/Fixed.h"
#include "platform/AtomicFile.h"
#include "platform/PathParts.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

// The alpha is the caller's, so the result is opaque only when that is 255.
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
    for (const Particle& p : SlotsInUse(engine)) {
        if (p.active == 0 || p.drawKind != 1)
            continue;
        const std::int32_t x = IntPart(p.x);
        const std::int32_t y = IntPart(p.y);
        // Particles may lie outside the picture; without this test `at` would be given a position
        // beyond the pixels.
        if (x < 0 || y < 0 || x >= imageWidth || y >= imageHeight)
            continue;
        const std::int32_t L = IntPart(p.life);
        // Each whole unit of life adds 32 to the alpha: 3 gives 96, 7 gives 224, and 8 gives 256,
        // held at 255. The clamp must come before the cast, which would turn 256 into 0.
        const auto alpha = static_cast<std::uint8_t>(std::clamp(32 * L, 0, 255));
        // Replaces the pixel without blending, so of several particles on one spot the last in
        // slot order shows.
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

const RgbaImage& FrameToWrite::Transparent() const
{
    // Rendered on the first request and then kept, so a PNG series and the whole-run files share
    // one rendering. The engine must therefore stay on the same frame while this object is in use.
    if (!transparent)
        transparent = RenderTransparentFrame(engine);
    return *transparent;
}

void WriteBmpFrame(const FrameToWrite& frame, const std::string& name)
{
    frame.engine.workBitmap.SaveToFile(name, frame.bmp);
}

void WritePngFrame(const FrameToWrite& frame, const std::string& name)
{
    const RgbaImage& transparent = frame.Transparent();
    const int scale = frame.animation.scale;
    // Rows are enlarged one at a time as the encoder asks for them, so the enlarged picture is
    // never built here. Encoding ends before the write starts, and a failure in it leaves `name`
    // untouched.
    WriteFileAtomically(name, EncodePng(
                                  transparent.width * scale, transparent.height * scale,
                                  [&](int y, Rgba* row) { ScaledRow(transparent, scale, y, row); }, scale));
}

void WriteGifFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file)
{
    WriteFileAtomically(names[file], EncodeAnimatedGif(run.frames, run.animation));
}

void WriteWebpFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file)
{
    WriteFileAtomically(names[file], EncodeAnimatedWebp(run.frames, run.animation));
}

namespace {

SheetPlan PlanOf(const RunShape& run)
{
    // Both the check and the writing take their layout from here, so the sheet that was checked is
    // the one written.
    return PlanSheet(run.frames, run.width, run.height, run.animation.scale, run.sheet);
}

}  // namespace

void CheckSheet(const RunShape& run, const std::vector<std::string>& names)
{
    // A sheet too large for engines is refused before either of its files is written.
    try {
        // Called only for the exception it may throw; the plan itself is dropped.
        PlanOf(run);
    } catch (const Exception& e) {
        throw Exception(names.front() + ": " + e.what());
    }
}

// The sheet's picture, then its data file, which names the picture.
void WriteSheetFile(const RunToWrite& run, const std::vector<std::string>& names, std::size_t file)
{
    const FrameStore& frames = run.frames;
    const AnimationOptions& animation = run.animation;
    const std::string& png = names[0];
    // Index 0 has to be the picture and the next the data, in the order of the kind's suffixes.
    if (file == 0) {
        const SheetPlan plan = PlanOf(run.Shape());
        WriteFileAtomically(png, EncodePng(plan.width, plan.height,
                                           [&](int y, Rgba* row) { SheetRow(frames, plan, animation.scale, y, row); }));
        return;
    }
    // Frame sizes are given enlarged, as they are in the picture, and the picture is named without
    // its folder, so the two files can be moved together.
    const std::string text =
        SheetJson(run.sheet, frames.Count(), frames.Width() * animation.scale, frames.Height() * animation.scale,
                  FileNameOf(png), animation.delayMs, animation.holdLastMs, animation.scale);
    WriteFileAtomically(names[file], std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string ErrorsOf(const std::vector<OutputFailure>& failures)
{
    std::string text;
    for (const OutputFailure& failure : failures)
        text += (text.empty() ? "" : "; ") + failure.error;
    return text;
}

OutputsFailed::OutputsFailed(std::vector<OutputFailure> failures, const std::string& after)
    : Exception(after.empty() ? ErrorsOf(failures) : ErrorsOf(failures) + "; " + after),
      failures_(std::move(failures))
{
}

std::vector<OutputFailure> FrameOutputs::Check(int frames, int width, int height) const
{
    std::vector<OutputFailure> failures;
    // Without frames Finish writes no whole-run file, so there is nothing to refuse.
    if (frames < 1)
        return failures;
    const RunShape shape{frames, width, height, animation_, sheet_};
    for (const OutputKindRow& row : OutputKinds) {
        if (!set_[row.kind] || row.series || row.check == nullptr)
            continue;
        try {
            row.check(shape, WholeRunFileNames(row.kind, basePath_));
        } catch (const Exception& e) {
            failures.push_back({row.word, e.what()});
        }
    }
    return failures;
}

bool FrameOutputs::NeedsFrameCount() const
{
    // Looks for the same rows that Check would visit: when there are none, Check finds nothing
    // whatever the frame count.
    for (const OutputKindRow& row : OutputKinds)
        if (set_[row.kind] && !row.series && row.check != nullptr)
            return true;
    return false;
}

void FrameOutputs::WriteFrame(const Engine& engine)
{
    // Counted before anything is written, so a frame that fails still uses up its number.
    const int frame = frameCount_++;
    FrameToWrite drawn{engine, animation_, bmp_, {}};
    bool keep = false;  // a whole-run file wants the frame
    for (const OutputKindRow& row : OutputKinds) {
        if (!set_[row.kind])
            continue;
        if (!row.series) {
            keep = true;
            continue;
        }
        const std::string name = SeriesFileName(row.kind, basePath_, frame, order_);
        try {
            row.writeFrame(drawn, name);
        } catch (const Exception& e) {
            // Leaves at once: the remaining series don't get this frame, and it isn't stored for
            // the whole-run files.
            throw OutputsFailed(std::vector<OutputFailure>{{row.word, e.what()}});
        }
        written_.push_back({row.word, name});
    }
    if (keep)
        frames_.Add(drawn.Transparent());
}

void FrameOutputs::Finish()
{
    std::vector<OutputFailure> failures;
    if (!frames_.Empty()) {
        const RunToWrite run{frames_, animation_, sheet_};
        for (const OutputKindRow& row : OutputKinds) {
            if (!set_[row.kind] || row.series)
                continue;
            // Each output on its own: a fault ends this one's files (the
            // sheet's data names its picture), never the next output's.
            const std::vector<std::string> names = WholeRunFileNames(row.kind, basePath_);
            try {
                if (row.check != nullptr)
                    row.check(run.Shape(), names);
                for (std::size_t file = 0; file < names.size(); ++file) {
                    row.writeRun(run, names, file);
                    // Recorded only after the write returned, so a sheet whose data file fails
                    // still lists its picture.
                    written_.push_back({row.word, names[file]});
                }
            } catch (const Exception& e) {
                failures.push_back({row.word, e.what()});
            } catch (const std::bad_alloc&) {
                failures.push_back({row.word, names.front() + ": not enough memory to make it"});
            }
        }
    }
    // Releases the stored frames before the throw, so they are gone after a failure too.
    frames_ = {};
    if (!failures.empty())
        throw OutputsFailed(std::move(failures));
}
