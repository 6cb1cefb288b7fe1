// StepParticles over a full pool of 4096 live particles whose rule ages them.
#include "particles/Ageing.h"
#include "particles/Engine.h"
#include "particles/Particle.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void AgeOnly(Particle& p, Engine& engine)
{
    AgeParticle(p, engine);
}

void FillPool(Engine& engine)
{
    ClearParticles(engine);
    for (int i = 0; i < PoolSize; ++i) {
        Particle& p = *AllocParticle(engine);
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
    auto owned = std::make_unique<Engine>();
    Engine& engine = *owned;
    engine.imageWidth = 192;
    engine.imageHeight = 192;
    engine.bgColor = 0xFFFFFF;
    FillPool(engine);
    int steps = 0;
    for (auto _ : state) {
        StepParticles(engine);
        // Refill well before any life runs out (each step takes at most ~1.06).
        if (++steps == 20000) {
            state.PauseTiming();
            FillPool(engine);
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * PoolSize);
    state.counters["ns_per_particle_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * PoolSize), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepParticles);

}  // namespace

BENCHMARK_MAIN();
