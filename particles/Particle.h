#pragma once

#include "particles/Limits.h"
#include "platform/Color.h"

#include <array>
#include <cstdint>

struct Particle;
struct Engine;

// A motion rule: moves one particle by one step, ending with AgeParticle.
using MoveRule = void (*)(Particle&, Engine&);

// One slot of the pool. A free slot is entirely zero: claiming a slot sets
// only `active`, and the emitters rely on every other field starting at zero.
struct Particle {
    std::int32_t active;    // 0 free, 1 live
    std::int32_t angle;     // 16.16; the integer part is an 8-bit heading
    std::int32_t life;      // 16.16; 8.0 at birth, freed below 2.0
    std::int32_t delay;     // steps still to wait before moving
    std::int32_t x;         // 16.16 column
    std::int32_t y;         // 16.16 row, growing downward
    std::int32_t vx;        // 16.16 pixels per step
    std::int32_t vy;        // 16.16 pixels per step
    std::int32_t radius;    // 16.16; set to 0 and never read
    TColor color;           // drawn colour, faded toward bgColor
    TColor baseColor;       // the pixel's colour in the picture
    std::int32_t drawKind;  // 1 = one pixel; 0 is not drawn
    MoveRule move;          // none in a free slot
};

// Frees every slot and empties the span of slots in use; poolCursor keeps
// its value.
void ClearParticles(Engine& engine);
// Claims the first free slot from poolCursor on, circularly, and widens the
// span of slots in use to it; nullptr when all 4096 are in use (the cursor is
// then where it was).
Particle* AllocParticle(Engine& engine);
bool AnyParticleAlive(const Engine& engine);
// True when some live particle has finished waiting.
bool AnyParticleReady(const Engine& engine);
// Calls every slot's motion rule, in slot order.
void StepParticles(Engine& engine);
// Makes at once, and returns, up to `most` of the steps that StepParticles
// would make before some slot's delay reached 0, when every slot that has a
// rule holds `countDown`, a rule that only counts the delay down while it is
// not 0: each of those steps lowers every such slot's delay by one and does
// nothing else, so the steps leave the lowest positive delay at 1 and no
// slot ready to move. None when a slot holds another rule or one with a rule
// is ready to move already.
int StepWhileEveryoneWaits(Engine& engine, MoveRule countDown, int most);
// Narrows the span of slots in use to its first and last slot that a pass
// acts on (active, or holding a rule): the slots freed at either end since
// are no longer visited.
void NarrowSlotsInUse(Engine& engine);
// Draws every live one-pixel particle into workBitmap, in slot order, so the
// highest slot wins a shared pixel.
void DrawParticles(Engine& engine);
// AgeParticle, the ageing step that ends every motion rule, is in
// particles/Ageing.h, and StepParticlesWith in particles/Step.h: both inline,
// so that a motion rule compiles into one loop over the pool.
