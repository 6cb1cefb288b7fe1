/*
 * Pins down the weathering effect in numbers: how long each particle waits, what the emitters
 * write into a slot, and what one moving step does to it. Most tests ink a few pixels, emit, and
 * read the pool back after a known number of generic steps; others call a move rule directly on a
 * particle outside the pool. The expected values rest on the random stream starting with 133, 226,
 * 238, 79, so the order of draws matters: one per pixel on emission, then drift and age in each
 * moving step.
 */
#include "effects/Weathering.h"

#include "EffectFixture.h"
#include "particles/Fixed.h"
#include "particles/Trig.h"

namespace {

class Weathering : public EffectFixture {};

enum class Side { Right, Left };

// The delays follow (384 - x - y) / (4 * param) for the right side and (x + y) / (4 * param) for
// the left, in integer division that truncates toward zero. At speed 8, pixel (100, 90) gives 194
// / 32 = 6.
struct DelayCase {
    const char* name;
    Side side;
    int param;
    int width, height;
    int x, y;
    std::int32_t delay;
};

class WeatheringDelay
    : public EffectFixture
    , public ::testing::WithParamInterface<DelayCase> {};

TEST_P(WeatheringDelay, follows_the_front)
{
    const DelayCase& c = GetParam();
    Picture(c.width, c.height);
    Ink_(c.x, c.y);
    effectParam = c.param;
    if (c.side == Side::Right)
        EmitWeatherRight(engine, effectParam);
    else
        EmitWeatherLeft(engine, effectParam);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0]->delay, c.delay);
}

// The pairs of neighbours show the truncation. On the left at speed 3 the divisor is 12, so (5, 6)
// gives 11 / 12 = 0 and (6, 6) gives 1. Past the limit on the right, (290, 96) gives -2 / 4 = 0
// and (299, 99) gives -14 / 4 = -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeatheringDelay,
    ::testing::Values(DelayCase{"right_front_starts_at_384", Side::Right, 1, 1, 1, 0, 0, 96},
                      DelayCase{"left_top_left_moves_first", Side::Left, 1, 1, 1, 0, 0, 0},
                      DelayCase{"right_bottom_right_of_192", Side::Right, 1, 192, 192, 191, 191, 0},
                      DelayCase{"right_top_left_of_192", Side::Right, 1, 192, 192, 0, 0, 96},
                      DelayCase{"right_speed_8_top_left", Side::Right, 8, 10, 10, 0, 0, 12},
                      DelayCase{"right_speed_8_truncates", Side::Right, 8, 192, 192, 100, 90, 6},
                      DelayCase{"left_speed_3_truncates_to_0", Side::Left, 3, 10, 10, 5, 6, 0},
                      DelayCase{"left_speed_3_next_diagonal", Side::Left, 3, 10, 10, 6, 6, 1},
                      DelayCase{"right_64_first_mover", Side::Right, 1, 64, 64, 63, 63, 64},
                      DelayCase{"left_far_corner", Side::Left, 2, 192, 192, 191, 191, 47},
                      // Beyond the size limit: a quotient between -1 and 0 truncates
                      // to 0, a larger sum gives a negative delay.
                      DelayCase{"right_past_384_truncates_to_0", Side::Right, 1, 300, 100, 290, 96, 0},
                      DelayCase{"right_past_384_negative", Side::Right, 1, 300, 100, 299, 99, -3}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Weathering, emits_one_particle_per_foreground_pixel_in_visiting_order)
{
    Picture(5, 3);
    // Visiting order: (3,0), (0,1), (4,1), (1,2); any colour but the background.
    Ink_(1, 2, 0x000000);
    // The pixels are inked in another order than the expected one, so the slot order can come only
    // from the emitter's scan, row by row and left to right.
    Ink_(4, 1, 0x0000FF);
    Ink_(0, 1, 0x00FFFFFE);
    Ink_(3, 0, 0x00123456);
    EmitWeatherRight(engine, effectParam);

    const std::vector<const Particle*> live = Live();
    ASSERT_EQ(live.size(), 4u);
    const int xs[] = {3, 0, 4, 1};
    const int ys[] = {0, 1, 1, 2};
    const TColor colors[] = {0x00123456, 0x00FFFFFE, 0x0000FF, 0x000000};
    // The first bytes of the stream, one per particle.
    const int angles[] = {133, 226, 238, 79};
    for (std::size_t i = 0; i < 4; ++i) {
        const Particle& p = *live[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(&p, &engine.ParticlePool[i]);
        EXPECT_EQ(p.x, Fx(xs[i]));
        EXPECT_EQ(p.y, Fx(ys[i]));
        EXPECT_EQ(p.angle, Fx(angles[i]));
        // The four delays are 95, 95, 94 and 95.
        EXPECT_EQ(p.delay, (384 - xs[i] - ys[i]) / 4);
        EXPECT_EQ(p.life, 0x80000);
        EXPECT_EQ(p.color, colors[i]);
        EXPECT_EQ(p.baseColor, colors[i]);
        EXPECT_EQ(p.drawKind, 1);
        EXPECT_EQ(p.radius, 0);
        EXPECT_EQ(p.vx, 0);
        EXPECT_EQ(p.vy, 0);
        EXPECT_EQ(p.move, &MoveWeatherRight);
    }
    // DrawsSoFar itself takes 16 bytes from the engine's stream, so it has to be the last use of
    // that stream in a test.
    EXPECT_EQ(DrawsSoFar(), 4);
}

TEST_F(Weathering, left_emitter_sets_the_left_rule)
{
    Picture(2, 2);
    Ink_(1, 1);
    EmitWeatherLeft(engine, effectParam);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0]->move, &MoveWeatherLeft);
    EXPECT_EQ(Live()[0]->angle, Fx(133));
}

TEST_F(Weathering, single_pixel_waits_96_steps_and_leaves_upward_in_step_97)
{
    Picture(1, 1);
    Ink_(0, 0, 0);
    EmitWeatherRight(engine, effectParam);
    // The reference stays valid after the particle is freed, because its slot remains in the pool;
    // that is how the cleared fields can be read below.
    const Particle& p = engine.ParticlePool[0];
    ASSERT_EQ(p.angle, Fx(133));
    ASSERT_EQ(p.delay, 96);

    // Each of these steps only counts the delay down. The step that brings it from 1 to 0 does not
    // move the particle yet, so the first move comes in step 97.
    for (int step = 1; step <= 96; ++step)
        StepParticles(engine);
    // Waiting draws nothing, moves nothing, ages nothing.
    EXPECT_EQ(p.delay, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.life, 0x80000);
    EXPECT_EQ(p.color, 0u);

    StepParticles(engine);
    // y fell to -16040 (row -1): freed after the drift (226) and ageing (238) draws.
    EXPECT_EQ(p.active, 0);
    EXPECT_EQ(p.move, nullptr);
    // One draw for the angle on emission and two in the moving step.
    EXPECT_EQ(DrawsSoFar(), 3);
}

TEST_F(Weathering, first_moving_step_sways_drifts_turns_and_ages)
{
    // The same draws one row lower: delay 383 / 4 = 95, and the particle
    // stays in the picture, so every value of its first moving step shows.
    Picture(1, 2);
    Ink_(0, 1, 0);
    EmitWeatherRight(engine, effectParam);
    const Particle& p = engine.ParticlePool[0];
    ASSERT_EQ(p.delay, 95);
    // 95 steps of waiting and one of moving.
    for (int step = 1; step <= 96; ++step)
        StepParticles(engine);
    ASSERT_EQ(p.active, 1);
    EXPECT_EQ(p.x, 0);              // vx was still 0
    EXPECT_EQ(p.y, Fx(1) - 16040);  // 4 x Sin256(133)
    EXPECT_EQ(p.vx, 28928);         // 128 x 226
    EXPECT_EQ(p.angle, Fx(149));    // 133 + 16
    EXPECT_EQ(p.life, 459264);      // 8.0 - (238 x 256 + 4096)
    EXPECT_EQ(p.delay, 0);
}

class WeatheringDrift
    : public EffectFixture
    , public ::testing::WithParamInterface<Side> {};

TEST_P(WeatheringDrift, moves_across_by_the_drift_of_the_earlier_steps)
{
    Picture(100, 100);
    // The rule is called without an emitter, so no angle is drawn: the stream's first byte is
    // already the drift, and the angle stays at the 0 that Fresh leaves.
    Particle p = Fresh(50, 50);
    const bool right = GetParam() == Side::Right;
    const MoveRule move = right ? MoveWeatherRight : MoveWeatherLeft;
    const int sign = right ? 1 : -1;

    // Draws from the stream's start: drift 133, age 226, drift 238, age 79.
    move(p, engine);
    EXPECT_EQ(p.x, Fx(50));
    EXPECT_EQ(p.vx, sign * 128 * 133);
    move(p, engine);
    // The position takes the old speed before the new drift is added to it: x moves by 128 * 133 =
    // 17024, while vx already stands at 128 * 371 = 47488.
    EXPECT_EQ(p.x, Fx(50) + sign * 128 * 133);
    EXPECT_EQ(p.vx, sign * 128 * (133 + 238));
    EXPECT_EQ(p.life, 0x80000 - (226 * 256 + 4096) - (79 * 256 + 4096));
}

INSTANTIATE_TEST_SUITE_P(Sides, WeatheringDrift, ::testing::Values(Side::Right, Side::Left),
                         [](const auto& tp) { return tp.param == Side::Right ? "right" : "left"; });

TEST_F(Weathering, sway_angle_wraps_from_240_to_0)
{
    Picture(100, 100);
    Particle p = Fresh(50, 50);
    // A turn has 256 units and each step adds 16, so 240 is the last angle before the wrap. The
    // row changes by the sine of the angle before it turns.
    p.angle = Fx(240);
    MoveWeatherLeft(p, engine);
    EXPECT_EQ(p.angle, Fx(0));
    EXPECT_EQ(p.y, Fx(50) + 4 * Sin256(240));
    MoveWeatherLeft(p, engine);
    EXPECT_EQ(p.angle, Fx(16));
    EXPECT_EQ(p.y, Fx(50) + 4 * Sin256(240));  // Sin256(0) is 0
}

class WeatheringRowZero
    : public EffectFixture
    , public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// Angles 0 to 128 have a sine of zero or more, so y stays in row 0. From 129 on the sine is
// negative, and the smallest step above y = 0 already lies in row -1, which frees the particle.
TEST_P(WeatheringRowZero, leaves_upward_only_for_angles_past_128)
{
    const auto [angle, stays] = GetParam();
    Picture(10, 10);
    Particle p = Fresh(5, 0);
    p.angle = Fx(angle);
    MoveWeatherRight(p, engine);
    EXPECT_EQ(p.active == 1, stays);
}

INSTANTIATE_TEST_SUITE_P(Angles, WeatheringRowZero,
                         ::testing::Values(std::make_tuple(0, true), std::make_tuple(1, true),
                                           std::make_tuple(64, true), std::make_tuple(128, true),
                                           std::make_tuple(129, false), std::make_tuple(192, false),
                                           std::make_tuple(255, false)),
                         [](const auto& tp) { return "angle_" + std::to_string(std::get<0>(tp.param)); });

// Only a delay of exactly 0 lets a particle move. A negative one keeps counting down, from -3 to
// -259 in 256 steps, and the only draw is the angle taken on emission.
TEST_F(Weathering, negative_delay_never_moves_nor_ages)
{
    Picture(300, 100);
    Ink_(299, 99);
    EmitWeatherRight(engine, effectParam);
    const Particle& p = engine.ParticlePool[0];
    ASSERT_EQ(p.delay, -3);
    for (int step = 0; step < 256; ++step)
        StepParticles(engine);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.delay, -259);
    EXPECT_EQ(p.x, Fx(299));
    EXPECT_EQ(p.y, Fx(99));
    EXPECT_EQ(p.life, 0x80000);
    EXPECT_EQ(p.color, Ink);
    EXPECT_EQ(DrawsSoFar(), 1);
}

}  // namespace
