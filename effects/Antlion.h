#pragma once

#include "particles/Particle.h"

// Antlion pit: every foreground pixel runs at just under two pixels a step on
// a heading that spins a little each step and is steered, by a fixed turn,
// toward the centre of the picture, so the picture swirls into its centre.
// `effectParam` (1 .. 16) turns every starting heading clockwise away from the
// centre by effectParam - 1 sixteenths of a turn.

// One particle per foreground pixel of workBitmap, row by row, heading for
// the centre (imageWidth / 2, imageHeight / 2) turned by effectParam.
void EmitAntlion(Engine& engine, std::int32_t effectParam);

// One step: move by the velocity of the last step, take the new velocity from
// the heading, spin the heading by +4, steer it by 12 toward the centre, age.
void MoveAntlion(Particle& p, Engine& engine);

// StepParticles for a pool filled by the emitter above: the same steps, with
// the motion rule inlined.
void StepAntlion(Engine& engine);
// The same step, each particle drawn into workBitmap as DrawParticles draws it.
void StepAndDrawAntlion(Engine& engine);
