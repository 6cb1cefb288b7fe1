// A complete run of each effect, engine only: a 64 x 64 picture whose 4096
// pixels are all foreground, every drawn step sampled, no pacing, and a
// writeFrame that does nothing.
#include "image/ImageState.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "runloop/RunLoop.h"

#include <benchmark/benchmark.h>

namespace {

void LoadPicture()
{
    CreateImageState();
    for (TBitmap* b : {workBitmap, pristineBitmap}) {
        b->Create(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                b->Canvas().Pixels(x, y, RGBColor(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 90));
    }
    imageWidth = 64;
    imageHeight = 64;
    // Not a colour of the picture: every pixel is foreground.
    bgColor = 0x00FFFFFF;
    frameBasePath = "bench";
}

void BM_Run(benchmark::State& state, EffectKind effect, int param)
{
    LoadPicture();
    RunCallbacks callbacks;
    callbacks.pumpMessages = [] { frameTick = true; };
    callbacks.showFrame = [] {};
    callbacks.writeFrame = [](const std::string&) {};
    const RunSettings settings{effect, param, 4, FrameOrder::Ascending};
    RunResult result;
    for (auto _ : state) {
        // Every run as the first after start-up, so each iteration does the same work.
        ResetRandomForTesting();
        ResetPoolForTesting();
        frameTick = true;
        result = RunAnimation(settings, callbacks);
        benchmark::DoNotOptimize(result);
    }
    state.counters["steps"] = result.steps;
    state.counters["frames"] = result.frames;
}

BENCHMARK_CAPTURE(BM_Run, weather_right, EffectKind::WeatherRight, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, weather_left, EffectKind::WeatherLeft, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, antlion, EffectKind::Antlion, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, burst, EffectKind::Burst, 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
