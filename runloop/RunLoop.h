#pragma once

#include "effects/EffectSettings.h"
#include "outputs/FrameNames.h"
#include "particles/Engine.h"
#include "particles/Limits.h"

#include <functional>

struct RunSettings {
    EffectKind effect = EffectKind::WeatherRight;
    int param = 1;  // effectParam: the parameter slider's position when the run starts
    int samplingPosition =
        DefaultSamplingRate;  // the sampling slider's position, 1 (every 4th drawn step) to 4 (every one)
    FrameOrder order = FrameOrder::Ascending;  // how the frame files are numbered
};

// What a run asks of its caller. The window paces, shows and writes; the
// renderer only writes.
struct RunCallbacks {
    // Called once before each frame is shown; returns when the frame may be
    // shown. The window handles messages until its frame timer has ticked
    // (at most one frame per tick); the renderer leaves it empty and never waits.
    std::function<void()> waitForFrameTick;
    // Shows workBitmap as it is now: each frame, and the restored picture at the end.
    std::function<void()> showFrame;
    // Writes workBitmap (and the pool as drawn) as frame `frame`: 0, 1, ...
    // in the order shown. May throw Exception.
    std::function<void(int frame)> writeFrame;
    // Called once when the loop is over, before the picture is restored
    // (the window enables itself again here), also when the loop ended on an
    // error. Optional.
    std::function<void()> loopEnded;
};

struct RunResult {
    int steps = 0;   // simulation steps made, 0 to 256
    int frames = 0;  // frames shown and written
};

// One run over the engine's picture and pool: clears the pool, emits the chosen effect,
// makes up to 256 steps, draws, samples, paces, shows and writes the frames,
// then restores workBitmap from pristineBitmap and shows it. When writing a
// frame throws, the picture is restored and shown first and the error passes
// on; the frames written before stay. A parameter outside the effect's range
// or a sampling position outside 1 .. 4 is a caller's mistake and throws
// std::invalid_argument before anything is touched.
RunResult RunAnimation(Engine& engine, const RunSettings& settings, const RunCallbacks& callbacks);
