#include "effects/Antlion.h"

#include "effects/PixelParticle.h"
#include "particles/Ageing.h"
#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Step.h"
#include "particles/Trig.h"

namespace {

// Multiplies the sine and cosine: a speed of just under 2 pixels a step.
constexpr std::int32_t SpeedFactor = 4;
// Added to the heading every step, clockwise.
constexpr std::int32_t Spin = 4;
// The turn toward the centre, always in full: the heading overshoots and
// swings about the target.
constexpr std::int32_t Steer = 12;

// The centre, remainder dropped; imageWidth and imageHeight are never negative.
std::int32_t CentreX(const Engine& engine)
{
    return engine.imageWidth >> 1;
}
std::int32_t CentreY(const Engine& engine)
{
    return engine.imageHeight >> 1;
}

}  // namespace

void EmitAntlion(Engine& engine, std::int32_t effectParam)
{
    const BitmapCanvas& canvas = engine.workBitmap.Canvas();
    const std::int32_t cx = CentreX(engine);
    const std::int32_t cy = CentreY(engine);
    const std::int32_t turn = (effectParam - 1) * 16;
    for (std::int32_t y = 0; y < engine.imageHeight; ++y) {
        for (std::int32_t x = 0; x < engine.imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            if (c == engine.bgColor)
                continue;
            Particle* p = BirthAtPixel(engine, x, y, c, MoveAntlion);
            if (p == nullptr)
                return;
            p->angle = WithIntPart(0, (AngleOf(cx - x, cy - y) + turn) & 0xFF);
        }
    }
}

void MoveAntlion(Particle& p, Engine& engine)
{
    p.x = WrapAdd(p.x, p.vx);
    p.y = WrapAdd(p.y, p.vy);

    // The velocity comes from the heading before this step's turns and is
    // applied in the next step, so a particle stands still in its first.
    std::int32_t a = IntPart(p.angle) & 0xFF;
    p.vx = SpeedFactor * Cos256(a);
    p.vy = SpeedFactor * Sin256(a);

    a = (a + Spin) & 0xFF;

    const std::int32_t target = AngleOf(CentreX(engine) - IntPart(p.x), CentreY(engine) - IntPart(p.y));
    if (target != a) {
        // The shorter way round; half a turn away counts as anticlockwise.
        const std::int32_t d = (target - a) & 0xFF;
        a = (d < 128 ? a + Steer : a - Steer) & 0xFF;
    }
    p.angle = WithIntPart(p.angle, a);
    AgeParticle(p, engine);
}

[[gnu::flatten]] void StepAntlion(Engine& engine)
{
    StepParticlesWith<MoveAntlion>(engine);
}
[[gnu::flatten]] void StepAndDrawAntlion(Engine& engine)
{
    StepAndDrawParticlesWith<MoveAntlion>(engine);
}
