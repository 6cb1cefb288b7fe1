#pragma once

#include "effects/EffectSettings.h"
#include "particles/Engine.h"

#include <functional>
#include <string>

// A run makes at most this many steps, and so writes at most this many
// frames; frame file numbers run from 0 to it.
inline constexpr int MaxSteps = 256;

// The numbering of the frame files (the Filenum menu).
enum class FrameOrder { Ascending, Descending };

struct RunSettings {
    EffectKind effect = EffectKind::WeatherRight;
    int param = 1;             // effectParam: the parameter slider's position when the run starts
    int samplingPosition = 4;  // the sampling slider's position, 1 (every 4th drawn step) to 4 (every one)
    FrameOrder order = FrameOrder::Ascending;
    std::string frameBasePath; // the chosen file name less its last four characters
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
    // Writes workBitmap as the frame file `name`; may throw Exception.
    std::function<void(const std::string& name)> writeFrame;
    // Called once when the loop is over, before the picture is restored
    // (the window enables itself again here), also when the loop ended on an
    // error. Optional.
    std::function<void()> loopEnded;
};

struct RunResult {
    int steps = 0;   // simulation steps made, 0 to 256
    int frames = 0;  // frames shown and written
    std::string firstFile;
    std::string lastFile;
};

// One run over the engine's picture and pool: clears the pool, emits the chosen effect,
// makes up to 256 steps, draws, samples, paces, shows and writes the frames,
// then restores workBitmap from pristineBitmap and shows it. When writing a
// frame throws, the picture is restored and shown first and the error passes
// on; the frames written before stay. A parameter outside the effect's range
// or a sampling position outside 1 .. 4 is a caller's mistake and throws
// std::invalid_argument before anything is touched.
RunResult RunAnimation(Engine& engine, const RunSettings& settings, const RunCallbacks& callbacks);

// The number in a frame file's name: `frameNumber` (0, 1, ... as the frames
// are written) counting up, or 256 minus it counting down.
int FrameFileNumber(int frameNumber, FrameOrder order);

// The base path, "_", the file number in three upper-case hex digits, ".bmp":
// the BMP series as the window has always named it (..., _009, _00A, ...).
std::string FrameFileName(const std::string& basePath, int frameNumber, FrameOrder order);

// The base path, "_", the file number in three decimal digits, ".png": the
// transparent PNG series, so that "%03d" patterns and sorted globs read it
// (..., _009, _010, ...; counting down _256 to _001).
std::string PngFrameFileName(const std::string& basePath, int frameNumber, FrameOrder order);
