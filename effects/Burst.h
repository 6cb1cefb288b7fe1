#pragma once

#include "particles/Particle.h"

// Burst: the picture is cut into square blocks of B = 2^(`effectParam` - 1)
// pixels (`effectParam` 1 .. 3: 1, 2 or 4). Each block flies off in one random
// direction at just under two pixels a step, after a random wait of 0 to 3
// steps, and falls under a constant downward pull while it fades.

// Blocks row of blocks by row of blocks, left to right; for each block a
// direction and then a delay are drawn, background-only blocks and blocks cut
// at the picture's edge included, then its pixels are visited row by row and
// every foreground pixel becomes one particle.
void EmitBurst(Engine& engine, std::int32_t effectParam);

// One step: wait, or move, gain 0.25 pixel a step of downward speed, age.
void MoveBurst(Particle& p, Engine& engine);

// StepParticles for a pool filled by the emitter above: the same steps, with
// the motion rule inlined.
void StepBurst(Engine& engine);
// The same step, each particle drawn into workBitmap as DrawParticles draws it.
void StepAndDrawBurst(Engine& engine);
