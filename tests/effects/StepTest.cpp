#include "EffectFixture.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using Emitter = void (*)(Engine&, std::int32_t);
using Stepper = void (*)(Engine&);

struct StepCase {
    const char* name;
    Emitter emit;
    Stepper step;
    MoveRule foreign;  // a rule of another effect, planted in a few slots
};

bool SamePools(const Engine& a, const Engine& b)
{
    for (std::size_t i = 0; i < a.ParticlePool.size(); ++i) {
        const Particle& p = a.ParticlePool[i];
        const Particle& q = b.ParticlePool[i];
        if (p.active != q.active || p.angle != q.angle || p.life != q.life || p.delay != q.delay || p.x != q.x ||
            p.y != q.y || p.vx != q.vx || p.vy != q.vy || p.color != q.color || p.baseColor != q.baseColor ||
            p.drawKind != q.drawKind || p.move != q.move)
            return false;
    }
    return true;
}

class EffectStep
    : public EffectFixture
    , public ::testing::WithParamInterface<StepCase> {};

// The effect's own step loop, which calls its rule directly, takes exactly
// the steps that StepParticles takes through each slot's rule over the whole
// pool: the same particles, the same random draws, also for slots that hold
// another rule. The run's particles are claimed from a cleared pool as a run
// claims them, from the cursor on, so that the effect's loop visits only the
// slots in use (wrapping round the pool's end in the last case); the twin
// is given the pool alone and visits every slot.
TEST_P(EffectStep, equals_the_generic_step_to_the_last_particle)
{
    Picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = (y * 7) % 5; x < 40; x += 3)
            Ink_(x, y, 0x00102030u * static_cast<TColor>(1 + (x + y) % 7));
    for (const std::int32_t cursor : {0, 1500, PoolSize - 100}) {
        SCOPED_TRACE("claims from slot " + std::to_string(cursor));
        ClearParticles(engine);
        engine.poolCursor = cursor;
        engine.random = RandomStreamStart();
        GetParam().emit(engine, 2);
        for (const std::int32_t offset : {3, 50, 200}) {
            Particle& p = engine.ParticlePool[static_cast<std::size_t>((cursor + offset) % PoolSize)];
            if (p.active != 0)
                p.move = GetParam().foreign;
        }

        auto twin = std::make_unique<Engine>();
        twin->workBitmap.Assign(engine.workBitmap);
        twin->imageWidth = engine.imageWidth;
        twin->imageHeight = engine.imageHeight;
        twin->bgColor = engine.bgColor;
        twin->ParticlePool = engine.ParticlePool;
        twin->poolCursor = engine.poolCursor;
        twin->random = engine.random;

        int steps = 0;
        for (; steps < 300 && AnyParticleAlive(engine); ++steps) {
            GetParam().step(engine);
            StepParticles(*twin);
            ASSERT_TRUE(SamePools(engine, *twin)) << "after step " << steps + 1;
            ASSERT_EQ(std::memcmp(&engine.random, &twin->random, sizeof engine.random), 0)
                << "after step " << steps + 1;
        }
        EXPECT_GT(steps, 5);
        EXPECT_FALSE(AnyParticleAlive(*twin));
    }
}

INSTANTIATE_TEST_SUITE_P(All, EffectStep,
                         ::testing::Values(StepCase{"weather_right", EmitWeatherRight, StepWeatherRight, MoveBurst},
                                           StepCase{"weather_left", EmitWeatherLeft, StepWeatherLeft, MoveAntlion},
                                           StepCase{"antlion", EmitAntlion, StepAntlion, MoveWeatherLeft},
                                           StepCase{"burst", EmitBurst, StepBurst, MoveWeatherRight}),
                         [](const ::testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

}  // namespace
