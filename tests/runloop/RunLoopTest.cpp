#include "runloop/RunLoop.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"
#include "particles/Engine.h"
#include "particles/Particle.h"
#include "particles/Random.h"

#include <gtest/gtest.h>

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

// A run over a picture in both bitmaps of a fresh engine, with callbacks
// that record what the window would see: every shown picture, every written
// name and picture, the number of messages handled while waiting for ticks.
class RunLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window's wait: handle messages until the timer has ticked, then
        // use the tick up. Here the timer ticks on every third message.
        callbacks.waitForFrameTick = [this] {
            ++waits;
            while (!frameTick) {
                ++pumps;
                if (pumps % 3 == 0)
                    frameTick = true;
            }
            frameTick = false;
        };
        callbacks.showFrame = [this] { shown.push_back(engine.workBitmap.Pixels()); };
        callbacks.writeFrame = [this](int frame) {
            const std::string name = FrameFileName("face", frame, order);
            if (failAtFrame == static_cast<int>(names.size()))
                throw Exception(name + ": cannot write");
            names.push_back(name);
            written.push_back(engine.workBitmap.Pixels());
        };
        callbacks.loopEnded = [this] {
            atLoopEnd = engine.workBitmap.Pixels();
            ++loopEnds;
        };
    }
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

    RunResult Run(EffectKind effect, int param = 1, int sampling = 4, FrameOrder numbering = FrameOrder::Ascending)
    {
        order = numbering;
        return RunAnimation(engine, RunSettings{effect, param, sampling, order}, callbacks);
    }

    void Clear()
    {
        shown.clear();
        names.clear();
        written.clear();
        pumps = 0;
        waits = 0;
        loopEnds = 0;
        // As a fresh program start with the same picture loaded.
        engine.random = RandomStreamStart();
        ClearParticles(engine);
        engine.poolCursor = 0;
    }

    Engine engine;
    bool frameTick = true;
    RunCallbacks callbacks;
    std::vector<Pixels> shown;
    FrameOrder order = FrameOrder::Ascending;  // how the names are made from the frame numbers
    std::vector<std::string> names;
    std::vector<Pixels> written;
    Pixels atLoopEnd;
    int pumps = 0;
    int waits = 0;
    int loopEnds = 0;
    int failAtFrame = -1;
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
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], engine.pristineBitmap.Pixels());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "face_000.bmp");
    EXPECT_EQ(names.back(), "face_000.bmp");
    // The frame, then the restored picture.
    EXPECT_EQ(shown.size(), 2u);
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
    for (const Pixels& frame : written)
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
    const std::vector<Pixels> reference = written;
    ASSERT_GT(reference.size(), 12u);
    // The antlion never waits: every step but the last, where the last
    // particle died, is drawn.
    ASSERT_EQ(all.frames, all.steps - 1);

    Clear();
    const RunResult sampled = Run(EffectKind::Antlion, 3, position);
    EXPECT_EQ(sampled.steps, all.steps);
    ASSERT_EQ(static_cast<int>(written.size()), all.frames / every);
    for (std::size_t k = 0; k < written.size(); ++k)
        EXPECT_EQ(written[k], reference[(k + 1) * static_cast<std::size_t>(every) - 1]) << "frame " << k;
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
    for (std::size_t k = 0; k < written.size(); ++k) {
        int foreground = 0;
        for (TColor c : written[k])
            foreground += c != Bg;
        EXPECT_LE(foreground, 1) << "frame " << k;
    }
    // The first step stands still and fades: the pixel is where it was, faded.
    EXPECT_NE(written[0][4 * 9 + 4], Bg);
    EXPECT_NE(written[0][4 * 9 + 4], Ink);
}

TEST_F(RunLoop, restores_the_picture_pixel_for_pixel_and_shows_it_last)
{
    Block(16, 16, 3, 3, 13, 13);
    const Pixels picture = engine.pristineBitmap.Pixels();
    const RunResult r = Run(EffectKind::Burst, 2);
    ASSERT_GT(r.frames, 0);
    EXPECT_NE(written.back(), picture);
    EXPECT_EQ(engine.workBitmap.Pixels(), picture);
    ASSERT_EQ(static_cast<int>(shown.size()), r.frames + 1);
    EXPECT_EQ(shown.back(), picture);
    // The loop ended on the last drawn step, before the restore.
    EXPECT_EQ(loopEnds, 1);
    EXPECT_NE(atLoopEnd, picture);
    // Each frame is shown before it is written.
    for (int k = 0; k < r.frames; ++k)
        EXPECT_EQ(shown[static_cast<std::size_t>(k)], written[static_cast<std::size_t>(k)]);
}

TEST_F(RunLoop, a_failed_write_restores_the_picture_and_passes_the_error_on)
{
    Block(16, 16, 3, 3, 13, 13);
    const Pixels picture = engine.pristineBitmap.Pixels();
    failAtFrame = 3;
    EXPECT_THROW(
        {
            try {
                Run(EffectKind::WeatherLeft, 4);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "face_003.bmp: cannot write");
                throw;
            }
        },
        Exception);
    EXPECT_EQ(names, (std::vector<std::string>{"face_000.bmp", "face_001.bmp", "face_002.bmp"}));
    EXPECT_EQ(engine.workBitmap.Pixels(), picture);
    ASSERT_EQ(shown.size(), 5u);  // four frames, then the restored picture
    EXPECT_EQ(shown.back(), picture);
    EXPECT_EQ(loopEnds, 1);
}

TEST_F(RunLoop, waits_for_a_tick_before_each_shown_frame)
{
    Block(12, 12, 2, 2, 10, 10);
    frameTick = false;
    const RunResult r = Run(EffectKind::Antlion, 1, 2);
    ASSERT_GT(r.frames, 2);
    // Three messages per tick, one tick per frame, and the tick is used up.
    EXPECT_EQ(waits, r.frames);
    EXPECT_EQ(pumps, 3 * r.frames);
    EXPECT_FALSE(frameTick);

    // A tick that came before the run shows the first frame at once.
    Clear();
    frameTick = true;
    const RunResult again = Run(EffectKind::Antlion, 1, 2);
    EXPECT_EQ(again.frames, r.frames);
    EXPECT_EQ(pumps, 3 * (r.frames - 1));
}

TEST_F(RunLoop, two_engines_stepped_alternately_give_the_frames_of_each_alone)
{
    // Two pictures, each with an engine of its own, emitted and stepped in
    // turn; then each again alone. Nothing of one may reach the other.
    const auto load = [](Engine& e, int size, int inkFrom) {
        e.workBitmap.Create(size, size);
        e.workBitmap.Canvas().Brush.Color = Bg;
        e.workBitmap.Canvas().FillRect({0, 0, size, size});
        for (int y = inkFrom; y < size - 1; ++y)
            for (int x = inkFrom; x < size - 1; ++x)
                e.workBitmap.Canvas().Pixels(x, y, Ink + static_cast<TColor>(x));
        e.imageWidth = size;
        e.imageHeight = size;
        e.bgColor = Bg;
    };
    const auto frame = [](Engine& e) {
        e.workBitmap.Canvas().Brush.Color = e.bgColor;
        e.workBitmap.Canvas().FillRect({0, 0, e.imageWidth, e.imageHeight});
        DrawParticles(e);
        return e.workBitmap.Pixels();
    };
    constexpr int Steps = 60;
    const auto alone = [&](int size, int inkFrom, void (*emit)(Engine&, std::int32_t)) {
        Engine e;
        load(e, size, inkFrom);
        emit(e, 2);
        std::vector<Pixels> frames;
        for (int i = 0; i < Steps; ++i) {
            StepParticles(e);
            frames.push_back(frame(e));
        }
        return frames;
    };

    Engine a;
    Engine b;
    load(a, 16, 2);
    load(b, 20, 5);
    EmitBurst(a, 2);
    EmitAntlion(b, 2);
    std::vector<Pixels> framesA;
    std::vector<Pixels> framesB;
    for (int i = 0; i < Steps; ++i) {
        StepParticles(a);
        StepParticles(b);
        framesA.push_back(frame(a));
        framesB.push_back(frame(b));
    }
    EXPECT_EQ(framesA, alone(16, 2, EmitBurst));
    EXPECT_EQ(framesB, alone(20, 5, EmitAntlion));
    EXPECT_NE(framesA.front(), framesA.back());
}

TEST_F(RunLoop, same_picture_and_settings_give_the_same_frames)
{
    Block(20, 20, 4, 4, 16, 16);
    Run(EffectKind::WeatherLeft, 2, 3);
    const std::vector<Pixels> first = written;
    Clear();
    Run(EffectKind::WeatherLeft, 2, 3);
    EXPECT_EQ(written, first);
    // A second run in the same process goes on where the stream stopped.
    const std::vector<Pixels> second = written;
    names.clear();
    written.clear();
    Run(EffectKind::WeatherLeft, 2, 3);
    EXPECT_NE(written, second);
}

class EffectChoice
    : public RunLoop
    , public ::testing::WithParamInterface<std::tuple<EffectKind, MoveRule>> {};

TEST_P(EffectChoice, runs_the_chosen_effects_emitter_with_the_parameter)
{
    const auto [effect, rule] = GetParam();
    Block(10, 10, 0, 0, 10, 10);
    std::vector<MoveRule> rules;
    callbacks.showFrame = [&] {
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
    EXPECT_TRUE(shown.empty());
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
