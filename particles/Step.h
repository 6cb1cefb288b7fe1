#pragma once

#include "particles/Engine.h"
#include "particles/Particle.h"

// StepParticles with `Rule` called directly for the slots that hold it, so
// that the compiler can inline the rule into the loop: the same calls in the
// same order, any other rule called through its slot as StepParticles does.
// Instantiated in the file that defines `Rule`.
template <MoveRule Rule>
void StepParticlesWith(Engine& engine)
{
    for (Particle& p : SlotsInUse(engine)) {
        if (p.move == Rule)
            Rule(p, engine);
        else if (p.move != nullptr)
            p.move(p, engine);
    }
}
