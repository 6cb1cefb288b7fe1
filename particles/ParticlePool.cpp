#include "particles/Particle.h"

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Random.h"

namespace {

void Free(Particle& p) { p = Particle{}; }

void AdvanceCursor(std::int32_t& poolCursor)
{
    ++poolCursor;
    if (poolCursor == PoolSize)
        poolCursor = 0;
}

// One channel of the fade: bg - (bg - base) * L / 8, truncated toward zero.
TColor FadeChannel(TColor base, TColor bg, int shift, std::int32_t L)
{
    const std::int32_t baseK = static_cast<std::int32_t>((base >> shift) & 0xFF);
    const std::int32_t bgK = static_cast<std::int32_t>((bg >> shift) & 0xFF);
    const std::int32_t q = (bgK - baseK) * L / 8;
    return (static_cast<TColor>(bgK - q) & 0xFF) << shift;
}

} // namespace

void ClearParticles(Engine& engine)
{
    engine.ParticlePool.fill(Particle{});
}

Particle* AllocParticle(Engine& engine)
{
    for (int examined = 0; examined < PoolSize; ++examined) {
        Particle& s = engine.ParticlePool[static_cast<std::size_t>(engine.poolCursor)];
        AdvanceCursor(engine.poolCursor);
        if (s.active == 0) {
            s.active = 1;
            return &s;
        }
    }
    return nullptr;
}

bool AnyParticleAlive(const Engine& engine)
{
    for (const Particle& p : engine.ParticlePool)
        if (p.active == 1)
            return true;
    return false;
}

bool AnyParticleReady(const Engine& engine)
{
    for (const Particle& p : engine.ParticlePool)
        if (p.delay == 0 && p.active == 1)
            return true;
    return false;
}

void StepParticles(Engine& engine)
{
    for (Particle& p : engine.ParticlePool)
        if (p.move != nullptr)
            p.move(p, engine);
}

void DrawParticles(Engine& engine)
{
    TCanvas& canvas = engine.workBitmap.Canvas();
    for (const Particle& p : engine.ParticlePool)
        if (p.active != 0 && p.drawKind == 1)
            canvas.Pixels(IntPart(p.x), IntPart(p.y), p.color);
}

void AgeParticle(Particle& p, Engine& engine)
{
    const std::int32_t r = RandomByte(engine);
    p.life = WrapSub(p.life, r * 256 + 4096);

    const std::int32_t L = IntPart(p.life);
    if (L < 2) {
        Free(p);
        return;
    }

    // Byte 3 of the colour is left as it was.
    p.color = (p.color & 0xFF000000u) | FadeChannel(p.baseColor, engine.bgColor, 0, L) |
              FadeChannel(p.baseColor, engine.bgColor, 8, L) | FadeChannel(p.baseColor, engine.bgColor, 16, L);

    // Each test sees the slot as the previous one left it.
    if (IntPart(p.x) < 0)
        Free(p);
    if (IntPart(p.x) > engine.imageWidth)
        Free(p);
    if (IntPart(p.y) < 0)
        Free(p);
    if (IntPart(p.y) > engine.imageHeight)
        Free(p);
}
