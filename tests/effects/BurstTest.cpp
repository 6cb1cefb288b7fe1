/*
 * Checks an effect that cuts the picture into square blocks and throws each one off as a whole.
 * EmitBurst gives a block's inked pixels one shared direction and delay, taken from two random
 * bytes; StepParticles counts the delay down, then moves the particle and adds gravity. The motion
 * tests fill in a particle by hand and so do not depend on the emitter.
 */
#include "effects/Burst.h"

#include "EffectFixture.h"
#include "particles/Trig.h"

namespace {

class Burst : public EffectFixture {};

TEST_F(Burst, upward_block_rises_eight_steps_then_falls)
{
    Picture(64, 64);
    Particle& p = *AllocParticle(engine);
    p.x = Fx(10);
    p.y = Fx(20);
    p.vx = 4 * Cos256(192);
    p.vy = 4 * Sin256(192);
    ASSERT_EQ(p.vx, 0);
    ASSERT_EQ(p.vy, -131064);
    p.life = 0x80000;
    p.delay = 1;
    p.drawKind = 1;
    p.move = MoveBurst;

    // y after the move and vy after the step, for steps 1 to 9.
    const std::int32_t ys[] = {Fx(20), 1179656, 1064976, 966680, 884768, 819240, 770096, 737336, 720960};
    // The first step only uses up the delay. Each later one moves by the old vy, then adds 0x4000
    // (16384): step 2 takes y from 1310720 to 1179656 and leaves vy at -114680. Eight additions
    // make 131072, so step 9 ends at 8, just past the turn.
    const std::int32_t vys[] = {-131064, -114680, -98296, -81912, -65528, -49144, -32760, -16376, 8};
    for (int step = 0; step < 9; ++step) {
        StepParticles(engine);
        SCOPED_TRACE(step + 1);
        ASSERT_EQ(p.active, 1);
        EXPECT_EQ(p.delay, 0);
        EXPECT_EQ(p.y, ys[step]);
        EXPECT_EQ(p.vy, vys[step]);
        EXPECT_EQ(p.x, Fx(10));
    }
    StepParticles(engine);
    EXPECT_EQ(p.y, 720960 + 8);  // from step 10 on it falls
    EXPECT_EQ(p.vy, 8 + 0x4000);
}

class BurstDelay
    : public EffectFixture
    , public ::testing::WithParamInterface<int> {};

TEST_P(BurstDelay, waits_in_place_unfaded_then_moves)
{
    const int delay = GetParam();
    Picture(64, 64);
    Particle& p = *AllocParticle(engine);
    p.x = Fx(30);
    p.y = Fx(30);
    p.vx = 4 * Cos256(0);
    p.life = 0x80000;
    p.delay = delay;
    p.color = p.baseColor = Ink;
    p.drawKind = 1;
    p.move = MoveBurst;
    // With delay 2 the steps leave 1, then 0, and only the second makes the particle ready; it
    // first moves in the step after the loop. Delay 0 skips the loop.
    for (int step = 1; step <= delay; ++step) {
        StepParticles(engine);
        EXPECT_EQ(p.x, Fx(30));
        EXPECT_EQ(p.life, 0x80000);
        EXPECT_EQ(p.color, Ink);
        EXPECT_EQ(p.delay, delay - step);
        EXPECT_EQ(AnyParticleReady(engine), step == delay);
    }
    EXPECT_EQ(DrawsSoFar(), 0);
    // The stream starts afresh, so the one draw counted below belongs to the step that moves.
    engine.random = RandomStreamStart();
    StepParticles(engine);
    EXPECT_EQ(p.x, Fx(30) + 131064);
    EXPECT_NE(p.color, Ink);
    EXPECT_EQ(DrawsSoFar(), 1);
}

INSTANTIATE_TEST_SUITE_P(Delays, BurstDelay, ::testing::Values(0, 1, 2, 3));

TEST_F(Burst, cuts_six_by_six_into_four_blocks_in_row_order)
{
    // The bitmap is larger than the picture's size: nothing past column 5 or
    // row 5 may be read.
    Picture(8, 8);
    engine.workBitmap.Canvas().Brush.Color = Ink;
    engine.workBitmap.Canvas().FillRect({0, 0, 8, 8});
    engine.imageWidth = 6;
    engine.imageHeight = 6;
    effectParam = 3;
    EmitBurst(engine, effectParam);

    // Directions 0x85, 0xEE, 0x67, 0x4A; delays 0xE2, 0x4F, 0x9C, 0x8B AND 3.
    struct Block {
        int left, top, right, bottom, direction, delay;
    };
    // Parameter 3 gives blocks of 4 x 4, clipped at the picture's edge; right and bottom are
    // exclusive. Each block draws its direction first, then its delay: 0x85 is 133, and 0xE2 AND 3
    // is 2.
    const Block blocks[] = {{0, 0, 4, 4, 133, 2}, {4, 0, 6, 4, 238, 3}, {0, 4, 4, 6, 103, 0}, {4, 4, 6, 6, 74, 3}};
    std::size_t slot = 0;
    for (const Block& b : blocks) {
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) {
                // The pool is filled block by block, and by rows within a block: slot 4 is pixel
                // (0, 1), not (4, 0).
                const Particle& p = engine.ParticlePool[slot++];
                SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
                ASSERT_EQ(p.active, 1);
                EXPECT_EQ(p.x, Fx(x));
                EXPECT_EQ(p.y, Fx(y));
                EXPECT_EQ(p.vx, 4 * Cos256(b.direction));
                EXPECT_EQ(p.vy, 4 * Sin256(b.direction));
                EXPECT_EQ(p.delay, b.delay);
                EXPECT_EQ(p.angle, 0);
                EXPECT_EQ(p.life, 0x80000);
                EXPECT_EQ(p.color, Ink);
                EXPECT_EQ(p.baseColor, Ink);
                EXPECT_EQ(p.drawKind, 1);
                EXPECT_EQ(p.move, &MoveBurst);
            }
        }
    }
    EXPECT_EQ(slot, 36u);
    EXPECT_EQ(Live().size(), 36u);
    EXPECT_EQ(DrawsSoFar(), 8);
}

struct DrawCase {
    int width, height, param, draws;
};

class BurstDraws
    : public EffectFixture
    , public ::testing::WithParamInterface<DrawCase> {};

TEST_P(BurstDraws, two_per_block_whatever_the_picture_shows)
{
    const DrawCase& c = GetParam();
    Picture(c.width, c.height);
    effectParam = c.param;
    EmitBurst(engine, effectParam);
    EXPECT_TRUE(Live().empty());
    EXPECT_EQ(DrawsSoFar(), c.draws);
}

// Parameters 1, 2 and 3 give block sides of 1, 2 and 4. A clipped block draws like a full one: 7 x
// 5 at side 2 has 4 x 3 = 12 blocks, so 24 draws, although the blank picture emits nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, BurstDraws,
                         ::testing::Values(DrawCase{6, 6, 3, 8}, DrawCase{8, 8, 3, 8}, DrawCase{9, 8, 3, 12},
                                           DrawCase{7, 5, 2, 24}, DrawCase{5, 3, 1, 30}, DrawCase{1, 1, 3, 2},
                                           DrawCase{15, 16, 1, 480}, DrawCase{3, 200, 2, 400}),
                         [](const auto& tp) {
                             return std::to_string(tp.param.width) + "x" + std::to_string(tp.param.height) + "_param_" +
                                    std::to_string(tp.param.param);
                         });

TEST_F(Burst, background_blocks_do_not_shift_the_later_blocks_draws)
{
    // Two pictures that differ only in the first block: the last block's
    // particle gets the same direction and delay in both.
    Picture(8, 2);
    // Side 2 cuts the 8 x 2 picture into four blocks; pixel (7, 1) lies in the last, which gets
    // the seventh and eighth draws.
    effectParam = 2;
    Ink_(7, 1);
    EmitBurst(engine, effectParam);
    // A copy, because the second emission reuses slot 0.
    const Particle withEmptyFirst = engine.ParticlePool[0];

    engine.random = RandomStreamStart();
    // With the cursor back at 0, the first block's two particles take slots 0 and 1 and the last
    // block's particle slot 2.
    ClearParticles(engine), engine.poolCursor = 0;
    Ink_(0, 0);
    Ink_(1, 1);
    EmitBurst(engine, effectParam);
    ASSERT_EQ(Live().size(), 3u);
    const Particle& last = engine.ParticlePool[2];
    EXPECT_EQ(last.x, Fx(7));
    EXPECT_EQ(last.vx, withEmptyFirst.vx);
    EXPECT_EQ(last.vy, withEmptyFirst.vy);
    EXPECT_EQ(last.delay, withEmptyFirst.delay);
    // The two particles of the first block share its draws.
    EXPECT_EQ(engine.ParticlePool[0].vx, engine.ParticlePool[1].vx);
    EXPECT_EQ(engine.ParticlePool[0].delay, engine.ParticlePool[1].delay);
}

}  // namespace
