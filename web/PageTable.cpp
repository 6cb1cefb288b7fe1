#include "web/PageTable.h"

#include "effects/EffectSettings.h"
#include "outputs/AnimationOptions.h"
#include "outputs/OutputKinds.h"
#include "particles/Limits.h"
#include "runloop/Run.h"

using Json = nlohmann::ordered_json;

Json PageTable()
{
    Json effects = Json::array();
    for (const EffectSetting& e : EffectSettings)
        effects.push_back({{"caption", e.menuCaption},
                           {"title", e.title},
                           {"paramName", e.paramName},
                           {"paramMin", e.paramMin},
                           {"paramMax", e.paramMax},
                           {"name", e.cliName},
                           {"meaning", e.paramMeaning}});
    Json outputs = Json::array();
    for (const OutputKindRow& row : OutputKinds)
        outputs.push_back({{"word", row.word}, {"caption", row.caption}, {"series", row.series}});
    const RunSettings run;
    const AnimationOptions animation;
    return Json{
        {"effects", effects},
        {"outputs", outputs},
        {"maxSide", MaxImageSide},
        {"maxParticles", MaxForegroundPixels},
        {"framePaceMs", FramePaceMs},
        {"maxLoadSide", PageMaxLoadSide},
        {"maxFileBytes", LoadBoundsOf(Program::Page).maxFileBytes},
        {"sampling", {{"min", MinSamplingRate}, {"max", MaxSamplingRate}, {"start", run.samplingPosition}}},
        {"param", run.param},
        {"effect", static_cast<int>(run.effect)},
        {"scale", {{"min", AnimationOptions::MinScale}, {"max", PageMaxScale}, {"start", animation.scale}}},
        {"delay",
         {{"min", AnimationOptions::MinDelayMs}, {"max", AnimationOptions::MaxDelayMs}, {"start", animation.delayMs}}},
        {"hold", {{"min", 0}, {"max", AnimationOptions::MaxHoldLastMs}, {"start", animation.holdLastMs}}},
        {"loop", {{"min", 0}, {"max", AnimationOptions::MaxLoop}, {"start", animation.loop}}},
        {"gifAlpha", GifAlphaWords},
        {"gifAlphaStart", RowOf(animation.gifAlpha).word}};
}
