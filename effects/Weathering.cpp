#include "effects/Weathering.h"

#include "effects/PixelParticle.h"
#include "particles/Ageing.h"
#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Random.h"
#include "particles/Step.h"
#include "particles/Trig.h"

namespace {

// The right-hand front starts on this anti-diagonal: twice the largest side a
// picture may have, so it lies beyond the bottom-right corner of any of them.
constexpr std::int32_t DelayReference = 384;
// 16.16 velocity gained per unit of the random byte: up to 32640 a step.
constexpr std::int32_t DriftUnit = 128;
// Multiplies the sine: up to 131064 (just under 2 pixels) of sway a step.
constexpr std::int32_t SwayFactor = 4;
// Added to the sway angle per moving step: a full sway every 16 steps.
constexpr std::int32_t SwayStep = 16;

enum class Side { Right, Left };

template <Side side>
void Emit(Engine& engine, std::int32_t effectParam)
{
    const BitmapCanvas& canvas = engine.workBitmap.Canvas();
    const std::int32_t frontSpeed = 4 * effectParam;
    for (std::int32_t y = 0; y < engine.imageHeight; ++y) {
        for (std::int32_t x = 0; x < engine.imageWidth; ++x) {
            const TColor c = canvas.Pixels(x, y);
            if (c == engine.bgColor)
                continue;
            Particle* born = BirthAtPixel(engine, x, y, c, side == Side::Right ? MoveWeatherRight : MoveWeatherLeft);
            if (born == nullptr)
                return;
            Particle& p = *born;
            p.angle = WithIntPart(0, RandomByte(engine));
            // Signed division, truncated toward zero. To the right a pixel past
            // anti-diagonal 384 + 4 x speed - 1 (only in a picture over 192) gets a
            // negative delay and never moves: the wait only stops at exactly 0.
            if constexpr (side == Side::Right)
                p.delay = (DelayReference - (x + y)) / frontSpeed;
            else
                p.delay = (x + y) / frontSpeed;
        }
    }
}

template <Side side>
void Move(Particle& p, Engine& engine)
{
    if (p.delay != 0) {
        p.delay = WrapSub(p.delay, 1);
        return;
    }
    // The angle's integer part is always 0 .. 255 here; the mask only keeps
    // the table index in range whatever the field holds.
    const std::int32_t a = IntPart(p.angle) & 0xFF;
    p.x = WrapAdd(p.x, p.vx);
    p.y = WrapAdd(p.y, SwayFactor * Sin256(a));
    const std::int32_t r = RandomByte(engine);
    if constexpr (side == Side::Right)
        p.vx = WrapAdd(p.vx, DriftUnit * r);
    else
        p.vx = WrapSub(p.vx, DriftUnit * r);
    p.angle = WithIntPart(p.angle, (a + SwayStep) & 0xFF);
    AgeParticle(p, engine);
}

}  // namespace

void EmitWeatherRight(Engine& engine, std::int32_t effectParam)
{
    Emit<Side::Right>(engine, effectParam);
}
void EmitWeatherLeft(Engine& engine, std::int32_t effectParam)
{
    Emit<Side::Left>(engine, effectParam);
}
void MoveWeatherRight(Particle& p, Engine& engine)
{
    Move<Side::Right>(p, engine);
}
void MoveWeatherLeft(Particle& p, Engine& engine)
{
    Move<Side::Left>(p, engine);
}
[[gnu::flatten]] void StepWeatherRight(Engine& engine)
{
    StepParticlesWith<MoveWeatherRight>(engine);
}
[[gnu::flatten]] void StepAndDrawWeatherRight(Engine& engine)
{
    StepAndDrawParticlesWith<MoveWeatherRight>(engine);
}
[[gnu::flatten]] void StepWeatherLeft(Engine& engine)
{
    StepParticlesWith<MoveWeatherLeft>(engine);
}
[[gnu::flatten]] void StepAndDrawWeatherLeft(Engine& engine)
{
    StepAndDrawParticlesWith<MoveWeatherLeft>(engine);
}
