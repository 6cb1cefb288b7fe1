/*
 * Follows particles that circle toward the middle of the picture, from their emission to single
 * steps. EmitAntlion runs on small pictures to show the fields and starting heading it gives;
 * StepParticles or MoveAntlion then advances a particle to show motion and steering. Headings run
 * from 0 to 255, clockwise on screen: 0 is right, 64 down, 128 left, 192 up. The expected numbers
 * are exact, so a change in rounding or in the number of random draws fails here.
 */
#include "effects/Antlion.h"

#include "EffectFixture.h"

namespace {

class Antlion : public EffectFixture {};

TEST_F(Antlion, worked_example_swirls_toward_the_centre)
{
    Picture(100, 100);
    Ink_(10, 10);
    EmitAntlion(engine, effectParam);
    const Particle& p = engine.ParticlePool[0];
    ASSERT_EQ(p.angle, Fx(32));

    // Step by step: position after the move, velocity set, heading at the end.
    struct Row {
        std::int32_t x, y, vx, vy;
        int heading;
    };
    // A step moves by the velocity of the step before, sets a new velocity from the heading, then
    // turns. The first turn spins 32 to 36, past the target 32, so 12 back gives 24; the second
    // gives 24 + 4 + 12 = 40.
    const Row rows[] = {
        {Fx(10), Fx(10), 92676, 92676, 24},  // stands still; velocity of 32
        {Fx(10) + 92676, Fx(10) + 92676, 108976, 72816, 40},
        {Fx(10) + 92676 + 108976, Fx(10) + 92676 + 72816, 72816, 108976, 32},
    };
    // Besides moving, each step costs 4096 of life plus 256 times a random byte; the bytes here
    // are 133, 226 and 238.
    for (const Row& r : rows) {
        StepParticles(engine);
        ASSERT_EQ(p.active, 1);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(p.y, r.y);
        EXPECT_EQ(p.vx, r.vx);
        EXPECT_EQ(p.vy, r.vy);
        EXPECT_EQ(p.angle, Fx(r.heading));
        EXPECT_EQ(p.delay, 0);
    }
    // One draw per step, inside the ageing.
    EXPECT_EQ(p.life, 0x80000 - (133 + 226 + 238) * 256 - 3 * 4096);
    EXPECT_EQ(DrawsSoFar(), 3);
}

TEST_F(Antlion, emits_every_field)
{
    Picture(8, 6);
    Ink_(7, 0, 0x00010203);
    // Colour 0 must give a particle too. This one comes second in spite of its smaller column,
    // because the picture is scanned row by row.
    Ink_(2, 5, 0);
    EmitAntlion(engine, effectParam);
    const std::vector<const Particle*> live = Live();
    ASSERT_EQ(live.size(), 2u);
    const Particle& p = *live[0];
    EXPECT_EQ(&p, &engine.ParticlePool[0]);
    EXPECT_EQ(p.x, Fx(7));
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
    EXPECT_EQ(p.life, 0x80000);
    EXPECT_EQ(p.delay, 0);
    EXPECT_EQ(p.color, 0x00010203u);
    EXPECT_EQ(p.baseColor, 0x00010203u);
    EXPECT_EQ(p.drawKind, 1);
    EXPECT_EQ(p.move, &MoveAntlion);
    EXPECT_EQ(live[1]->x, Fx(2));
    EXPECT_EQ(live[1]->y, Fx(5));
    // The emitter draws no random bytes.
    EXPECT_EQ(DrawsSoFar(), 0);
}

struct HeadingCase {
    const char* name;
    int width, height, x, y, param, heading;
};

class AntlionHeading
    : public EffectFixture
    , public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(AntlionHeading, starts_toward_the_centre_turned_by_the_parameter)
{
    const HeadingCase& c = GetParam();
    Picture(c.width, c.height);
    Ink_(c.x, c.y);
    effectParam = c.param;
    EmitAntlion(engine, effectParam);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0]->angle, Fx(c.heading));
}

// Each unit of the parameter above 1 adds 16 to the heading, modulo 256: from 32, parameter 16
// gives 32 + 240 = 272, kept as 16. Rows on an axis expect what the angle calculation yields, not
// the exact quarter: 127 from the right, 193 from below.
INSTANTIATE_TEST_SUITE_P(Cases, AntlionHeading,
                         ::testing::Values(HeadingCase{"toward_centre", 100, 100, 10, 10, 1, 32},
                                           HeadingCase{"quarter_turn", 100, 100, 10, 10, 5, 96},
                                           HeadingCase{"away_from_centre", 100, 100, 10, 10, 9, 160},
                                           HeadingCase{"wraps_past_255", 100, 100, 10, 10, 16, 16},
                                           HeadingCase{"at_the_centre", 100, 100, 50, 50, 1, 32},
                                           HeadingCase{"at_the_centre_param_16", 100, 100, 50, 50, 16, 16},
                                           // Centre (49, 37): only the pixel there sees (0, 0).
                                           HeadingCase{"odd_size_centre", 99, 75, 49, 37, 3, 64},
                                           HeadingCase{"odd_size_left_of_centre", 99, 75, 47, 37, 1, 16},
                                           HeadingCase{"odd_size_above_centre", 99, 75, 49, 35, 1, 48},
                                           HeadingCase{"right_of_centre", 100, 100, 90, 50, 1, 127},
                                           HeadingCase{"below_centre", 100, 100, 50, 99, 1, 193}),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct SteerCase {
    const char* name;
    int heading;   // before the step
    int expected;  // after spin and steer; the target at the centre is 32
};

class AntlionSteer
    : public EffectFixture
    , public ::testing::WithParamInterface<SteerCase> {};

TEST_P(AntlionSteer, spins_by_4_then_turns_12_toward_the_target)
{
    const SteerCase& c = GetParam();
    Picture(100, 100);
    Particle p = Fresh(50, 50);
    p.angle = Fx(c.heading);
    MoveAntlion(p, engine);
    ASSERT_EQ(p.active, 1);
    EXPECT_EQ(p.angle, Fx(c.expected));
    EXPECT_EQ(p.x, Fx(50));
}

// The turn is a fixed 12, left out only when the spin lands on 32: 27 spins to 31 and overshoots
// to 43. 156 spins to 160, exactly 128 away from the target, and this tie turns back to 148.
INSTANTIATE_TEST_SUITE_P(Cases, AntlionSteer,
                         ::testing::Values(SteerCase{"on_target_after_spin", 28, 32}, SteerCase{"target_ahead", 20, 36},
                                           SteerCase{"target_just_ahead_overshoots", 27, 43},
                                           SteerCase{"target_behind", 40, 32}, SteerCase{"target_just_behind", 29, 21},
                                           SteerCase{"half_a_turn_turns_back", 156, 148},
                                           SteerCase{"spin_wraps", 254, 14}, SteerCase{"turn_wraps_past_255", 250, 10}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
