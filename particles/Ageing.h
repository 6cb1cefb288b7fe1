#pragma once

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Particle.h"
#include "particles/Random.h"

#include <cstdint>

// The ageing step that ends every motion rule: lowers life by one random
// draw, frees the particle below life 2.0, fades its colour toward bgColor
// and frees it when it has left the picture. Inline, as every moving particle
// takes it every step.
inline void AgeParticle(Particle& p, Engine& engine)
{
    const std::int32_t r = RandomByte(engine);
    p.life = WrapSub(p.life, r * 256 + 4096);

    const std::int32_t L = IntPart(p.life);
    if (L < 2) {
        p = Particle{};
        return;
    }

    // Byte 3 of the colour is left as it was.
    p.color = (p.color & 0xFF000000u) | engine.fade.Fade(p.baseColor, engine.bgColor, L);

    // Each test sees the slot as the previous one left it: once freed, the
    // slot is at 0, 0, inside the picture.
    if (IntPart(p.x) < 0 || IntPart(p.x) > engine.imageWidth || IntPart(p.y) < 0 || IntPart(p.y) > engine.imageHeight)
        p = Particle{};
}
