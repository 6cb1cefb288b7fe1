#pragma once

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Particle.h"

// One slot's step as StepParticles makes it, with `Rule` called directly
// when the slot holds it, so that the compiler can inline the rule into the
// loop; any other rule is called through the slot.
template <MoveRule Rule>
inline void StepSlotWith(Particle& p, Engine& engine)
{
    if (p.move == Rule)
        Rule(p, engine);
    else if (p.move != nullptr)
        p.move(p, engine);
}

// StepParticles with `Rule` inlined: the same calls in the same order.
// Instantiated in the file that defines `Rule`.
template <MoveRule Rule>
void StepParticlesWith(Engine& engine)
{
    for (Particle& p : SlotsInUse(engine))
        StepSlotWith<Rule>(p, engine);
}

// StepParticlesWith, then DrawParticles, in one pass over the pool: each live
// one-pixel particle is drawn as soon as its own step is made. A rule moves
// only its own particle, so each is drawn where the whole step leaves it, and
// in slot order, so the highest slot still wins a shared pixel.
template <MoveRule Rule>
void StepAndDrawParticlesWith(Engine& engine)
{
    engine.workBitmap.Canvas().PixelsEach([&engine](auto put) {
        for (Particle& p : SlotsInUse(engine)) {
            StepSlotWith<Rule>(p, engine);
            if (p.active != 0 && p.drawKind == 1)
                put(IntPart(p.x), IntPart(p.y), p.color);
        }
    });
}
