/*
 * Checks one ageing step of a particle: life drops by a random amount, the colour fades toward the
 * background, and the slot is zeroed once life falls below two or the position leaves the picture.
 * The particle tests start from Fresh, position the random stream, call AgeParticle and inspect
 * the result. That stream is part of the engine, so it must be positioned again before each ageing
 * whose loss has to be known. The colour table is compared with FadeChannel separately, without
 * any particle.
 */
#include "particles/Ageing.h"
#include "particles/Engine.h"
#include "particles/Particle.h"
#include "particles/Random.h"

#include <gtest/gtest.h>

namespace {

// Positions the random stream so that the next RandomByte returns `value`:
// finds the value's first call in the start-up stream, then replays up to it.
void NextRandomIs(Engine& engine, std::uint8_t value)
{
    engine.random = RandomStreamStart();
    int calls = 0;
    while (RandomByte(engine) != value) {
        ++calls;
        // The value must occur among the first 512 bytes. A failed ASSERT returns only from this
        // helper, so the calling test still runs on.
        ASSERT_LT(calls, 512) << "the stream never yields " << int(value);
    }
    // The search has already consumed the matching byte, so the stream is rewound and only the
    // calls before it are repeated.
    engine.random = RandomStreamStart();
    for (int k = 0; k < calls; ++k)
        RandomByte(engine);
}

class Ageing : public ::testing::Test {
protected:
    Engine engine;

    void SetUp() override
    {
        engine.imageWidth = 20;
        engine.imageHeight = 10;
        engine.bgColor = 0;
    }

    // Life is 8.0 in 16.16 and the position (5, 5) lies inside the 20 x 10 picture, so one ageing
    // cannot kill this particle unless a test changes a field.
    static Particle Fresh(TColor base)
    {
        Particle p{};
        p.active = 1;
        p.life = 0x80000;
        p.x = 5 * 65536;
        p.y = 5 * 65536;
        p.drawKind = 1;
        p.color = base;
        p.baseColor = base;
        return p;
    }
};

TEST_F(Ageing, fresh_particle_loses_between_a_sixteenth_and_just_over_one)
{
    // The loss is r * 256 + 4096: 1/16 for r = 0, and 69376 / 65536, about 1.06, for r = 255.
    NextRandomIs(engine, 0);
    Particle p = Fresh(0xC8);
    AgeParticle(p, engine);
    EXPECT_EQ(p.life, 0x80000 - 4096);  // 7.9375

    NextRandomIs(engine, 255);
    p = Fresh(0xC8);
    AgeParticle(p, engine);
    EXPECT_EQ(p.life, 0x80000 - (255 * 256 + 4096));  // 6.94140625
    EXPECT_EQ(p.active, 1);
}

// L is the whole life left after ageing. The expected value is base moved (8 - L) / 8 of the way
// to bg, with fractions rounded toward bg: 201 to 0 at L = 7 is 175.875 and gives 175, while 1 to
// 200 is 25.875 and gives 26.
struct FadeCase {
    int base;
    int bg;
    std::int32_t L;
    int expected;
};

class Fade
    : public Ageing
    , public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fade, moves_each_channel_toward_the_background)
{
    const FadeCase c = GetParam();
    // The same case in each of the three channels.
    for (int shift : {0, 8, 16}) {
        engine.bgColor = static_cast<TColor>(c.bg) << shift;
        Particle p = Fresh(static_cast<TColor>(c.base) << shift);
        p.life = c.L * 65536 + 4096;  // one ageing with r = 0 leaves exactly L
        NextRandomIs(engine, 0);
        AgeParticle(p, engine);
        ASSERT_EQ(p.active, 1);
        // The other two channels are zero in both base and background, so comparing the whole
        // colour also catches spill between channels.
        EXPECT_EQ(p.color, static_cast<TColor>(c.expected) << shift) << "shift " << shift;
    }
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, Fade,
                         ::testing::Values(FadeCase{200, 0, 7, 175}, FadeCase{201, 0, 7, 175}, FadeCase{0, 200, 7, 25},
                                           FadeCase{1, 200, 7, 26}, FadeCase{0, 255, 7, 32}, FadeCase{100, 0, 2, 25},
                                           FadeCase{0, 255, 2, 192}));

TEST(FadeTable, gives_the_formula_for_every_channel_value_life_and_background)
{
    // Backgrounds alternate, so the table is worked out again each time;
    // lives outside 2 .. 8 take the formula itself.
    FadeTable table;
    for (const TColor bg : {0x00FFFFFFu, 0x00000000u, 0x00FF00FFu, 0x00123456u, 0x00FFFFFFu})
        for (std::int32_t L = -1; L <= 12; ++L)
            for (TColor k = 0; k < 256; ++k) {
                // Each channel runs through all 256 values but in a different order, so mixed-up
                // channels show: k = 1 gives 1, 254 and 7.
                const TColor base = k | (255 - k) << 8 | (k * 7 & 0xFF) << 16;
                const TColor expected =
                    FadeChannel(base, bg, 0, L) | FadeChannel(base, bg, 8, L) | FadeChannel(base, bg, 16, L);
                ASSERT_EQ(table.Fade(base, bg, L), expected)
                    << std::hex << "bg " << bg << " base " << base << " L " << L;
            }
}

TEST_F(Ageing, life_of_exactly_two_lives_and_just_below_dies)
{
    Particle p = Fresh(100);
    p.life = 2 * 65536 + 4096;
    NextRandomIs(engine, 0);
    AgeParticle(p, engine);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.life, 2 * 65536);
    EXPECT_EQ(p.color, 25u);

    p = Fresh(100);
    // One unit less than above: 135167 - 4096 = 131071, just under 2.0.
    p.life = 2 * 65536 + 4095;
    NextRandomIs(engine, 0);
    AgeParticle(p, engine);
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(p.color, 0u);  // the whole slot is zero
    EXPECT_EQ(p.baseColor, 0u);
}

struct EdgeCase {
    std::int32_t x;  // 16.16
    std::int32_t y;
    bool survives;
};

class LeavingPicture
    : public Ageing
    , public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(LeavingPicture, frees_only_past_the_strict_bounds)
{
    // Picture 20 x 10.
    Particle p = Fresh(100);
    p.x = GetParam().x;
    p.y = GetParam().y;
    NextRandomIs(engine, 0);
    AgeParticle(p, engine);
    EXPECT_EQ(p.active == 1, GetParam().survives);
    if (!GetParam().survives) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.move, nullptr);
    }
}

// The whole part, rounded down, must lie in 0 .. width and 0 .. height, both ends included. So
// -0.5 counts as -1 and is freed, while 20 + 65535/65536 counts as 20 and stays.
INSTANTIATE_TEST_SUITE_P(
    Bounds, LeavingPicture,
    ::testing::Values(EdgeCase{-1 * 65536, 5 * 65536, false}, EdgeCase{-32768, 5 * 65536, false},  // x = -0.5
                      EdgeCase{0, 5 * 65536, true}, EdgeCase{20 * 65536, 5 * 65536, true},
                      EdgeCase{21 * 65536, 5 * 65536, false}, EdgeCase{5 * 65536, -1 * 65536, false},
                      EdgeCase{5 * 65536, 10 * 65536, true}, EdgeCase{5 * 65536, 11 * 65536, false},
                      EdgeCase{20 * 65536 + 65535, 10 * 65536 + 65535, true}));

TEST_F(Ageing, draws_one_byte_first_even_for_a_dying_particle)
{
    engine.random = RandomStreamStart();
    Particle p = Fresh(100);
    p.life = 0;  // dies at once
    AgeParticle(p, engine);
    // Holds only if the ageing drew exactly one byte, so dying must not change how far the stream
    // advances.
    EXPECT_EQ(RandomByte(engine), 0xE2);  // the second byte of the stream
}

}  // namespace
