#include "runloop/Run.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"
#include "particles/Engine.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "platform/BaseLock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

const char* NameOf(EffectKind effect)
{
    switch (effect) {
    case EffectKind::WeatherRight:
        return "weather_right";
    case EffectKind::WeatherLeft:
        return "weather_left";
    case EffectKind::Antlion:
        return "antlion";
    case EffectKind::Burst:
        return "burst";
    }
    return "unknown";
}

constexpr TColor Bg = 0x00FFFFFF;
constexpr TColor Ink = 0x00204080;

using Pixels = std::vector<TColor>;

// Runs over a picture in both bitmaps of a fresh engine, stepped as the
// renderer steps them, writing the BMP series into a folder of its own as
// face_NNN.bmp: every frame as drawn, and the names of the files written.
class RunLoop : public ::testing::Test {
protected:
    // A width x height picture of background with the given foreground pixels,
    // loaded into both bitmaps.
    void Picture(int width, int height, const std::vector<std::pair<int, int>>& ink)
    {
        for (Bitmap* b : {&engine.workBitmap, &engine.pristineBitmap}) {
            b->Create(width, height);
            b->Canvas().Brush.Color = Bg;
            b->Canvas().FillRect({0, 0, width, height});
            for (auto [x, y] : ink)
                b->Canvas().Pixels(x, y, Ink);
        }
        engine.imageWidth = width;
        engine.imageHeight = height;
        engine.bgColor = Bg;
    }
    // A solid block of foreground.
    void Block(int width, int height, int left, int top, int right, int bottom)
    {
        std::vector<std::pair<int, int>> ink;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                ink.emplace_back(x, y);
        Picture(width, height, ink);
    }

    RunOutputs Outputs() const
    {
        RunOutputs outputs;
        outputs.basePath = (folder.Path() / "face").string();
        return outputs;
    }

    RunResult Run(EffectKind effect, int param = 1, int sampling = 4, FrameOrder order = FrameOrder::Ascending)
    {
        ::Run run(engine, (folder.Path() / "face.bmp").string(), RunSettings{effect, param, sampling, order},
                  Outputs());
        while (run.Next()) {
            drawn.push_back(engine.workBitmap.Pixels());
            if (onFrame)
                onFrame();
            run.WriteFrame();
        }
        const RunReport report = run.Finish();
        for (const WrittenFile& file : report.written)
            names.push_back(std::filesystem::path(file.path).filename().string());
        return report.result;
    }

    // The pixels of the frame file `name`.
    Pixels Written(const std::string& name) const
    {
        Bitmap frame;
        frame.LoadFromFile((folder.Path() / name).string());
        return frame.Pixels();
    }

    void Clear()
    {
        drawn.clear();
        names.clear();
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directory(folder.Path());
        // As a fresh program start with the same picture loaded.
        engine.random = RandomStreamStart();
        ClearParticles(engine);
        engine.poolCursor = 0;
    }

    TempFolder folder;
    Engine engine;
    std::vector<Pixels> drawn;       // workBitmap at each frame, before it is written
    std::vector<std::string> names;  // the files written, in order
    std::function<void()> onFrame;   // called at each frame, before it is written
};

TEST_F(RunLoop, idle_steps_count_and_the_run_ends_in_the_step_the_last_particle_died)
{
    // Weathering right, one pixel at column 0, row 1: delay 95. Steps 1 to 94
    // draw nothing; after step 95 it has finished waiting and is drawn.
    Picture(1, 2, {{0, 1}});
    const RunResult r = Run(EffectKind::WeatherRight);
    ASSERT_GT(r.steps, 96);
    ASSERT_LT(r.steps, 256);
    // Drawn and written: steps 95 .. steps - 1; the dying step writes nothing.
    EXPECT_EQ(r.frames, r.steps - 95);
    EXPECT_EQ(static_cast<int>(names.size()), r.frames);
    EXPECT_EQ(static_cast<int>(drawn.size()), r.frames);
    EXPECT_FALSE(AnyParticleAlive(engine));
}

TEST_F(RunLoop, the_first_frame_shows_the_step_that_ended_the_wait)
{
    // The single pixel at column 0, row 0: waits 96 steps, is drawn unmoved
    // and unfaded after step 96, and leaves the picture in step 97.
    Picture(1, 1, {{0, 0}});
    const RunResult r = Run(EffectKind::WeatherRight);
    EXPECT_EQ(r.steps, 97);
    EXPECT_EQ(r.frames, 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], engine.pristineBitmap.Pixels());
    EXPECT_EQ(names, std::vector<std::string>{"face_000.bmp"});
    EXPECT_EQ(Written("face_000.bmp"), drawn[0]);
}

TEST_F(RunLoop, stops_after_256_steps_with_the_particles_left_in_the_pool)
{
    // Over the size limit: a pixel past anti-diagonal 387 waits forever
    // (negative delay), so the pool never empties; the other one moves at once.
    Picture(300, 100, {{299, 99}, {290, 96}});
    const RunResult r = Run(EffectKind::WeatherRight);
    EXPECT_EQ(r.steps, 256);
    EXPECT_TRUE(AnyParticleAlive(engine));
    EXPECT_FALSE(AnyParticleReady(engine));
    EXPECT_GT(r.frames, 0);
    EXPECT_LT(r.frames, 256);
    // The waiting particle is drawn in every frame, in its own colour.
    for (const Pixels& frame : drawn)
        EXPECT_EQ(frame[99 * 300 + 299], Ink);
}

TEST_F(RunLoop, writes_at_most_256_frames)
{
    // Weathering left along one long row: the front frees new pixels in every
    // step far beyond step 256, so every step is drawn.
    Block(1100, 1, 0, 0, 1100, 1);
    const RunResult r = Run(EffectKind::WeatherLeft, 1);
    EXPECT_EQ(r.steps, 256);
    EXPECT_EQ(r.frames, 256);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "face_000.bmp");
    EXPECT_EQ(names.back(), "face_0FF.bmp");

    Clear();
    const RunResult d = Run(EffectKind::WeatherLeft, 1, 4, FrameOrder::Descending);
    EXPECT_EQ(d.frames, 256);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "face_100.bmp");
    EXPECT_EQ(names.back(), "face_001.bmp");
}

class Sampling
    : public RunLoop
    , public ::testing::WithParamInterface<int> {};

TEST_P(Sampling, writes_every_nth_drawn_step)
{
    const int position = GetParam();
    const int every = 5 - position;  // 4 at position 1, 1 at position 4
    Block(96, 96, 40, 40, 56, 56);

    const RunResult all = Run(EffectKind::Antlion, 3, 4);
    const std::vector<Pixels> reference = drawn;
    ASSERT_GT(reference.size(), 12u);
    // The antlion never waits: every step but the last, where the last
    // particle died, is drawn.
    ASSERT_EQ(all.frames, all.steps - 1);

    Clear();
    const RunResult sampled = Run(EffectKind::Antlion, 3, position);
    EXPECT_EQ(sampled.steps, all.steps);
    ASSERT_EQ(static_cast<int>(drawn.size()), all.frames / every);
    for (std::size_t k = 0; k < drawn.size(); ++k)
        EXPECT_EQ(drawn[k], reference[(k + 1) * static_cast<std::size_t>(every) - 1]) << "frame " << k;
    // Names count the written frames, not the drawn steps.
    if (!names.empty()) {
        EXPECT_EQ(names[0], "face_000.bmp");
        EXPECT_EQ(names.back(), FrameFileName("face", sampled.frames - 1, FrameOrder::Ascending));
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, Sampling, ::testing::Values(1, 2, 3, 4));

TEST_F(RunLoop, fills_the_background_before_drawing_each_frame)
{
    Picture(9, 9, {{4, 4}});
    const RunResult r = Run(EffectKind::Antlion);
    ASSERT_GE(r.frames, 3);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        int foreground = 0;
        for (TColor c : drawn[k])
            foreground += c != Bg;
        EXPECT_LE(foreground, 1) << "frame " << k;
    }
    // The first step stands still and fades: the pixel is where it was, faded.
    EXPECT_NE(drawn[0][4 * 9 + 4], Bg);
    EXPECT_NE(drawn[0][4 * 9 + 4], Ink);
}

TEST_F(RunLoop, writes_each_frame_as_drawn_and_restores_the_picture_when_the_steps_end)
{
    Block(16, 16, 3, 3, 13, 13);
    const Pixels picture = engine.pristineBitmap.Pixels();
    ::Run run(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::Burst, 2}, Outputs());
    std::vector<Pixels> frames;
    while (run.Next()) {
        frames.push_back(engine.workBitmap.Pixels());
        run.WriteFrame();
        // The frame stays in workBitmap until the next step.
        EXPECT_EQ(engine.workBitmap.Pixels(), frames.back());
    }
    ASSERT_GT(frames.size(), 1u);
    EXPECT_NE(frames.back(), picture);
    // The steps are over: the picture is back before Finish, and stays.
    EXPECT_EQ(engine.workBitmap.Pixels(), picture);
    EXPECT_FALSE(run.Next());
    const RunReport report = run.Finish();
    EXPECT_EQ(engine.workBitmap.Pixels(), picture);
    ASSERT_EQ(report.result.frames, static_cast<int>(frames.size()));
    ASSERT_EQ(report.written.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k)
        EXPECT_EQ(Written(FrameFileName("face", static_cast<int>(k), FrameOrder::Ascending)), frames[k]) << k;
}

TEST_F(RunLoop, a_failed_write_restores_the_picture_and_ends_the_run)
{
    Block(16, 16, 3, 3, 13, 13);
    const Pixels picture = engine.pristineBitmap.Pixels();
    // A folder stands where the fourth frame must go.
    std::filesystem::create_directory(folder.Path() / "face_003.bmp");
    RunOutputs outputs = Outputs();
    outputs.set[OutputKind::Gif] = true;
    ::Run run(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::WeatherLeft, 4}, outputs);
    int frames = 0;
    try {
        while (run.Next()) {
            ++frames;
            run.WriteFrame();
        }
        FAIL() << "the fourth frame was written";
    } catch (const RunFailed& e) {
        EXPECT_NE(std::string(e.what()).find("face_003.bmp"), std::string::npos) << e.what();
        const std::string base = (folder.Path() / "face").string();
        EXPECT_EQ(e.Stays(), base + "_000.bmp .. " + base + "_002.bmp stay; " + base + ".gif was not written");
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(run.Frames(), 3);
    EXPECT_EQ(engine.workBitmap.Pixels(), picture);
    // The run is over: no more frames, and no whole-run file.
    EXPECT_FALSE(run.Next());
    EXPECT_THROW(run.Finish(), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "face.gif"));
}

TEST_F(RunLoop, a_run_left_early_restores_the_picture_and_writes_no_whole_run_file)
{
    // Left with a break, the run is destroyed; or stopped, and kept.
    for (const bool stop : {false, true}) {
        Clear();
        Block(16, 16, 3, 3, 13, 13);
        const Pixels picture = engine.pristineBitmap.Pixels();
        RunOutputs outputs = Outputs();
        outputs.set[OutputKind::Gif] = true;
        std::optional<::Run> run;
        run.emplace(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::Antlion, 2}, outputs);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(run->Next());
            run->WriteFrame();
        }
        ASSERT_TRUE(run->Next());
        EXPECT_NE(engine.workBitmap.Pixels(), picture);
        if (stop) {
            run->Stop();
            EXPECT_EQ(engine.workBitmap.Pixels(), picture);
            EXPECT_FALSE(run->Next());
            EXPECT_THROW(run->WriteFrame(), std::logic_error);
        }
        run.reset();
        EXPECT_EQ(engine.workBitmap.Pixels(), picture) << "stopped: " << stop;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "face_001.bmp"));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "face_002.bmp"));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "face.gif"));
    }
}

TEST_F(RunLoop, a_frame_is_written_at_most_once_and_one_not_written_is_no_frame_of_the_run)
{
    Block(12, 12, 2, 2, 10, 10);
    ::Run run(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::Antlion, 1}, Outputs());
    EXPECT_THROW(run.WriteFrame(), std::logic_error);  // nothing drawn yet
    ASSERT_TRUE(run.Next());
    run.WriteFrame();
    EXPECT_THROW(run.WriteFrame(), std::logic_error);
    ASSERT_TRUE(run.Next());  // drawn, not written
    ASSERT_TRUE(run.Next());
    const Pixels third = engine.workBitmap.Pixels();
    run.WriteFrame();
    EXPECT_EQ(run.Frames(), 2);
    EXPECT_EQ(run.Steps(), 3);
    run.Stop();
    // The second file holds the third drawn frame: the series has no gap.
    EXPECT_EQ(Written("face_001.bmp"), third);
    const RunReport report = run.Finish();
    EXPECT_EQ(report.result.frames, 2);
    EXPECT_EQ(report.written.size(), 2u);
    EXPECT_THROW(run.Finish(), std::logic_error);
}

TEST_F(RunLoop, two_runs_held_and_stepped_alternately_give_the_frames_of_each_alone)
{
    // As a page holds its run between calls, and the renderer's threads
    // each step one: nothing of one run reaches the other.
    const auto load = [](Engine& e, int size, int inkFrom) {
        for (Bitmap* b : {&e.workBitmap, &e.pristineBitmap}) {
            b->Create(size, size);
            b->Canvas().Brush.Color = Bg;
            b->Canvas().FillRect({0, 0, size, size});
            for (int y = inkFrom; y < size - 1; ++y)
                for (int x = inkFrom; x < size - 1; ++x)
                    b->Canvas().Pixels(x, y, Ink + static_cast<TColor>(x));
        }
        e.imageWidth = size;
        e.imageHeight = size;
        e.bgColor = Bg;
    };
    const RunSettings burst{EffectKind::Burst, 2};
    const RunSettings antlion{EffectKind::Antlion, 2, 3};
    const auto alone = [&](int size, int inkFrom, const RunSettings& settings) {
        Engine e;
        load(e, size, inkFrom);
        ::Run run(e, settings);
        std::vector<Pixels> frames;
        while (run.Next())
            frames.push_back(e.workBitmap.Pixels());
        return frames;
    };

    Engine a;
    Engine b;
    load(a, 16, 2);
    load(b, 20, 5);
    std::optional<::Run> runA;
    std::optional<::Run> runB;
    runA.emplace(a, burst);
    runB.emplace(b, antlion);
    std::vector<Pixels> framesA;
    std::vector<Pixels> framesB;
    for (bool more = true; more;) {
        more = false;
        if (runA->Next()) {
            framesA.push_back(a.workBitmap.Pixels());
            more = true;
        }
        if (runB->Next()) {
            framesB.push_back(b.workBitmap.Pixels());
            more = true;
        }
    }
    EXPECT_EQ(framesA, alone(16, 2, burst));
    EXPECT_EQ(framesB, alone(20, 5, antlion));
    ASSERT_GT(framesA.size(), 2u);
    EXPECT_NE(framesA.front(), framesA.back());
}

TEST_F(RunLoop, same_picture_and_settings_give_the_same_frames)
{
    Block(20, 20, 4, 4, 16, 16);
    Run(EffectKind::WeatherLeft, 2, 3);
    const std::vector<Pixels> first = drawn;
    Clear();
    Run(EffectKind::WeatherLeft, 2, 3);
    EXPECT_EQ(drawn, first);
    // A second run in the same process goes on where the stream stopped.
    const std::vector<Pixels> second = drawn;
    names.clear();
    drawn.clear();
    Run(EffectKind::WeatherLeft, 2, 3);
    EXPECT_NE(drawn, second);
}

// The frames counted ahead are the frames the run shows, on a fresh
// engine and on one that earlier runs left, and counting them changes
// nothing of the run.
TEST_F(RunLoop, the_frames_counted_ahead_are_those_the_run_shows)
{
    const std::vector<RunSettings> cases = {
        {EffectKind::WeatherRight, 2, 4}, {EffectKind::WeatherLeft, 1, 4}, {EffectKind::WeatherLeft, 1, 1},
        {EffectKind::Antlion, 3, 2},      {EffectKind::Burst, 2, 4},       {EffectKind::Burst, 1, 3},
    };
    for (const RunSettings& settings : cases) {
        SCOPED_TRACE(std::string(NameOf(settings.effect)) + " p " + std::to_string(settings.param) + " r " +
                     std::to_string(settings.samplingPosition));
        Clear();
        Block(96, 96, 40, 40, 56, 56);
        std::vector<std::vector<Pixels>> uncounted;
        for (int run = 0; run < 2; ++run) {
            drawn.clear();
            Run(settings.effect, settings.param, settings.samplingPosition);
            uncounted.push_back(drawn);
        }
        Clear();
        for (int run = 0; run < 2; ++run) {
            drawn.clear();
            const int ahead = FramesOfRun(engine, settings);
            EXPECT_EQ(Run(settings.effect, settings.param, settings.samplingPosition).frames, ahead) << "run " << run;
            EXPECT_EQ(drawn, uncounted[static_cast<std::size_t>(run)]) << "run " << run;
        }
    }
}

// A sheet that the run's frames cannot fit is refused before any file is
// written or any particle emitted, naming itself; the same run without it
// is the run it would have been.
TEST_F(RunLoop, outputs_the_runs_frames_cannot_make_are_refused_before_anything_is_touched)
{
    Block(96, 96, 8, 8, 88, 88);
    const RunSettings settings{EffectKind::WeatherLeft, 1};
    const int frames = FramesOfRun(engine, settings);
    ASSERT_GT(frames, 25);  // 1536-pixel frames fit 5 to a row and 5 rows
    const std::string base = (folder.Path() / "face").string();
    RunOutputs outputs = Outputs();
    outputs.set = {OutputKind::Sheet};
    outputs.animation.scale = 16;
    const RandomState stream = engine.random;
    try {
        ::Run run(engine, base + ".bmp", settings, outputs);
        FAIL() << "the run began";
    } catch (const OutputsFailed& e) {
        ASSERT_EQ(e.Failures().size(), 1u) << e.what();
        EXPECT_EQ(e.Failures()[0].kind, "sheet");
        EXPECT_EQ(
            e.Failures()[0].error.rfind(base + "_sheet.png: the sheet of " + std::to_string(frames) + " frames", 0), 0u)
            << e.what();
        EXPECT_EQ(std::string(e.what()), e.Failures()[0].error + "; nothing was written");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_EQ(engine.poolCursor, 0);
    EXPECT_FALSE(AnyParticleAlive(engine));
    EXPECT_EQ(engine.random.randomTable, stream.randomTable);
    EXPECT_EQ(engine.random.randomReadIndex, stream.randomReadIndex);
    EXPECT_EQ(Run(settings.effect, settings.param).frames, frames);
}

// Beside outputs that can be made, one that the run's frames cannot make is
// left out from the start: the others are made, and Finish names it.
TEST_F(RunLoop, an_output_the_runs_frames_cannot_make_is_left_out_and_named)
{
    Block(96, 96, 8, 8, 88, 88);
    const RunSettings settings{EffectKind::WeatherLeft, 1};
    const std::string base = (folder.Path() / "face").string();
    RunOutputs outputs = Outputs();
    outputs.set = {OutputKind::Bmp, OutputKind::Gif, OutputKind::Sheet};
    outputs.animation.scale = 16;
    ::Run run(engine, base + ".bmp", settings, outputs);
    ASSERT_EQ(run.LeftOut().size(), 1u);
    EXPECT_EQ(run.LeftOut()[0].kind, "sheet");
    EXPECT_EQ(run.Outputs().set, (OutputSet{OutputKind::Bmp, OutputKind::Gif}));
    while (run.Next())
        run.WriteFrame();
    try {
        run.Finish();
        FAIL() << "the run finished as though the sheet were made";
    } catch (const RunFailed& e) {
        ASSERT_EQ(e.Failures().size(), 1u) << e.what();
        EXPECT_EQ(e.Failures()[0], run.LeftOut()[0]);
        ASSERT_FALSE(e.Written().empty());
        EXPECT_EQ(e.Written().back(), (WrittenFile{"gif", base + ".gif"}));
    }
    EXPECT_TRUE(std::filesystem::exists(base + ".gif"));
    EXPECT_FALSE(std::filesystem::exists(base + "_sheet.png"));
}

// A left-out output stays named when another whole-run output then fails.
TEST_F(RunLoop, a_left_out_output_is_named_beside_one_that_fails_later)
{
    Block(96, 96, 8, 8, 88, 88);
    const std::string base = (folder.Path() / "face").string();
    std::filesystem::create_directory(base + ".gif");
    RunOutputs outputs = Outputs();
    outputs.set = {OutputKind::Bmp, OutputKind::Gif, OutputKind::Sheet};
    outputs.animation.scale = 16;
    ::Run run(engine, base + ".bmp", RunSettings{EffectKind::WeatherLeft, 1}, outputs);
    while (run.Next())
        run.WriteFrame();
    try {
        run.Finish();
        FAIL() << "the run finished";
    } catch (const RunFailed& e) {
        ASSERT_EQ(e.Failures().size(), 2u) << e.what();
        EXPECT_EQ(e.Failures()[0].kind, "sheet");
        EXPECT_EQ(e.Failures()[1].kind, "gif");
    }
}

// Each whole-run output is made on its own: a GIF that cannot be written
// leaves the WebP and the sheet written after it, and the failure says which
// output failed and lists every file that stays, in the order written.
TEST_F(RunLoop, a_whole_run_output_that_fails_leaves_the_others_written)
{
    Block(16, 16, 3, 3, 13, 13);
    const std::string base = (folder.Path() / "face").string();
    std::filesystem::create_directory(base + ".gif");
    RunOutputs outputs = Outputs();
    outputs.set = {OutputKind::Bmp, OutputKind::Gif, OutputKind::Webp, OutputKind::Sheet};
    ::Run run(engine, base + ".bmp", RunSettings{EffectKind::WeatherLeft, 4}, outputs);
    while (run.Next())
        run.WriteFrame();
    const auto frames = static_cast<std::size_t>(run.Frames());
    ASSERT_GT(frames, 0u);
    try {
        run.Finish();
        FAIL() << "the run finished";
    } catch (const RunFailed& e) {
        ASSERT_EQ(e.Failures().size(), 1u) << e.what();
        EXPECT_EQ(e.Failures()[0].kind, "gif");
        EXPECT_EQ(e.Failures()[0].error.rfind(base + ".gif: cannot write the file: ", 0), 0u) << e.what();
        EXPECT_EQ(std::string(e.what()), e.Failures()[0].error);
        const std::vector<WrittenFile> after = {
            {"webp", base + ".webp"}, {"sheet", base + "_sheet.png"}, {"sheet", base + "_sheet.json"}};
        ASSERT_EQ(e.Written().size(), frames + after.size());
        const std::string last = FrameFileName(base, static_cast<int>(frames) - 1, FrameOrder::Ascending);
        EXPECT_EQ(e.Written()[frames - 1], (WrittenFile{"bmp", last}));
        EXPECT_EQ(
            std::vector<WrittenFile>(e.Written().begin() + static_cast<std::ptrdiff_t>(frames), e.Written().end()),
            after);
        for (const WrittenFile& file : e.Written())
            EXPECT_TRUE(std::filesystem::is_regular_file(file.path)) << file.path;
        EXPECT_EQ(e.Stays(), base + "_000.bmp .. " + last + ", " + base + ".webp, " + base + "_sheet.png and " + base +
                                 "_sheet.json stay");
    }
}

class EffectChoice
    : public RunLoop
    , public ::testing::WithParamInterface<std::tuple<EffectKind, MoveRule>> {};

TEST_P(EffectChoice, runs_the_chosen_effects_emitter_with_the_parameter)
{
    const auto [effect, rule] = GetParam();
    Block(10, 10, 0, 0, 10, 10);
    std::vector<MoveRule> rules;
    onFrame = [&] {
        for (const Particle& p : engine.ParticlePool)
            if (p.active != 0) {
                rules.push_back(p.move);
                break;
            }
    };
    Run(effect, 2);
    ASSERT_FALSE(rules.empty());
    EXPECT_EQ(rules.front(), rule);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectChoice,
                         ::testing::Values(std::make_tuple(EffectKind::WeatherRight, &MoveWeatherRight),
                                           std::make_tuple(EffectKind::WeatherLeft, &MoveWeatherLeft),
                                           std::make_tuple(EffectKind::Antlion, &MoveAntlion),
                                           std::make_tuple(EffectKind::Burst, &MoveBurst)),
                         [](const auto& tp) { return std::string(NameOf(std::get<0>(tp.param))); });

class BadSettings
    : public RunLoop
    , public ::testing::WithParamInterface<std::tuple<EffectKind, int, int>> {};

TEST_P(BadSettings, are_refused_before_anything_is_touched)
{
    const auto [effect, param, sampling] = GetParam();
    Block(10, 10, 0, 0, 10, 10);
    EXPECT_THROW(Run(effect, param, sampling), std::invalid_argument);
    EXPECT_EQ(engine.poolCursor, 0);
    EXPECT_FALSE(AnyParticleAlive(engine));
    EXPECT_TRUE(drawn.empty());
}

// An effect that is none of the table's is refused as a bad parameter is,
// before its name is looked up for the sheet.
TEST_F(RunLoop, an_unknown_effect_is_refused_before_anything_is_touched)
{
    Block(10, 10, 0, 0, 10, 10);
    EXPECT_THROW(Run(static_cast<EffectKind>(EffectCount), 1, 4), std::invalid_argument);
    EXPECT_EQ(engine.poolCursor, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// The renderer's --out folder is made once the run has passed its checks,
// and the base's lock is then taken in it: a second run of the base waits.
TEST_F(RunLoop, a_folder_to_make_is_made_before_the_lock_is_taken_in_it)
{
    Block(16, 16, 3, 3, 13, 13);
    const std::string out = (folder.Path() / "new" / "deeper").string();
    RunOutputs outputs = Outputs();
    outputs.basePath = out + "/face";
    outputs.makeFolder = out;
    {
        ::Run run(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::Burst, 2}, outputs);
        EXPECT_EQ(run.MadeFolder(), out);
        EXPECT_TRUE(std::filesystem::exists(BaseLock::FileOf(outputs.basePath)));
        EXPECT_THROW(BaseLock(outputs.basePath, BaseLock::Busy()), Exception);
    }
    EXPECT_FALSE(std::filesystem::exists(BaseLock::FileOf(outputs.basePath)));
    // Refused runs make no folder.
    outputs.makeFolder = (folder.Path() / "refused").string();
    outputs.basePath = outputs.makeFolder + "/face";
    EXPECT_THROW(::Run(engine, (folder.Path() / "face.bmp").string(), RunSettings{EffectKind::Burst, 9}, outputs),
                 std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(outputs.makeFolder));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettings,
    ::testing::Values(std::make_tuple(EffectKind::WeatherRight, 0, 4), std::make_tuple(EffectKind::WeatherLeft, 9, 4),
                      std::make_tuple(EffectKind::Antlion, 17, 4), std::make_tuple(EffectKind::Burst, 4, 4),
                      std::make_tuple(EffectKind::Burst, 0, 4), std::make_tuple(EffectKind::Antlion, 1, 0),
                      std::make_tuple(EffectKind::Antlion, 1, 5)),
    [](const auto& tp) {
        return std::string(NameOf(std::get<0>(tp.param))) + "_param_" + std::to_string(std::get<1>(tp.param)) +
               "_sampling_" + std::to_string(std::get<2>(tp.param));
    });

}  // namespace
