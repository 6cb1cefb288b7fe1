#include "runloop/RunLoop.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"
#include "image/ImageState.h"
#include "particles/Particle.h"

#include <cstdio>
#include <stdexcept>

namespace {

// A run makes at most this many steps, and so writes at most this many frames.
constexpr int MaxSteps = 256;

void Emit(EffectKind effect)
{
    switch (effect) {
    case EffectKind::WeatherRight: EmitWeatherRight(); return;
    case EffectKind::WeatherLeft: EmitWeatherLeft(); return;
    case EffectKind::Antlion: EmitAntlion(); return;
    case EffectKind::Burst: EmitBurst(); return;
    }
    throw std::invalid_argument("unknown effect");
}

// Puts the loaded picture back into workBitmap, pixel by pixel.
void RestorePicture()
{
    TCanvas& work = workBitmap->Canvas();
    const TCanvas& pristine = pristineBitmap->Canvas();
    for (std::int32_t y = 0; y < imageHeight; ++y)
        for (std::int32_t x = 0; x < imageWidth; ++x)
            work.Pixels(x, y, pristine.Pixels(x, y));
}

} // namespace

ParamRange EffectParamRange(EffectKind effect)
{
    switch (effect) {
    case EffectKind::WeatherRight:
    case EffectKind::WeatherLeft: return {1, 8};
    case EffectKind::Antlion: return {1, 16};
    case EffectKind::Burst: return {1, 3};
    }
    throw std::invalid_argument("unknown effect");
}

RunResult RunAnimation(const RunSettings& settings, const RunCallbacks& callbacks)
{
    // The weathering delay divides by the parameter and the burst shifts by
    // it: a value outside the slider's range must never reach them.
    const ParamRange range = EffectParamRange(settings.effect);
    if (settings.param < range.min || settings.param > range.max)
        throw std::invalid_argument("effect parameter out of range");
    if (settings.samplingPosition < 1 || settings.samplingPosition > 4)
        throw std::invalid_argument("sampling position out of range");

    effectParam = settings.param;
    // Drawn steps passed over before one is shown: 3, 2, 1 or 0.
    const int skipLimit = 4 - settings.samplingPosition;
    int skipCount = 0;
    RunResult result;

    ClearParticles();
    Emit(settings.effect);

    const auto finish = [&] {
        if (callbacks.loopEnded)
            callbacks.loopEnded();
        RestorePicture();
        callbacks.showFrame();
    };

    try {
        while (result.steps < MaxSteps) {
            StepParticles();
            ++result.steps;
            if (!AnyParticleAlive())
                break;
            // Every live particle still waits: nothing to draw, and the step
            // does not count toward the sampling.
            if (!AnyParticleReady())
                continue;

            TCanvas& canvas = workBitmap->Canvas();
            canvas.Brush.Color = bgColor;
            canvas.FillRect(TRect{0, 0, imageWidth, imageHeight});
            DrawParticles();

            if (skipCount < skipLimit) {
                ++skipCount;
                continue;
            }

            // At most one frame per tick. The flag is a flag, not a counter:
            // ticks that fell while the steps were computed count once.
            while (!frameTick)
                callbacks.pumpMessages();
            frameTick = false;

            callbacks.showFrame();
            const std::string name = FrameFileName(frameBasePath, result.frames, settings.order);
            callbacks.writeFrame(name);
            if (result.frames == 0)
                result.firstFile = name;
            result.lastFile = name;
            ++result.frames;
            skipCount = 0;
        }
    } catch (...) {
        // The frames written so far stay; the picture comes back before the
        // error is reported.
        finish();
        throw;
    }
    finish();
    return result;
}

std::string FrameFileName(const std::string& basePath, int frameNumber, FrameOrder order)
{
    const int number = order == FrameOrder::Ascending ? frameNumber : MaxSteps - frameNumber;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03X", static_cast<unsigned>(number));
    return basePath + "_" + digits + ".bmp";
}
