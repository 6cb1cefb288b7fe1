// An emitter given a picture with more foreground pixels than the pool holds
// (a picture that changed after it was counted) fills the pool and stops.
#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"

#include "EffectFixture.h"

namespace {

using Emitter = void (*)(Engine&, std::int32_t);

class FullPool
    : public EffectFixture
    , public ::testing::WithParamInterface<Emitter> {};

TEST_P(FullPool, emitter_stops_when_every_slot_is_taken)
{
    Picture(80, 80);  // 6400 foreground pixels
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            Ink_(x, y);
    GetParam()(engine, effectParam);
    EXPECT_EQ(Live().size(), static_cast<std::size_t>(PoolSize));
    EXPECT_EQ(AllocParticle(engine), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Emitters, FullPool,
                         ::testing::Values(&EmitWeatherRight, &EmitWeatherLeft, &EmitAntlion, &EmitBurst));

}  // namespace
