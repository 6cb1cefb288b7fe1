#include "runloop/Run.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"
#include "outputs/FrameNames.h"
#include "outputs/OlderFrames.h"
#include "platform/AtomicFile.h"
#include "platform/PathParts.h"
#include "platform/SameFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// What each effect does to the pool, by effect number: its emitter,
// StepParticles with its motion rule inlined, the same step drawing the
// particles as it goes, and the motion rule when a particle that waits does
// nothing but count its delay down.
struct EffectRules {
    void (*emit)(Engine&, std::int32_t effectParam);
    void (*step)(Engine&);
    void (*stepAndDraw)(Engine&);
    MoveRule countsDown;
};
constexpr std::array<EffectRules, EffectCount> Rules = {{
    {EmitWeatherRight, StepWeatherRight, StepAndDrawWeatherRight, MoveWeatherRight},
    {EmitWeatherLeft, StepWeatherLeft, StepAndDrawWeatherLeft, MoveWeatherLeft},
    {EmitAntlion, StepAntlion, StepAndDrawAntlion, nullptr},
    {EmitBurst, StepBurst, StepAndDrawBurst, MoveBurst},
}};

// Puts the loaded picture back into workBitmap: a copy of the picture when
// the two have one size and format, as they do after a load; otherwise pixel
// by pixel.
void RestorePicture(Engine& engine)
{
    const Bitmap& picture = engine.pristineBitmap;
    if (engine.workBitmap.Width() == picture.Width() && engine.workBitmap.Height() == picture.Height() &&
        engine.workBitmap.Format() == picture.Format() && picture.Width() == engine.imageWidth &&
        picture.Height() == engine.imageHeight) {
        engine.workBitmap.Assign(picture);
        return;
    }
    BitmapCanvas& work = engine.workBitmap.Canvas();
    const BitmapCanvas& pristine = engine.pristineBitmap.Canvas();
    for (std::int32_t y = 0; y < engine.imageHeight; ++y)
        for (std::int32_t x = 0; x < engine.imageWidth; ++x)
            work.Pixels(x, y, pristine.Pixels(x, y));
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// `paths` in groups of one extension each, in the order each extension
// first comes, every group in the order of `paths`.
std::vector<std::vector<std::string>> ByExtension(const std::vector<std::string>& paths)
{
    std::vector<std::vector<std::string>> groups;
    for (const std::string& path : paths) {
        const auto same = [&](const std::vector<std::string>& g) {
            return FileExtensionOf(g.front()) == FileExtensionOf(path);
        };
        const auto found = std::find_if(groups.begin(), groups.end(), same);
        if (found == groups.end())
            groups.push_back({path});
        else
            found->push_back(path);
    }
    return groups;
}

// "a … b, c … d": the first and last of each extension among `paths` (sorted).
std::string SpansByExtension(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::vector<std::string>& g : ByExtension(paths))
        text += (text.empty() ? "" : ", ") + (g.size() == 1 ? g.front() : g.front() + " … " + g.back());
    return text;
}

// What a run that failed with `failures` leaves on disk, from the files it
// wrote: "face_000.bmp .. face_00D.bmp stay; face.gif was not written". A
// file that an error names is not named again; when nothing was written,
// that is all there is to say. The frames of an earlier, longer run that
// remain among the new ones, `older`, are named as a finished run names them.
std::string WhatStays(const OutputSet& set, const std::string& base, const std::vector<WrittenFile>& files,
                      const std::vector<OutputFailure>& failures, const std::vector<std::string>& older)
{
    std::vector<std::string> written;
    written.reserve(files.size());
    for (const WrittenFile& file : files)
        written.push_back(file.path);
    // The whole-run files that were asked for, in the order they are written.
    std::vector<std::string> whole;
    std::vector<std::string> wanted;
    for (const OutputKindRow& row : OutputKinds) {
        if (row.series)
            continue;
        for (const std::string& name : WholeRunFileNames(row.kind, base)) {
            whole.push_back(name);
            if (set[row.kind])
                wanted.push_back(name);
        }
    }
    // The frame series, one per extension, each numbered without gaps in the
    // order it was written; then the files of the whole run.
    std::vector<std::string> frames;
    std::vector<std::string> stays;
    for (const std::string& name : written)
        (std::find(whole.begin(), whole.end(), name) != whole.end() ? stays : frames).push_back(name);
    const std::vector<std::vector<std::string>> series = ByExtension(frames);
    std::vector<std::string> parts;
    parts.reserve(series.size() + stays.size());
    for (const std::vector<std::string>& s : series)
        parts.push_back(s.size() == 1 ? s.front() : s.front() + " .. " + s.back());
    parts.insert(parts.end(), stays.begin(), stays.end());
    if (parts.empty())
        return "no file was written";
    std::string text = Listed(parts) + (written.size() == 1 ? " stays" : " stay");
    if (!older.empty())
        text +=
            ", and " + std::to_string(older.size()) +
            (older.size() == 1 ? " older frame of an earlier run remains" : " older frames of an earlier run remain") +
            (written.size() == 1 ? " beside it: " : " beside them: ") + SpansByExtension(older);

    const auto named = [&](const std::string& name) {
        return std::any_of(failures.begin(), failures.end(),
                           [&](const OutputFailure& f) { return f.error.rfind(name + ": ", 0) == 0; });
    };
    std::vector<std::string> missing;
    for (const std::string& name : wanted)
        if (std::find(written.begin(), written.end(), name) == written.end() && !named(name))
            missing.push_back(name);
    if (!missing.empty())
        text += "; " + Listed(missing) + (missing.size() == 1 ? " was" : " were") + " not written";
    return text;
}

// Steps until the next sampled frame is drawn and answers true; false when
// every particle has died or MaxSteps steps are made. With `drawing`, each
// step draws the particles into workBitmap over the background as it makes
// them; a step that turns out not to be drawn leaves a picture that nobody
// sees, as the next drawn step or the end of the run replaces it. Every
// `skipLimit` + 1-th drawn step is a frame. A run and its count ahead
// (FramesOfRun) step through this one loop, so that they cannot disagree.
bool StepToFrame(Engine& engine, const EffectRules& rules, int& steps, int& skipCount, int skipLimit, bool drawing)
{
    while (steps < MaxSteps) {
        if (drawing) {
            BitmapCanvas& canvas = engine.workBitmap.Canvas();
            canvas.Brush.Color = engine.bgColor;
            canvas.FillRect(TRect{0, 0, engine.imageWidth, engine.imageHeight});
            rules.stepAndDraw(engine);
        } else {
            rules.step(engine);
        }
        ++steps;
        NarrowSlotsInUse(engine);
        if (!AnyParticleAlive(engine))
            return false;
        // Every live particle still waits: nothing to draw, and the step
        // does not count toward the sampling; nor do the steps until the
        // next one is ready, which are made at once where the rule allows.
        if (!AnyParticleReady(engine)) {
            if (rules.countsDown != nullptr)
                steps += StepWhileEveryoneWaits(engine, rules.countsDown, MaxSteps - steps);
            continue;
        }
        if (skipCount < skipLimit) {
            ++skipCount;
            continue;
        }
        skipCount = 0;
        return true;
    }
    return false;
}

}  // namespace

RunFailed::RunFailed(std::vector<OutputFailure> failures, std::string stays, std::vector<WrittenFile> written)
    : Exception(ErrorsOf(failures)),
      failures_(std::move(failures)),
      stays_(std::move(stays)),
      written_(std::move(written))
{
}

std::string OverwritesPicture(const std::string& owner, const std::vector<std::string>& names,
                              const std::string& picture, const std::string& linkedFrom)
{
    const SameFileAs isPicture(picture);
    for (const std::string& name : names) {
        if (!isPicture(name))
            continue;
        const std::string what = isPicture(owner)     ? "the picture itself"
                                 : linkedFrom.empty() ? "the picture " + picture
                                                      : "the picture " + linkedFrom + " (a link to it)";
        return owner + ": the output " + name + " would overwrite " + what +
               ", which this call reads; nothing was written";
    }
    return {};
}

namespace {

const EffectRules& RulesOf(const RunSettings& settings)
{
    // The weathering delay divides by the parameter and the burst shifts by
    // it: a value outside the slider's range must never reach them.
    if (static_cast<unsigned>(settings.effect) >= EffectSettings.size())
        throw std::invalid_argument("unknown effect");
    if (!ParamInRange(settings.effect, settings.param))
        throw std::invalid_argument("effect parameter out of range");
    if (settings.samplingPosition < MinSamplingRate || settings.samplingPosition > MaxSamplingRate)
        throw std::invalid_argument("sampling position out of range");
    return Rules[static_cast<std::size_t>(settings.effect)];
}

// No output at all: what the runs that write nothing are given.
RunOutputs NoOutputs()
{
    RunOutputs outputs;
    outputs.set = {};
    return outputs;
}

// `outputs` for a run of `settings` over `picture`, after the tests of
// their names.
RunOutputs Checked(RunOutputs outputs, const std::string& picture, const RunSettings& settings)
{
    // The settings first: the names below are made from the effect's row.
    static_cast<void>(RulesOf(settings));
    const std::vector<std::string> names = NamesARunMayWrite(outputs.basePath, outputs.set, settings.order);
    // No file that a run reads is ever written: refused before anything is touched.
    if (const std::string clash = OverwritesPicture(picture, names, picture); !clash.empty())
        throw Exception(clash);
    // Nor is a run begun that would stop at a name the system refuses.
    // The base's lock file is one of them: a run that writes must hold it.
    std::vector<std::string> kept = names;
    if (!names.empty())
        kept.push_back(BaseLock::FileOf(outputs.basePath));
    if (const std::string tooLong = NameTooLong(kept); !tooLong.empty())
        throw Exception(tooLong + "; nothing was written");
    outputs.sheet.tag = SettingOf(settings.effect).cliName;
    outputs.sheet.title = PictureTitle(picture);
    outputs.sheet.extension = PictureExtension(picture);
    return outputs;
}

}  // namespace

int FramesOfRun(const Engine& engine, const RunSettings& settings)
{
    const EffectRules& rules = RulesOf(settings);
    // Everything the emitter and the steps read: the picture, its size and
    // background, the pool with its cursor, the random stream and the fade.
    // The copy draws nothing, so it needs no second picture to restore.
    auto copy = std::make_unique<Engine>();
    copy->workBitmap.Assign(engine.workBitmap);
    copy->imageWidth = engine.imageWidth;
    copy->imageHeight = engine.imageHeight;
    copy->bgColor = engine.bgColor;
    copy->ParticlePool = engine.ParticlePool;
    copy->poolCursor = engine.poolCursor;
    copy->random = engine.random;
    copy->fade = engine.fade;
    ClearParticles(*copy);
    rules.emit(*copy, settings.param);
    int steps = 0;
    int skipCount = 0;
    int frames = 0;
    while (StepToFrame(*copy, rules, steps, skipCount, MaxSamplingRate - settings.samplingPosition, false))
        ++frames;
    return frames;
}

Run::Run(Engine& engine, const RunSettings& settings) : Run(engine, std::string(), settings, NoOutputs()) {}

Run::Run(Engine& engine, std::string picture, const RunSettings& settings, RunOutputs outputs)
    : engine_(engine),
      picture_(std::move(picture)),
      settings_(settings),
      outputs_(Checked(std::move(outputs), picture_, settings_)),
      files_(outputs_.set, outputs_.basePath, outputs_.animation, settings_.order, outputs_.sheet)
{
    const EffectRules& rules = RulesOf(settings_);
    // The bounds that only the number of frames decides (a sheet's size):
    // counted ahead on a copy, so that a run is never made in vain.
    // Each output stands on its own: one that cannot be made is left out,
    // named when the run finishes, and the others are made; a run none of
    // whose outputs can be made is refused before anything is touched.
    if (files_.NeedsFrameCount()) {
        std::vector<OutputFailure> unfit =
            files_.Check(FramesOfRun(engine_, settings_), engine_.imageWidth, engine_.imageHeight);
        if (!unfit.empty()) {
            for (const OutputKindRow& row : OutputKinds)
                for (const OutputFailure& failure : unfit)
                    if (failure.kind == row.word)
                        outputs_.set[row.kind] = false;
            if (!outputs_.set.Any())
                throw OutputsFailed(std::move(unfit), "nothing was written");
            files_ = FrameOutputs(outputs_.set, outputs_.basePath, outputs_.animation, settings_.order, outputs_.sheet);
            leftOut_ = std::move(unfit);
        }
    }
    // The folder the files go to, once nothing refuses the run: the lock
    // file is made in it.
    if (!outputs_.makeFolder.empty()) {
        std::error_code error;
        if (std::filesystem::create_directories(outputs_.makeFolder, error))
            madeFolder_ = outputs_.makeFolder;
        if (error)
            throw Exception(outputs_.makeFolder +
                            ": cannot make the folder: " + FolderFault(outputs_.makeFolder, error));
    }
    // Held from before the first frame until the run is finished or destroyed.
    if (!outputs_.basePath.empty())
        lock_.emplace(outputs_.basePath, outputs_.waitForBase);
    skipLimit_ = MaxSamplingRate - settings_.samplingPosition;
    ClearParticles(engine_);
    rules.emit(engine_, settings_.param);
}

Run::~Run()
{
    Stop();
}

bool Run::Next()
{
    framePending_ = false;
    if (!drawing_)
        return false;
    const EffectRules& rules = Rules[static_cast<std::size_t>(settings_.effect)];
    if (StepToFrame(engine_, rules, steps_, skipCount_, skipLimit_, true)) {
        framePending_ = true;
        return true;
    }
    Stop();
    return false;
}

RunFailed Run::Failed(std::vector<OutputFailure> failures) const
{
    std::vector<std::string> older;
    if (outputs_.findOlder || outputs_.clean) {
        older = OlderFrames(outputs_.basePath, files_.Written(), picture_);
        if (outputs_.spares)
            std::erase_if(older, outputs_.spares);
    }
    std::string stays = WhatStays(outputs_.set, outputs_.basePath, files_.Written(), failures, older);
    return RunFailed(std::move(failures), std::move(stays), files_.Written());
}

void Run::WriteFrame()
{
    if (!framePending_)
        throw std::logic_error("no frame drawn to write");
    framePending_ = false;
    // Only what the files do ends a run as failed; the frame is then no
    // frame of the run, and the picture comes back before the error passes on.
    try {
        files_.WriteFrame(engine_);
    } catch (const OutputsFailed& e) {
        failed_ = true;
        Stop();
        throw Failed(e.Failures());
    } catch (const Exception& e) {
        failed_ = true;
        Stop();
        throw Failed({{"", e.what()}});
    } catch (const std::bad_alloc&) {
        failed_ = true;
        Stop();
        throw Failed({{"", picture_ + ": not enough memory to render the picture"}});
    }
    ++frames_;
}

void Run::Stop()
{
    framePending_ = false;
    if (!drawing_)
        return;
    drawing_ = false;
    RestorePicture(engine_);
}

RunReport Run::Finish()
{
    if (finished_ || failed_)
        throw std::logic_error(finished_ ? "the run is finished already" : "a run whose write failed cannot finish");
    finished_ = true;
    Stop();
    RunReport report;
    report.result = {steps_, frames_};
    // The outputs that failed are named once all were tried, after those
    // left out from the start; what was written is synced either way.
    std::vector<OutputFailure> failures = leftOut_;
    try {
        try {
            files_.Finish();
        } catch (const OutputsFailed& e) {
            failures.insert(failures.end(), e.Failures().begin(), e.Failures().end());
        }
        if (outputs_.sync) {
            std::vector<std::string> paths;
            for (const WrittenFile& file : files_.Written())
                paths.push_back(file.path);
            MakeDurable(paths);
        }
    } catch (const Exception& e) {
        failures.push_back({"", e.what()});
    } catch (const std::bad_alloc&) {
        failures.push_back({"", picture_ + ": not enough memory to render the picture"});
    }
    if (!failures.empty())
        throw Failed(std::move(failures));
    report.written = files_.Written();

    if (outputs_.findOlder || outputs_.clean) {
        report.older = OlderFrames(outputs_.basePath, report.written, picture_);
        if (outputs_.spares)
            std::erase_if(report.older, outputs_.spares);
        if (outputs_.clean) {
            // Every output is written by now: a frame that cannot be
            // removed fails the run, which still names all that stays.
            try {
                RemoveFiles(report.older);
            } catch (const Exception& e) {
                throw Failed({{"", e.what()}});
            }
            report.removed = true;
        }
    }
    lock_.reset();
    return report;
}
