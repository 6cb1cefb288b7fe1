/*
 * Manages a fixed array of particle slots: claiming one, stepping and drawing them, and asking
 * whether any are still in use. Claims move a cursor kept in the engine, while the other functions
 * walk the array from its start.
 */
#include "particles/Particle.h"

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Random.h"

namespace {

void AdvanceCursor(std::int32_t& poolCursor)
{
    ++poolCursor;
    if (poolCursor == PoolSize)
        poolCursor = 0;
}

}  // namespace

void ClearParticles(Engine& engine)
{
    engine.ParticlePool.fill(Particle{});
}

Particle* AllocParticle(Engine& engine)
{
    for (int examined = 0; examined < PoolSize; ++examined) {
        Particle& s = engine.ParticlePool[static_cast<std::size_t>(engine.poolCursor)];
        // Moved on before the test, so the next claim starts after the slot taken here.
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
    // Free slots have a zero delay too, so the delay alone proves nothing.
    for (const Particle& p : engine.ParticlePool)
        if (p.delay == 0 && p.active == 1)
            return true;
    return false;
}

void StepParticles(Engine& engine)
{
    // Testing the rule itself skips claimed slots that have none yet.
    for (Particle& p : engine.ParticlePool)
        if (p.move != nullptr)
            p.move(p, engine);
}

void DrawParticles(Engine& engine)
{
    engine.workBitmap.Canvas().PixelsEach([&engine](auto put) {
        for (const Particle& p : engine.ParticlePool)
            if (p.active != 0 && p.drawKind == 1)
                put(IntPart(p.x), IntPart(p.y), p.color);
    });
}
