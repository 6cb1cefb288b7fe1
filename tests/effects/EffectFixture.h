#pragma once

#include "particles/Engine.h"
#include "particles/Particle.h"
#include "particles/Random.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A fresh engine, as at program start: empty pool with its cursor at 0, the
// random stream at its start; Picture() puts a picture of background in it.
class EffectFixture : public ::testing::Test {
protected:
    static constexpr TColor Bg = 0x00FFFFFF;
    static constexpr TColor Ink = 0x00336699;

    Engine engine;
    std::int32_t effectParam = 1;

    // A width x height picture of background, with the Image state to match.
    void Picture(int width, int height)
    {
        engine.workBitmap.Create(width, height);
        engine.workBitmap.Canvas().Brush.Color = Bg;
        engine.workBitmap.Canvas().FillRect({0, 0, width, height});
        engine.imageWidth = width;
        engine.imageHeight = height;
        engine.bgColor = Bg;
    }
    void Ink_(int x, int y, TColor color = Ink) { engine.workBitmap.Canvas().Pixels(x, y, color); }

    std::vector<const Particle*> Live() const
    {
        std::vector<const Particle*> live;
        for (const Particle& p : engine.ParticlePool)
            if (p.active != 0)
                live.push_back(&p);
        return live;
    }

    // The first `n` bytes of a stream from its start.
    static std::vector<int> StreamStart(int n)
    {
        RandomState stream = RandomStreamStart();
        std::vector<int> bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(RandomByte(stream));
        return bytes;
    }

    // How many bytes have been drawn since the stream's start, found by
    // matching the next 16 bytes against the stream (it repeats after 512).
    int DrawsSoFar()
    {
        std::vector<int> next;
        for (int i = 0; i < 16; ++i)
            next.push_back(RandomByte(engine));
        const std::vector<int> stream = StreamStart(512 + 16);
        for (int n = 0; n < 512; ++n)
            if (std::equal(next.begin(), next.end(), stream.begin() + n))
                return n;
        return -1;
    }

    static constexpr std::int32_t Fx(int pixels) { return pixels * 65536; }

    // A live particle at pixel (x, y) with a fresh life, outside the pool.
    static Particle Fresh(int x, int y)
    {
        Particle p{};
        p.active = 1;
        p.life = 0x80000;
        p.x = Fx(x);
        p.y = Fx(y);
        p.drawKind = 1;
        return p;
    }
};
