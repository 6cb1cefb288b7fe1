/*
 * Claims, steps, draws and frees the slots of an engine's fixed particle array. AllocParticle
 * widens the half-open span from poolInUseFrom to poolInUseTo, NarrowSlotsInUse trims its ends,
 * and the passes between them go through SlotsInUse, so a slot outside the span is neither stepped
 * nor drawn. A newly claimed slot has no rule and no drawKind, so the passes leave it alone until
 * its claimer sets them.
 */
#include "particles/Particle.h"

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Random.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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
    engine.poolInUseFrom = 0;
    engine.poolInUseTo = 0;
}

Particle* AllocParticle(Engine& engine)
{
    for (int examined = 0; examined < PoolSize; ++examined) {
        Particle& s = engine.ParticlePool[static_cast<std::size_t>(engine.poolCursor)];
        // Moved on before the test, so a claim leaves the cursor just past its slot.
        AdvanceCursor(engine.poolCursor);
        if (s.active == 0) {
            s.active = 1;
            const auto slot = static_cast<std::int32_t>(&s - engine.ParticlePool.data());
            // Equal ends mean an empty span, which must be replaced: min and max against 0, 0
            // would stretch it from slot 0. The span cannot wrap, so claiming slot 4095 and then
            // slot 0 makes it the whole pool.
            if (engine.poolInUseFrom == engine.poolInUseTo) {
                engine.poolInUseFrom = slot;
                engine.poolInUseTo = slot + 1;
            } else {
                engine.poolInUseFrom = std::min(engine.poolInUseFrom, slot);
                engine.poolInUseTo = std::max(engine.poolInUseTo, slot + 1);
            }
            return &s;
        }
    }
    return nullptr;
}

bool AnyParticleAlive(const Engine& engine)
{
    for (const Particle& p : SlotsInUse(engine))
        if (p.active == 1)
            return true;
    return false;
}

bool AnyParticleReady(const Engine& engine)
{
    for (const Particle& p : SlotsInUse(engine))
        if (p.delay == 0 && p.active == 1)
            return true;
    return false;
}

void StepParticles(Engine& engine)
{
    for (Particle& p : SlotsInUse(engine))
        if (p.move != nullptr)
            p.move(p, engine);
}

int StepWhileEveryoneWaits(Engine& engine, MoveRule countDown, int most)
{
    // Stays at the maximum when no delay is positive, and then `most` decides. Delays 5 and 9 with
    // `most` 10 give 4 steps, leaving 1 and 5.
    std::int32_t soonest = std::numeric_limits<std::int32_t>::max();
    for (const Particle& p : SlotsInUse(engine)) {
        if (p.move == nullptr)
            continue;
        if (p.move != countDown || p.delay == 0)
            return 0;
        if (p.delay > 0)
            soonest = std::min(soonest, p.delay);
    }
    // A negative delay counts down, wrapping round, for far longer than any
    // run lasts.
    const int steps = static_cast<int>(std::min<std::int64_t>(std::int64_t{soonest} - 1, most));
    if (steps <= 0)
        return 0;
    // Runs only once every slot has passed the checks, so a return of 0 changes nothing.
    for (Particle& p : SlotsInUse(engine))
        if (p.move != nullptr)
            p.delay = WrapSub(p.delay, steps);
    return steps;
}

void NarrowSlotsInUse(Engine& engine)
{
    const auto unused = [&engine](std::int32_t slot) {
        const Particle& p = engine.ParticlePool[static_cast<std::size_t>(slot)];
        return p.active == 0 && p.move == nullptr;
    };
    std::int32_t& from = engine.poolInUseFrom;
    std::int32_t& to = engine.poolInUseTo;
    // Free slots between used ones stay in the span: with 3, 4 and 9 free, [3, 10) becomes [5, 9).
    while (from < to && unused(from))
        ++from;
    while (to > from && unused(to - 1))
        --to;
}

void DrawParticles(Engine& engine)
{
    engine.workBitmap.Canvas().PixelsEach([&engine](auto put) {
        for (const Particle& p : SlotsInUse(engine))
            if (p.active != 0 && p.drawKind == 1)
                put(IntPart(p.x), IntPart(p.y), p.color);
    });
}
