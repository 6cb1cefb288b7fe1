#pragma once

#include "particles/Engine.h"
#include "particles/Fixed.h"
#include "particles/Particle.h"

#include <cstdint>

// Claims a slot for the foreground pixel (x, y) of colour `color` and fills
// what every effect gives a new particle: its place, life 8.0, its colour
// twice, one-pixel drawing and the motion rule. The effect sets the rest
// (heading, delay, velocity) on the particle returned; the other fields are
// zero from the cleared slot.
//
// The pool has just been cleared when an emitter runs, and a run is only
// allowed with at most 4096 foreground pixels, so a slot is always free; if
// the picture ever holds more than was counted, the pool being full gives
// nullptr and the emitter stops there.
inline Particle* BirthAtPixel(Engine& engine, std::int32_t x, std::int32_t y, TColor color, MoveRule move)
{
    Particle* slot = AllocParticle(engine);
    if (slot == nullptr)
        return nullptr;
    Particle& p = *slot;
    p.x = WrapMul(x, FixedOne);
    p.y = WrapMul(y, FixedOne);
    p.life = 8 * FixedOne;
    p.color = color;
    p.baseColor = color;
    p.radius = 0;
    p.drawKind = 1;
    p.move = move;
    return &p;
}
