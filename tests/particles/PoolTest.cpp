/*
 * Checks how particles are claimed, freed, stepped and drawn. Claims search the slots as a ring
 * from poolCursor, which moves on past the slot handed out; assigning a default Particle frees a
 * slot and leaves the cursor alone. Results are compared as slot indexes, and several tests rely
 * on a new Engine starting its cursor at 0. The drawing tests add a 4 by 4 bitmap and rely on
 * later claims landing in higher slots.
 */
#include "particles/Engine.h"
#include "particles/Particle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Pool : public ::testing::Test {
protected:
    Engine engine;

    // The pointer must lie inside ParticlePool, since subtracting null or a pointer into another
    // array is undefined.
    std::ptrdiff_t SlotOf(const Particle* p) { return p - engine.ParticlePool.data(); }
};

TEST_F(Pool, claims_wrap_from_4095_to_0)
{
    engine.poolCursor = 4094;
    EXPECT_EQ(SlotOf(AllocParticle(engine)), 4094);
    EXPECT_EQ(SlotOf(AllocParticle(engine)), 4095);
    EXPECT_EQ(SlotOf(AllocParticle(engine)), 0);
    EXPECT_EQ(engine.poolCursor, 1);
}

class FullPool
    : public Pool
    , public ::testing::WithParamInterface<int> {};

// With start 2048, i = 2048 gives (2048 + 2048) % 4096 = slot 0, and the last claim gets 2047,
// which brings the cursor back to 2048. The refused claim must leave it there.
TEST_P(FullPool, fills_every_slot_then_refuses_and_keeps_the_cursor)
{
    const int start = GetParam();
    engine.poolCursor = start;
    for (int i = 0; i < PoolSize; ++i) {
        Particle* p = AllocParticle(engine);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(SlotOf(p), (start + i) % PoolSize);
    }
    EXPECT_EQ(engine.poolCursor, start);
    EXPECT_EQ(AllocParticle(engine), nullptr);
    EXPECT_EQ(engine.poolCursor, start);
}

// Start 0 claims straight through, 1 wraps only for the last claim, and 4095 wraps right after the
// first.
INSTANTIATE_TEST_SUITE_P(Cursors, FullPool, ::testing::Values(0, 1, 2048, 4095));

TEST_F(Pool, only_free_slot_just_before_the_cursor_is_found_last)
{
    for (int i = 0; i < PoolSize; ++i)
        AllocParticle(engine);
    engine.ParticlePool[99] = Particle{};
    // The search has to pass 100 to 4095 and then 0 to 98 before it reaches 99; one step fewer
    // would report a full pool.
    engine.poolCursor = 100;
    EXPECT_EQ(SlotOf(AllocParticle(engine)), 99);
    EXPECT_EQ(engine.poolCursor, 100);
}

TEST_F(Pool, claimed_slot_has_only_active_set)
{
    Particle* p = AllocParticle(engine);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->active, 1);
    EXPECT_EQ(p->life, 0);
    EXPECT_EQ(p->drawKind, 0);
    EXPECT_EQ(p->move, nullptr);
}

TEST_F(Pool, cursor_survives_a_clear)
{
    for (int i = 0; i < 1000; ++i)
        AllocParticle(engine);
    ClearParticles(engine);
    // Slots 0 to 999 were claimed, so the next claim takes 1000 even though slot 0 is free again.
    EXPECT_EQ(SlotOf(AllocParticle(engine)), 1000);
    EXPECT_FALSE(engine.ParticlePool[0].active);
}

TEST_F(Pool, alive_and_ready_queries)
{
    EXPECT_FALSE(AnyParticleAlive(engine));
    EXPECT_FALSE(AnyParticleReady(engine));

    Particle* waiting = AllocParticle(engine);
    // A nonzero delay keeps a particle alive but not ready.
    waiting->delay = 3;
    EXPECT_TRUE(AnyParticleAlive(engine));
    EXPECT_FALSE(AnyParticleReady(engine));

    AllocParticle(engine);  // delay 0
    EXPECT_TRUE(AnyParticleReady(engine));
}

int stepCalls = 0;
void CountStep(Particle& p, Engine&)
{
    ++stepCalls;
    p = Particle{};  // a rule may free its own slot
}

TEST_F(Pool, step_calls_every_rule_once_even_when_it_frees_the_slot)
{
    // The counter is a global that outlives each fixture, so it is reset before counting.
    stepCalls = 0;
    for (int i = 0; i < 10; ++i)
        AllocParticle(engine)->move = CountStep;
    StepParticles(engine);
    EXPECT_EQ(stepCalls, 10);
    EXPECT_FALSE(AnyParticleAlive(engine));
}

// The span of slots in use narrows to its first and last slot that a pass
// acts on: a live one, or one that holds a rule though it is not live. A
// slot freed inside the span stays in it; once all are free the span is
// empty, and the next claim starts it afresh.
TEST_F(Pool, span_narrows_to_the_slots_a_pass_acts_on)
{
    ClearParticles(engine);
    engine.poolCursor = 100;
    std::vector<Particle*> claimed;
    claimed.reserve(10);
    for (int i = 0; i < 10; ++i)
        claimed.push_back(AllocParticle(engine));
    for (const int freed : {0, 1, 5, 9})
        *claimed[static_cast<std::size_t>(freed)] = Particle{};
    // Slot 108 is no longer live but holds a rule, so it still ends the span. With 100, 101, 105
    // and 109 freed, the span runs from 102 to 108: seven slots, including the free 105.
    claimed[8]->active = 0;
    claimed[8]->move = CountStep;
    NarrowSlotsInUse(engine);
    EXPECT_EQ(SlotsInUse(engine).data(), claimed[2]);
    EXPECT_EQ(SlotsInUse(engine).size(), 7u);

    for (Particle* p : claimed)
        *p = Particle{};
    NarrowSlotsInUse(engine);
    EXPECT_TRUE(SlotsInUse(engine).empty());
    Particle* next = AllocParticle(engine);
    EXPECT_EQ(SlotOf(next), 110);
    EXPECT_EQ(SlotsInUse(engine).data(), next);
    EXPECT_EQ(SlotsInUse(engine).size(), 1u);
}

class Drawing : public Pool {
protected:
    void SetUp() override
    {
        Pool::SetUp();
        engine.workBitmap.Create(4, 4);
        engine.imageWidth = 4;
        engine.imageHeight = 4;
    }

    // Takes whole pixels and stores them as fixed point with 16 fraction bits, so column 2 becomes
    // 131072. The claim is dereferenced unchecked, so a slot must be free. The returned reference
    // lets a test adjust the particle before drawing.
    Particle& Place(int x, int y, TColor color, int drawKind = 1)
    {
        Particle& p = *AllocParticle(engine);
        p.x = x * 65536;
        p.y = y * 65536;
        p.color = color;
        p.drawKind = drawKind;
        return p;
    }
};

TEST_F(Drawing, higher_slot_wins_a_shared_pixel)
{
    Place(1, 2, 0x0000FF);
    Place(1, 2, 0x00FF00);
    DrawParticles(engine);
    EXPECT_EQ(engine.workBitmap.Canvas().Pixels(1, 2), 0x00FF00u);
}

TEST_F(Drawing, draws_at_the_floor_of_the_position_and_skips_kind_zero)
{
    Particle& p = Place(0, 0, 0x123456);
    p.x = 2 * 65536 + 0xFFFF;  // 2.99… draws on column 2
    Place(3, 3, 0xABCDEF, 0);
    Place(9, 9, 0x111111);  // outside: ignored
    DrawParticles(engine);
    EXPECT_EQ(engine.workBitmap.Canvas().Pixels(2, 0), 0x123456u);
    // Pixel (3, 3) keeps its initial 0 because the particle placed there has kind 0.
    EXPECT_EQ(engine.workBitmap.Canvas().Pixels(3, 3), 0u);
}

TEST_F(Drawing, waiting_particle_is_drawn_too)
{
    Place(1, 1, 0x445566).delay = 5;
    DrawParticles(engine);
    EXPECT_EQ(engine.workBitmap.Canvas().Pixels(1, 1), 0x445566u);
}

}  // namespace
