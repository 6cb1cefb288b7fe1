// A complete run of each effect, engine only: a 64 x 64 picture whose 4096
// pixels are all foreground, every drawn step sampled, no pacing, and no
// file written; and the same run counted ahead (FramesOfRun), which a run
// with a sheet makes before its first file.
#include "particles/Engine.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "runloop/Run.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void LoadPicture(Engine& engine)
{
    for (Bitmap* b : {&engine.workBitmap, &engine.pristineBitmap}) {
        b->Create(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                b->Canvas().Pixels(x, y,
                                   RGBColor(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 90));
    }
    engine.imageWidth = 64;
    engine.imageHeight = 64;
    // Not a colour of the picture: every pixel is foreground.
    engine.bgColor = 0x00FFFFFF;
}

void BM_Run(benchmark::State& state, EffectKind effect, int param)
{
    auto owned = std::make_unique<Engine>();
    Engine& engine = *owned;
    LoadPicture(engine);
    const RunSettings settings{effect, param, 4, FrameOrder::Ascending};
    RunResult result;
    for (auto _ : state) {
        // Every run as the first after start-up, so each iteration does the same work.
        engine.random = RandomStreamStart();
        engine.poolCursor = 0;
        Run run(engine, settings);
        while (run.Next())
            run.WriteFrame();
        result = run.Finish().result;
        benchmark::DoNotOptimize(result);
    }
    state.counters["steps"] = result.steps;
    state.counters["frames"] = result.frames;
}

BENCHMARK_CAPTURE(BM_Run, weather_right, EffectKind::WeatherRight, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, weather_left, EffectKind::WeatherLeft, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, antlion, EffectKind::Antlion, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, burst, EffectKind::Burst, 1)->Unit(benchmark::kMillisecond);

void BM_FramesOfRun(benchmark::State& state, EffectKind effect, int param)
{
    auto owned = std::make_unique<Engine>();
    Engine& engine = *owned;
    LoadPicture(engine);
    const RunSettings settings{effect, param, 4, FrameOrder::Ascending};
    int frames = 0;
    for (auto _ : state) {
        frames = FramesOfRun(engine, settings);
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = frames;
}

BENCHMARK_CAPTURE(BM_FramesOfRun, weather_right, EffectKind::WeatherRight, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramesOfRun, weather_left, EffectKind::WeatherLeft, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramesOfRun, antlion, EffectKind::Antlion, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FramesOfRun, burst, EffectKind::Burst, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
