// The whole-run outputs of the longest run the renderer can make at its
// worst: MaxSteps frames of a MaxImageSide x MaxImageSide picture, each with
// every one of the PoolSize particles drawn, spread over the whole picture
// and moved every frame, written as PNG frames, GIF, WebP and sheet at
// scale 1. No picture makes such a run (the effects end sooner), so the
// particles are placed by hand; time it with /usr/bin/time -f %M for the
// peak memory a worker may need.
//
// usage: longest_run_outputs OUT_BASE [FRAMES]
#include "outputs/FrameOutputs.h"
#include "particles/Limits.h"
#include "particles/Particle.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: longest_run_outputs OUT_BASE [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : MaxSteps;
    const int side = MaxImageSide;
    Engine engine;
    engine.imageWidth = side;
    engine.imageHeight = side;
    for (int i = 0; i < PoolSize; ++i) {
        Particle& p = *AllocParticle(engine);
        p.drawKind = 1;
        p.baseColor = static_cast<TColor>((i * 37 % 256) | (i * 11 % 256) << 8 | (i % 7 * 30) << 16);
    }
    FrameOutputs outputs(OutputSet{OutputKind::Png, OutputKind::Gif, OutputKind::Webp, OutputKind::Sheet}, argv[1]);
    for (int f = 0; f < frames; ++f) {
        int i = 0;
        for (Particle& p : engine.ParticlePool) {
            // Every (side * side / PoolSize)th pixel, the whole set moving on by 5 pixels a frame.
            const int at = (i * (side * side / PoolSize) + f * 5) % (side * side);
            p.x = (at % side) << 16;
            p.y = (at / side) << 16;
            p.life = (1 + (i + f) % 9) << 16;  // every opacity a particle can have
            ++i;
        }
        outputs.WriteFrame(engine);
    }
    outputs.Finish();
    std::printf("%zu files\n", outputs.Written().size());
    return 0;
}
