#include "effects/Burst.h"

#include "effects/PixelParticle.h"
#include "particles/Ageing.h"
#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Random.h"
#include "particles/Step.h"
#include "particles/Trig.h"

#include <algorithm>

namespace {

// Multiplies the sine and cosine: a speed of just under 2 pixels a step.
constexpr std::int32_t SpeedFactor = 4;
// Added to vy after every move: 0.25 pixel a step, per step.
constexpr std::int32_t Gravity = 0x4000;

}  // namespace

void EmitBurst(Engine& engine, std::int32_t effectParam)
{
    const BitmapCanvas& canvas = engine.workBitmap.Canvas();
    const std::int32_t imageWidth = engine.imageWidth;
    const std::int32_t imageHeight = engine.imageHeight;
    const std::int32_t blockSize = std::int32_t{1} << (effectParam - 1);
    for (std::int32_t top = 0; top < imageHeight; top += blockSize) {
        const std::int32_t bottom = std::min(top + blockSize, imageHeight);
        for (std::int32_t left = 0; left < imageWidth; left += blockSize) {
            const std::int32_t right = std::min(left + blockSize, imageWidth);
            // Both draws come before any pixel is read, for every block, so the
            // blocks that follow get the same draws whatever the picture shows.
            const std::int32_t direction = RandomByte(engine);
            const std::int32_t delay = RandomByte(engine) & 3;
            const std::int32_t vx = SpeedFactor * Cos256(direction);
            const std::int32_t vy = SpeedFactor * Sin256(direction);
            for (std::int32_t y = top; y < bottom; ++y) {
                for (std::int32_t x = left; x < right; ++x) {
                    const TColor c = canvas.Pixels(x, y);
                    if (c == engine.bgColor)
                        continue;
                    Particle* p = BirthAtPixel(engine, x, y, c, MoveBurst);
                    if (p == nullptr)
                        return;
                    p->vx = vx;
                    p->vy = vy;
                    p->delay = delay;
                }
            }
        }
    }
}

void MoveBurst(Particle& p, Engine& engine)
{
    if (p.delay != 0) {
        --p.delay;
        return;
    }
    p.x = WrapAdd(p.x, p.vx);
    p.y = WrapAdd(p.y, p.vy);
    p.vy = WrapAdd(p.vy, Gravity);
    AgeParticle(p, engine);
}

[[gnu::flatten]] void StepBurst(Engine& engine)
{
    StepParticlesWith<MoveBurst>(engine);
}
[[gnu::flatten]] void StepAndDrawBurst(Engine& engine)
{
    StepAndDrawParticlesWith<MoveBurst>(engine);
}
