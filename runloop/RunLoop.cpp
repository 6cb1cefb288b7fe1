#include "runloop/RunLoop.h"

#include "effects/Antlion.h"
#include "effects/Burst.h"
#include "effects/Weathering.h"

#include <array>
#include <stdexcept>

namespace {

// What each effect does to the pool, by effect number: its emitter, and
// StepParticles with its motion rule inlined.
struct EffectRules {
    void (*emit)(Engine&, std::int32_t effectParam);
    void (*step)(Engine&);
};
constexpr std::array<EffectRules, EffectCount> Rules = {{
    {EmitWeatherRight, StepWeatherRight},
    {EmitWeatherLeft, StepWeatherLeft},
    {EmitAntlion, StepAntlion},
    {EmitBurst, StepBurst},
}};

// Puts the loaded picture back into workBitmap: a copy of the picture when
// the two have one size and format, as they do after a load; otherwise pixel
// by pixel.
void RestorePicture(Engine& engine)
{
    const Bitmap& picture = engine.pristineBitmap;
    if (engine.workBitmap.Width() == picture.Width() && engine.workBitmap.Height() == picture.Height() &&
        engine.workBitmap.Format() == picture.Format() && picture.Width() == engine.imageWidth &&
        picture.Height() == engine.imageHeight) {
        engine.workBitmap.Assign(picture);
        return;
    }
    BitmapCanvas& work = engine.workBitmap.Canvas();
    const BitmapCanvas& pristine = engine.pristineBitmap.Canvas();
    for (std::int32_t y = 0; y < engine.imageHeight; ++y)
        for (std::int32_t x = 0; x < engine.imageWidth; ++x)
            work.Pixels(x, y, pristine.Pixels(x, y));
}

}  // namespace

RunResult RunAnimation(Engine& engine, const RunSettings& settings, const RunCallbacks& callbacks)
{
    // The weathering delay divides by the parameter and the burst shifts by
    // it: a value outside the slider's range must never reach them.
    if (static_cast<unsigned>(settings.effect) >= EffectSettings.size())
        throw std::invalid_argument("unknown effect");
    if (!ParamInRange(settings.effect, settings.param))
        throw std::invalid_argument("effect parameter out of range");
    if (settings.samplingPosition < MinSamplingRate || settings.samplingPosition > MaxSamplingRate)
        throw std::invalid_argument("sampling position out of range");

    // Drawn steps passed over before one is shown: 3, 2, 1 or 0.
    const int skipLimit = MaxSamplingRate - settings.samplingPosition;
    int skipCount = 0;
    RunResult result;

    const EffectRules& rules = Rules[static_cast<std::size_t>(settings.effect)];
    ClearParticles(engine);
    rules.emit(engine, settings.param);

    const auto finish = [&] {
        if (callbacks.loopEnded)
            callbacks.loopEnded();
        RestorePicture(engine);
        callbacks.showFrame();
    };

    try {
        while (result.steps < MaxSteps) {
            rules.step(engine);
            ++result.steps;
            if (!AnyParticleAlive(engine))
                break;
            // Every live particle still waits: nothing to draw, and the step
            // does not count toward the sampling.
            if (!AnyParticleReady(engine))
                continue;

            BitmapCanvas& canvas = engine.workBitmap.Canvas();
            canvas.Brush.Color = engine.bgColor;
            canvas.FillRect(TRect{0, 0, engine.imageWidth, engine.imageHeight});
            DrawParticles(engine);

            if (skipCount < skipLimit) {
                ++skipCount;
                continue;
            }

            if (callbacks.waitForFrameTick)
                callbacks.waitForFrameTick();

            callbacks.showFrame();
            callbacks.writeFrame(result.frames);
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
