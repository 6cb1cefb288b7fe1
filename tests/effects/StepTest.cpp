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
    Stepper stepAndDraw;
    MoveRule foreign;  // a rule of another effect, planted in a few slots
};

// Compares slot by slot, free slots included, so the same particles in another slot order count as
// a difference.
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

// A second engine with the picture, the pool and the random stream of
// `engine`, whose passes visit every slot.
std::unique_ptr<Engine> Twin(const Engine& engine)
{
    auto twin = std::make_unique<Engine>();
    twin->workBitmap.Assign(engine.workBitmap);
    twin->imageWidth = engine.imageWidth;
    twin->imageHeight = engine.imageHeight;
    twin->bgColor = engine.bgColor;
    twin->ParticlePool = engine.ParticlePool;
    twin->poolCursor = engine.poolCursor;
    twin->random = engine.random;
    return twin;
}

bool SameStreams(const Engine& a, const Engine& b)
{
    return std::memcmp(&a.random, &b.random, sizeof a.random) == 0;
}

bool SamePictures(const Engine& a, const Engine& b)
{
    for (int y = 0; y < a.imageHeight; ++y)
        for (int x = 0; x < a.imageWidth; ++x)
            if (a.workBitmap.Canvas().Pixels(x, y) != b.workBitmap.Canvas().Pixels(x, y))
                return false;
    return true;
}

void FillBackground(Engine& engine)
{
    engine.workBitmap.Canvas().Brush.Color = engine.bgColor;
    engine.workBitmap.Canvas().FillRect({0, 0, engine.imageWidth, engine.imageHeight});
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
// is given the pool alone and visits every slot. The step that draws as it
// goes leaves the pool of the step and the picture that DrawParticles draws
// after it.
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

        const std::unique_ptr<Engine> twin = Twin(engine);
        const std::unique_ptr<Engine> drawn = Twin(engine);
        drawn->poolInUseFrom = engine.poolInUseFrom;
        drawn->poolInUseTo = engine.poolInUseTo;

        int steps = 0;
        for (; steps < 300 && AnyParticleAlive(engine); ++steps) {
            GetParam().step(engine);
            StepParticles(*twin);
            ASSERT_TRUE(SamePools(engine, *twin)) << "after step " << steps + 1;
            ASSERT_TRUE(SameStreams(engine, *twin)) << "after step " << steps + 1;
            FillBackground(*drawn);
            GetParam().stepAndDraw(*drawn);
            FillBackground(*twin);
            DrawParticles(*twin);
            ASSERT_TRUE(SamePools(*drawn, *twin)) << "after step " << steps + 1;
            ASSERT_TRUE(SameStreams(*drawn, *twin)) << "after step " << steps + 1;
            ASSERT_TRUE(SamePictures(*drawn, *twin)) << "after step " << steps + 1;
        }
        EXPECT_GT(steps, 5);
        EXPECT_FALSE(AnyParticleAlive(*twin));
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, EffectStep,
    ::testing::Values(StepCase{"weather_right", EmitWeatherRight, StepWeatherRight, StepAndDrawWeatherRight, MoveBurst},
                      StepCase{"weather_left", EmitWeatherLeft, StepWeatherLeft, StepAndDrawWeatherLeft, MoveAntlion},
                      StepCase{"antlion", EmitAntlion, StepAntlion, StepAndDrawAntlion, MoveWeatherLeft},
                      StepCase{"burst", EmitBurst, StepBurst, StepAndDrawBurst, MoveWeatherRight}),
    [](const ::testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

// While every particle waits, the steps until the first is ready are made
// at once, as the generic loop makes them one by one: the same delays, no
// random draw, none ready, and the next step makes one ready. A particle
// whose delay is negative (one beyond the right-hand front's reach) counts
// down with the others and never ends the wait.
struct WaitCase {
    const char* name;
    Emitter emit;
    MoveRule rule;
    int firstInk;  // the least x + y inked: the front reaches it first or last
};

class EffectWait
    : public EffectFixture
    , public ::testing::WithParamInterface<WaitCase> {};

TEST_P(EffectWait, makes_the_generic_steps_until_the_first_particle_is_ready)
{
    Picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (x + y >= GetParam().firstInk && (x * 3 + y) % 4 == 0)
                Ink_(x, y);
    ClearParticles(engine);
    GetParam().emit(engine, 1);
    engine.ParticlePool[7].delay = -5;
    const std::unique_ptr<Engine> twin = Twin(engine);

    EXPECT_EQ(StepWhileEveryoneWaits(engine, GetParam().rule, 3), 3);
    const int made = 3 + StepWhileEveryoneWaits(engine, GetParam().rule, MaxSteps);
    EXPECT_GT(made, 10);
    for (int step = 1; step <= made; ++step) {
        StepParticles(*twin);
        ASSERT_FALSE(AnyParticleReady(*twin)) << "after step " << step;
    }
    EXPECT_TRUE(SamePools(engine, *twin));
    EXPECT_TRUE(SameStreams(engine, *twin));
    EXPECT_EQ(engine.ParticlePool[7].delay, -5 - made);
    EXPECT_EQ(StepWhileEveryoneWaits(engine, GetParam().rule, MaxSteps), 0);
    StepParticles(engine);
    EXPECT_TRUE(AnyParticleReady(engine));

    // Nothing is made at once while a slot holds another rule.
    const std::unique_ptr<Engine> mixed = Twin(*twin);
    mixed->ParticlePool[7].move = MoveAntlion;
    EXPECT_EQ(StepWhileEveryoneWaits(*mixed, GetParam().rule, MaxSteps), 0);
    mixed->ParticlePool[7].move = GetParam().rule;
    EXPECT_TRUE(SamePools(*mixed, *twin));
}

INSTANTIATE_TEST_SUITE_P(Weathering, EffectWait,
                         ::testing::Values(WaitCase{"weather_right", EmitWeatherRight, MoveWeatherRight, 0},
                                           WaitCase{"weather_left", EmitWeatherLeft, MoveWeatherLeft, 48}),
                         [](const ::testing::TestParamInfo<WaitCase>& c) { return std::string(c.param.name); });

// A burst's fragments that wait at all wait three steps at most, beside
// others that move at once: nothing to make at once.
class BurstWait : public EffectFixture {};

TEST_F(BurstWait, a_burst_with_a_fragment_that_moves_at_once_makes_no_step_at_once)
{
    Picture(24, 24);
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x)
            Ink_(x, y);
    ClearParticles(engine);
    EmitBurst(engine, 1);
    ASSERT_TRUE(AnyParticleReady(engine));
    const std::unique_ptr<Engine> twin = Twin(engine);
    EXPECT_EQ(StepWhileEveryoneWaits(engine, MoveBurst, MaxSteps), 0);
    EXPECT_TRUE(SamePools(engine, *twin));
}

}  // namespace
