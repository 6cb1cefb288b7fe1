// StepParticles over a full pool of 4096 live particles whose rule ages them.
#include "image/ImageState.h"
#include "particles/Particle.h"

#include <benchmark/benchmark.h>

namespace {

void AgeOnly(Particle& p) { AgeParticle(p); }

void FillPool()
{
    ClearParticles();
    for (int i = 0; i < PoolSize; ++i) {
        Particle& p = *AllocParticle();
        p.x = (i % 64) * 65536;
        p.y = (i / 64) * 65536;
        // Enough life that nobody dies during one measured batch of steps.
        p.life = 0x7FFF0000;
        p.color = p.baseColor = 0x336699;
        p.drawKind = 1;
        p.move = AgeOnly;
    }
}

void BM_StepParticles(benchmark::State& state)
{
    CreateImageState();
    imageWidth = 192;
    imageHeight = 192;
    bgColor = 0xFFFFFF;
    FillPool();
    int steps = 0;
    for (auto _ : state) {
        StepParticles();
        // Refill well before any life runs out (each step takes at most ~1.06).
        if (++steps == 20000) {
            state.PauseTiming();
            FillPool();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * PoolSize);
    state.counters["ns_per_particle_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * PoolSize), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepParticles);

} // namespace

BENCHMARK_MAIN();
