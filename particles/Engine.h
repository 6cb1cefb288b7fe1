#pragma once

#include "particles/Fade.h"
#include "particles/Particle.h"
#include "particles/Random.h"
#include "platform/Bitmap.h"

#include <array>
#include <cstdint>
#include <span>

// Everything that lives as long as the program: the loaded picture, the
// particle pool with its cursor, and the random stream. The window owns one
// for its lifetime, so a second run continues the stream and the cursor where
// the first left them; the renderer makes one per picture; a test makes a
// fresh one instead of resetting anything.
//
// An engine is used by one thread at a time; separate engines share nothing.
struct Engine {
    // The bitmap that Load fills, that the effects read and the frames are drawn into.
    Bitmap workBitmap;
    // An untouched copy of the loaded picture; workBitmap is restored from it after a run.
    Bitmap pristineBitmap;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    TColor bgColor = 0;

    // The fixed pool of all particles, all zero at the start.
    std::array<Particle, PoolSize> ParticlePool{};
    // Where the next claim begins its search. It survives ClearParticles, so
    // each run's first claim starts where the previous run's last claim left
    // off; the slots a run gets, and with them the order in which its
    // particles draw random bytes, depend on it.
    std::int32_t poolCursor = 0;
    // Every slot in use lies in [poolInUseFrom, poolInUseTo): the span of the
    // slots claimed since the pool was last cleared. The passes over the pool
    // visit only these, in slot order, so a small picture's steps go through
    // its own particles and not through all 4096 slots. Until the first clear
    // it is the whole pool, so that particles put into the pool by hand count.
    std::int32_t poolInUseFrom = 0;
    std::int32_t poolInUseTo = PoolSize;

    // The one random stream, at its start.
    RandomState random = RandomStreamStart();

    // The fade toward bgColor, worked out when first needed for each colour.
    FadeTable fade;
};

inline std::uint8_t RandomByte(Engine& engine)
{
    return RandomByte(engine.random);
}

// The slots that a pass over the pool visits: every slot in use, in slot order.
inline std::span<Particle> SlotsInUse(Engine& engine)
{
    return std::span<Particle>(engine.ParticlePool)
        .subspan(static_cast<std::size_t>(engine.poolInUseFrom),
                 static_cast<std::size_t>(engine.poolInUseTo - engine.poolInUseFrom));
}

inline std::span<const Particle> SlotsInUse(const Engine& engine)
{
    return std::span<const Particle>(engine.ParticlePool)
        .subspan(static_cast<std::size_t>(engine.poolInUseFrom),
                 static_cast<std::size_t>(engine.poolInUseTo - engine.poolInUseFrom));
}
