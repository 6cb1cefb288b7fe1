#pragma once

#include "particles/Particle.h"

// Weathering: a front along the anti-diagonals (column + row constant) sweeps
// the picture; each foreground pixel it reaches drifts sideways, ever faster,
// swaying up and down, and fades away. To the right the front starts beyond
// the bottom-right corner and travels up-left; to the left it starts at the
// top-left pixel and travels down-right. `effectParam` (1 .. 8) is the speed:
// the front crosses 4 x effectParam anti-diagonals per step.

// One particle per foreground pixel of workBitmap, row by row, each with one
// random starting sway angle, waiting (384 - (x + y)) / (4 x effectParam) steps.
void EmitWeatherRight(Engine& engine, std::int32_t effectParam);
// The same, waiting (x + y) / (4 x effectParam) steps.
void EmitWeatherLeft(Engine& engine, std::int32_t effectParam);

// One step: wait, or move across by vx, sway by the angle, speed up to the
// right by a random amount, turn the sway angle on, age.
void MoveWeatherRight(Particle& p, Engine& engine);
// The same, speeding up to the left.
void MoveWeatherLeft(Particle& p, Engine& engine);

// StepParticles for a pool filled by the emitter above: the same steps, with
// the motion rule inlined.
void StepWeatherRight(Engine& engine);
void StepWeatherLeft(Engine& engine);
// The same step, each particle drawn into workBitmap as DrawParticles draws it.
void StepAndDrawWeatherRight(Engine& engine);
void StepAndDrawWeatherLeft(Engine& engine);
